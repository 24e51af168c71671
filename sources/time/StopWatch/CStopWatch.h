#pragma once
// The stopwatch engine: running time measured against the wall clock from a start stamp, pause
// and resume (the paused span counts neither in the total nor in the current lap), splits (time
// since the start) and laps (time since the previous lap), kept in two lists whatever the mode,
// the lap statistics of the mailed report, and a session file so a running or paused stopwatch
// survives the end of the process.
//
// While running it reports the time to its delegate every 0.01 s, in the common run-loop modes
// so the reports go on while a table is dragged; stopped or paused it keeps no timer at all, so
// an idle stopwatch never wakes the program. At 100 hours it starts again from zero (the LED
// holds 99:59:59.99); the lists stay.
//
// Session: a keyed archive of class "CStopWatch" at Documents/stopwatch_4.0.1b11.sav with the
// keys "startTime", "state", "pauseTime", "splitData", "lapData" and "lastLap". A file that does
// not read back as a sound session is logged and treated as no session.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/RunLoop.h"

class CStopWatch;

class CStopWatchDelegate {
public:
    virtual ~CStopWatchDelegate() = default;
    // The running time, every 0.01 s while running and once, exact, on pause.
    virtual void stopWatch(CStopWatch* stopWatch, double elapsedSeconds) {}
};

class CStopWatch : public Archivable, public std::enable_shared_from_this<CStopWatch> {
public:
    static constexpr int kStateRunning = 0;
    static constexpr int kStatePaused = 1;
    static constexpr int kStateStopped = 2;
    static constexpr double kPollInterval = 0.01;
    static constexpr const char* kClassName = "CStopWatch";

    // A stopped engine at zero with empty lists.
    static std::shared_ptr<CStopWatch> create();
    ~CStopWatch() override;

    // ---- Session file ----
    static std::string sessionFilePath();  // Documents/stopwatch_4.0.1b11.sav
    // The largest session file read: room for hundreds of thousands of laps; a larger file, or
    // anything but a regular file in its place, is unreadable.
    static constexpr size_t kSessionFileMaxBytes = size_t(16) << 20;
    // Unless paused, drops the pause stamp first; then writes the session atomically. A failed
    // write is logged, leaves the previous file as it was and is written again at the save points.
    bool saveLastSession();
    // The saved engine (running ones poll again; one not written yet comes before the file), or
    // nullptr when there is no file or it is unreadable (logged, naming the file).
    static std::shared_ptr<CStopWatch> loadLastSession();
    // Registers the archive class (done once by loadLastSession; tests may call it).
    static void registerArchiveClass();
    std::string className() const override { return kClassName; }
    void encodeWithCoder(KeyedArchiver& coder) const override;

    // ---- Control ----
    void start();    // new start and lap stamps at now; state running; the lists stay
    void pause();    // state paused at now; reports the exact paused time once
    void resume();   // moves the stamps past the pause; state running in every case
    void stop();     // drops start and lap stamps; stopped; lists and pause stamp stay
    void reset();    // drops every stamp, empties both lists; stopped
    void preRelease();  // reset, and no more polling
    void split();    // running only: appends the time since the start
    void lap();      // running only: appends the time since the last lap, which starts anew

    int state() const { return mState; }
    bool isRunning() const { return mState == kStateRunning; }
    bool isPaused() const { return mState == kStatePaused; }
    bool isStopped() const { return mState == kStateStopped; }
    std::optional<double> startTime() const { return mStartTime; }
    std::optional<double> pauseTime() const { return mPauseTime; }
    std::optional<double> lastLapTime() const { return mLastLap; }
    CStopWatchDelegate* delegate() const { return mDelegate; }
    void setDelegate(CStopWatchDelegate* d) { mDelegate = d; }  // not retained

    // ---- Times ----
    // Never below 0. Every operation and poll first takes a stamp that lies after now (the wall
    // clock was set back) as now, and a start after the pause as the pause, so no span shown or
    // stored is negative or longer than the run can have lasted; loading does the same.
    double elapsedSeconds() const;      // now - start (0 without a start stamp)
    double lastElapsedSeconds() const;  // paused: pause - start; else 0
    double getLapSeconds() const;       // now - last lap (0 without a lap stamp)
    double getLastLapSeconds() const;   // paused: pause - last lap; else 0

    // ---- Lists ----
    double getSplitAtIndex(int index) const;  // 0 outside the list
    double getLapAtIndex(int index) const;
    double getLastSplit() const;
    double getLastLap() const;
    unsigned getSplitCount() const { return static_cast<unsigned>(mSplitData.size()); }
    unsigned getLapCount() const { return static_cast<unsigned>(mLapData.size()); }
    const std::vector<double>& getSplitData() const { return mSplitData; }
    const std::vector<double>& getLapData() const { return mLapData; }

    // ---- Statistics (laps rounded to hundredths, so ties at 2 decimals all count) ----
    // The indices (ascending) of the fastest / slowest laps and their rounded value; empty with
    // value 0 when there are no laps.
    std::vector<int> lapMinIndexWithValue(double& value) const;
    std::vector<int> lapMaxIndexWithValue(double& value) const;
    double lapMin() const;      // as recorded; 0 without laps
    double lapMax() const;
    double lapAverage() const;  // mean of the rounded laps; 0 without laps
    double lapSpan() const;     // |lapMax - lapMin|

    // ---- Text ----
    // The value rounded to n decimals as printing rounds its binary value (1.005 -> 1.00).
    static double truncateDouble(double value, int decimals);
    // "HH<sep>MM<sep>SS.cc": the time rounded to whole hundredths first, so 59.996 carries to
    // 00:01:00.00. Below 0 (or not a number) reads as 0.
    static std::string doubleToString(double seconds, const std::string& separator);
    // elapsedSeconds() as "HH : MM : SS.cc".
    std::string elapsedTimeByString() const;

    // The 0.01 s poll (public for tests; the timer calls it).
    void pollMethod();
    bool isPolling() const;

private:
    CStopWatch() = default;
    static double now();
    // Stamps after now (the wall clock was set back) are taken as now; logged.
    void settleStamps();
    void startPolling();
    void stopPolling();

    std::optional<double> mStartTime;
    int mState = kStateStopped;
    std::shared_ptr<Timer> mPollTimer;
    CStopWatchDelegate* mDelegate = nullptr;
    std::optional<double> mPauseTime;
    std::vector<double> mSplitData;
    std::vector<double> mLapData;
    std::optional<double> mLastLap;
};
