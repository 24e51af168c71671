#include "rhythm/Metronome/MetronomeBeatEngine.h"

#include <algorithm>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/SoundFile.h"
#include "platform/foundation/RunLoop.h"
#include "rhythm/Metronome/MetronomeSettings.h"

namespace MS = MetronomeSettings;

MetronomeBeatEngine::~MetronomeBeatEngine() {
    stop();
    if (mPumpTimer) mPumpTimer->invalidate();
    if (mHeardTimer) mHeardTimer->invalidate();
}

uint64_t MetronomeBeatEngine::offsetOfEvent(int64_t k) const {
    if (k <= 0) return 0;
    // round(k x 60 x R / (T x S)) in integers: never a sum of rounded intervals.
    const uint64_t den = uint64_t(mTempo) * uint64_t(mSubdivision);
    const uint64_t num = uint64_t(k) * 60u * uint64_t(mRate);
    return (2 * num + den) / (2 * den);
}

void MetronomeBeatEngine::start() {
    const bool wasRunning = mRunning;
    // A restart keeps what already sounds; only the events not yet started are made again.
    if (wasRunning) dropPending(true);
    Mixer& mixer = Mixer::shared();
    mRate = mixer.sampleRate();
    mTempo = MS::bpm();
    mSubdivision = MS::subdivision();
    // The design's event interval, single precision: blinks and fades last as long as it says.
    mSubDuration = 60.0f / float(mSubdivision * mTempo);

    uint64_t first = mixer.earliestStartFrame();
    // While the beat runs, the new interval counts from the last event: no two events closer.
    if (wasRunning && mHasLast) first = std::max(first, mLastFrame + offsetOfEvent(1));
    mFirstFrame = first;
    mNextIndex = 0;
    mRunning = true;
    pump();
    if (!mPumpTimer)
        mPumpTimer = Timer::scheduled(kPumpInterval, true, [this](Timer&) { pump(); }, RunLoopMode::Common);
}

void MetronomeBeatEngine::stop() {
    if (!mRunning) return;
    mRunning = false;
    dropPending(false);
    if (mPumpTimer) {
        mPumpTimer->invalidate();
        mPumpTimer.reset();
    }
    if (mHeardTimer) {
        mHeardTimer->invalidate();
        mHeardTimer.reset();
    }
}

void MetronomeBeatEngine::resetCounters() {
    mSubdivCount = 0;
    mBeatCount = 0;
}

void MetronomeBeatEngine::volumeChanged() {
    const float gain = MS::volume();
    for (MetronomeBeatEvent& e : mPending) {
        e.gain = gain;
        if (e.voice) Mixer::shared().setGain(e.voice, gain);
    }
}

MetronomeBeatEvent MetronomeBeatEngine::makeEvent() {
    MetronomeBeatEvent e;
    e.index = mNextIndex;
    e.frame = mFirstFrame + offsetOfEvent(mNextIndex);
    e.subdivCount = mSubdivCount;
    e.beatCount = mBeatCount;
    const char* key;
    if (mSubdivCount != 0) {
        e.kind = MetronomeBeatEvent::Kind::SubBeat;
        key = kSettingMetronomeSoundSubBeat;
    } else if (mBeatCount != 0) {
        e.kind = MetronomeBeatEvent::Kind::MainBeat;
        key = kSettingMetronomeSoundMainBeat;
    } else {
        e.kind = MetronomeBeatEvent::Kind::FirstBeat;
        key = kSettingMetronomeSoundFirstBeat;
    }
    e.gain = MS::volume();
    const std::string path = MS::beatSoundPath(storedSoundName(gSettings, key));
    if (!path.empty()) {
        // One decoded sound shared by all its events; each event its own voice.
        if (auto sound = SoundFiles::load(path)) {
            e.voice = Mixer::shared().playAtFrame(sound, e.gain, e.frame);
            if (e.voice) e.soundPath = path;
        }
    }
    // The design's advance, with the meter and subdivision read now.
    if (++mSubdivCount >= MS::subdivision()) {
        mSubdivCount = 0;
        if (++mBeatCount >= MS::meter()) mBeatCount = 0;
    }
    ++mNextIndex;
    return e;
}

