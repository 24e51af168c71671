#pragma once
// The metronome's timing core on the mixer's sample clock. Event k of a run sounds at output
// frame F0 + round(k x 60 x R / (T x S)), computed in 64-bit integers from the tempo T, the
// subdivision S and the rate R, so the beat never drifts however long it runs; F0 is the
// earliest frame the mixer can still start. Events are handed to the mixer ahead of time (its
// buffer plus main-thread slack), each on its own voice of the shared decoded sound, and the
// delegate hears of each one when its frame reaches the listener, so pictures follow the sound.
//
// The counters (the event within its beat, the beat within its bar) advance as the design's
// event does: the meter and subdivision are read as each event is made. A stop cancels what
// has not started sounding and keeps the counters after what has; a restart while running
// (a new tempo) places its first event one new interval after the last, or at once when that
// has already passed, and the bar goes on.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/devices/Mixer.h"

class Timer;

struct MetronomeBeatEvent {
    enum class Kind { FirstBeat, MainBeat, SubBeat };
    int64_t index = 0;        // k within the run
    uint64_t frame = 0;       // output frame of its first sample
    int subdivCount = 0;      // this event's place within its beat
    int beatCount = 0;        // this beat's place within its bar
    Kind kind = Kind::FirstBeat;
    std::string soundPath;    // "" for "No sound" (or a missing file)
    float gain = 1;
    Mixer::VoiceId voice = 0; // 0 when silent
};

class MetronomeBeatEngineDelegate {
public:
    virtual ~MetronomeBeatEngineDelegate() = default;
    // The event's frame is being heard now.
    virtual void metronomeEventHeard(const MetronomeBeatEvent& event) = 0;
};

class MetronomeBeatEngine {
public:
    // Main-thread slack beyond the mixer's own buffer: how far ahead events are handed over.
    static constexpr double kScheduleAhead = 0.3;
    // How often the schedule is topped up.
    static constexpr double kPumpInterval = 0.05;

    explicit MetronomeBeatEngine(MetronomeBeatEngineDelegate* delegate = nullptr) : mDelegate(delegate) {}
    ~MetronomeBeatEngine();
    MetronomeBeatEngine(const MetronomeBeatEngine&) = delete;
    MetronomeBeatEngine& operator=(const MetronomeBeatEngine&) = delete;

    void setDelegate(MetronomeBeatEngineDelegate* delegate) { mDelegate = delegate; }

    // Starts at the stored tempo and subdivision; while running, restarts at them (see above).
    void start();
    // Cancels every event not yet sounding; the events already sounding are counted.
    void stop();
    bool isRunning() const { return mRunning; }
    // Back to the first event of the bar (while stopped).
    void resetCounters();
    // The counters of the next event to be made.
    int subdivCount() const { return mSubdivCount; }
    int beatCount() const { return mBeatCount; }

    // Time between two events of the current run (single precision, for blinks and fades).
    float subDuration() const { return mSubDuration; }
    int tempo() const { return mTempo; }
    int subdivision() const { return mSubdivision; }
    uint64_t firstFrame() const { return mFirstFrame; }
    // Output frames between event 0 and event k of the current run.
    uint64_t offsetOfEvent(int64_t k) const;
    // Events handed to the mixer and not yet heard.
    const std::deque<MetronomeBeatEvent>& pendingEvents() const { return mPending; }

    // The beat volume changed: events not yet sounding take it.
    void volumeChanged();

    // Tops up the schedule and reports the events heard by now (the timers call these).
    void pump();
    void deliverHeard();

private:
    MetronomeBeatEvent makeEvent();
    void dropPending(bool keepCommitted);
    void armHeardTimer();

    MetronomeBeatEngineDelegate* mDelegate = nullptr;
    bool mRunning = false;
    int mTempo = 120;
    int mSubdivision = 1;
    int mRate = Mixer::kSampleRate;
    float mSubDuration = 0.5f;
    uint64_t mFirstFrame = 0;
    int64_t mNextIndex = 0;
    int mSubdivCount = 0;
    int mBeatCount = 0;
    bool mHasLast = false;
    uint64_t mLastFrame = 0;  // the last event that sounds (or was heard)
    std::deque<MetronomeBeatEvent> mPending;
    std::shared_ptr<Timer> mPumpTimer;
    std::shared_ptr<Timer> mHeardTimer;
    bool mDelivering = false;
};