void MetronomeBeatEngine::pump() {
    if (!mRunning) return;
    Mixer& mixer = Mixer::shared();
    if (mixer.sampleRate() != mRate) {
        // The output changed under the beat (a new device): start over on its clock.
        mRunning = false;
        dropPending(false);
        mHasLast = false;
        start();
        return;
    }
    // Beats whose time went by while the main thread was held are skipped, not crammed in.
    const uint64_t earliest = mixer.earliestStartFrame();
    while (mFirstFrame + offsetOfEvent(mNextIndex) < earliest && mNextIndex > 0) {
        if (++mSubdivCount >= MS::subdivision()) {
            mSubdivCount = 0;
            if (++mBeatCount >= MS::meter()) mBeatCount = 0;
        }
        ++mNextIndex;
    }
    const uint64_t limit = mixer.frameHeardNow() + mixer.latencyFrames() + uint64_t(kScheduleAhead * mRate);
    while (mFirstFrame + offsetOfEvent(mNextIndex) < limit) mPending.push_back(makeEvent());
    armHeardTimer();
}

void MetronomeBeatEngine::deliverHeard() {
    if (mDelivering) return;
    mDelivering = true;
    // A frame of slack: the clock's rounding must not send the timer round again for 23 us.
    const uint64_t heard = Mixer::shared().frameHeardNow() + 1;
    while (mRunning && !mPending.empty() && mPending.front().frame <= heard) {
        const MetronomeBeatEvent e = mPending.front();
        mPending.pop_front();
        mLastFrame = std::max(mLastFrame, e.frame);
        mHasLast = true;
        if (e.voice) EventLog::shared().record("sound play %s %.2f", e.soundPath.c_str(), double(e.gain));
        if (mDelegate) mDelegate->metronomeEventHeard(e);
    }
    mDelivering = false;
    if (mRunning) armHeardTimer();
}

void MetronomeBeatEngine::armHeardTimer() {
    if (mHeardTimer) {
        mHeardTimer->invalidate();
        mHeardTimer.reset();
    }
    if (!mRunning || mPending.empty()) return;
    const uint64_t heard = Mixer::shared().frameHeardNow();
    const uint64_t next = mPending.front().frame;
    if (next <= heard + 1) {
        // Heard already (a start shows its first event with it): no timer's minimum wait.
        if (!mDelivering) deliverHeard();
        return;
    }
    mHeardTimer = Timer::scheduled(double(next - heard) / mRate, false, [this](Timer&) { deliverHeard(); }, RunLoopMode::Common);
}

void MetronomeBeatEngine::dropPending(bool keepCommitted) {
    Mixer& mixer = Mixer::shared();
    const uint64_t earliest = mixer.earliestStartFrame();
    size_t cut = mPending.size();
    for (size_t i = 0; i < mPending.size(); ++i) {
        const MetronomeBeatEvent& e = mPending[i];
        const bool cancelled = e.voice ? mixer.cancel(e.voice) : e.frame >= earliest;
        if (cancelled) {
            cut = i;
            break;
        }
    }
    for (size_t i = cut + 1; i < mPending.size(); ++i)
        if (mPending[i].voice && !mixer.cancel(mPending[i].voice)) mixer.stop(mPending[i].voice);
    if (cut < mPending.size()) {
        // The bar goes on from the first event that will not sound.
        mSubdivCount = mPending[cut].subdivCount;
        mBeatCount = mPending[cut].beatCount;
    }
    if (cut > 0) {
        mLastFrame = std::max(mLastFrame, mPending[cut - 1].frame);
        mHasLast = true;
    }
    mPending.erase(mPending.begin() + std::ptrdiff_t(cut), mPending.end());
    if (!keepCommitted) mPending.clear();
}
