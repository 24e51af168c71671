#pragma once
// The sound-level engine: the microphone's blocks smoothed into a level in decibels (with the
// calibration and the device's offset), a poll on the main run loop that keeps the maximum and
// a whole-number running average, hands the levels to its delegates and logs them, and the
// level history the meter fills and its graph draws. A process-wide singleton: the meter makes
// and drives it, the shell destroys it when the meter goes.
//
// Threads: the block callback runs on the capture thread; it writes the current and peak
// levels, atomics, and neither allocates nor locks. Everything else is on the main thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

class Microphone;
class Timer;

// Every message is optional: a delegate overrides the ones it wants.
class DecibelDelegate {
public:
    virtual ~DecibelDelegate() = default;
    virtual void onMicrophoneInitSuccessful() {}
    virtual void onMicrophoneAccessDenied() {}
    virtual void updateWithCurrentValue(float current, float average, float peak, float max) {}
};

// ---- Level history (main thread): newest at index 0 ----
inline constexpr int kDecibelGraphCapacity = 300;
extern double gDecibelGraphValues[kDecibelGraphCapacity];  // dB
extern double gDecibelGraphPointX[kDecibelGraphCapacity];  // points in the graph
extern int gDecibelGraphCount;                             // 0..300
extern double gDecibelGraphStep;                           // points between two points
void clearDecibelHistory();

// ---- Settings as the meter reads them ----
// Seconds between polls: kSettingDecibelSensitivity, or 0.1 when it lies outside 0.1..0.5 s
// (2 to 10 Hz) or is not a number, so a broken file never spins the poll.
double decibelPollInterval();
// dB: kSettingDecibelCalibration, or 0 outside -10..10 or when not finite.
double decibelCalibration();

// ---- The whole number shown ----
// Every readout of a level (the meter's LEDs, the photo mode's band, the stamped photo) shows
// this one number: the level cut toward zero (59.9 reads 59, never 60), limited to three
// digits (-999..999); a level that is not a number reads 0.
int decibelReadout(double level);

// ---- One block's level ----
struct DecibelBlockLevel {
    double current = 0;  // dB at the block's last sample (minus infinity for a silent block)
    double peak = 0;     // dB of the block's highest smoothed value (never below -40 + offset)
};
// The smoothing restarts at every block: s = 0.999 s + 0.001 |x| per sample (x in 8.24 fixed
// point), level 20 log10(s) - 40, plus the device offset (7 dB, 0 on a tablet) and the
// calibration. log10 rises with s, so only the largest and the last s need a logarithm.
DecibelBlockLevel decibelBlockLevel(const int32_t* samples, int frames, double calibration, bool tablet);
// The same with a logarithm per sample (the reference the fast form must equal exactly).
DecibelBlockLevel decibelBlockLevelPerSample(const int32_t* samples, int frames, double calibration, bool tablet);

class DecibelCore : public std::enable_shared_from_this<DecibelCore> {
public:
    static constexpr size_t kMaxLogRows = 20000;

    // Made on first use (under a lock).
    static std::shared_ptr<DecibelCore> sharedInstance();
    // Stops the poll and the capture, stops listening for interruptions and forgets the shared
    // instance; the next sharedInstance() is a fresh engine.
    static void destroyInstance();
    static bool hasSharedInstance();

    ~DecibelCore();

    // The first user: remembers the delegate and asks for the microphone. The answer arrives
    // on the main thread after the current event: onMicrophoneInitSuccessful (set up, not yet
    // started: the delegate starts it) or onMicrophoneAccessDenied.
    void initWithDelegate(const std::shared_ptr<DecibelDelegate>& delegate);
    // Delegates are kept (strongly), in order, each once.
    void addDelegate(const std::shared_ptr<DecibelDelegate>& delegate);
    void setDelegate(const std::shared_ptr<DecibelDelegate>& delegate);
    void addDelegates(const std::vector<std::shared_ptr<DecibelDelegate>>& delegates);
    void setDelegates(const std::vector<std::shared_ptr<DecibelDelegate>>& delegates);
    const std::vector<std::shared_ptr<DecibelDelegate>>& delegates() const { return mDelegateArray; }
    void delegatesPerformSelector(void (DecibelDelegate::*selector)());

    void onRequestRecordPermissionFinished(bool granted);
    // Audio session (play and record, mixing with others) and a fresh microphone.
    void initAudioUnit();
    void startDecibel();
    void pauseDecibel();
    void startStopDecibel();
    void pollingDecibel();
    void recordValue();
    void resetSessionData();
    void resetMaxValue() { mMaxValue = 0; }
    void setRecordDataEnabled(bool enabled);
    // The log itself: the header line and the rows, each ending in a line feed; nullptr while
    // logging is off.
    std::deque<std::string>* decibelData() { return mDecibelData.get(); }

    bool isRunning() const { return mIsRunning; }
    bool isInitialized() const { return mInitialized; }
    bool isMicrophoneAccessGranted() const { return microphoneAccessGranted.load(); }

    void handleAudioSessionInterruption(const Notification& notification);
    // Whether an interruption stopped the running engine and is waiting to restart it; a
    // screen that pauses in the meantime takes the restart over (the flag is cleared).
    bool takeInterruptedRestart();
    bool isWaitingForInterruptionEnd() const { return mResumeAfterInterruption; }

    // The block callback (capture thread).
    void decibelInputCallback(const int32_t* samples, int frames);

    // ---- Read by the screens and tests ----
    double currentValue() const { return mCurrentValue.load(); }
    double peakValue() const { return mPeakValue.load(); }
    double maxValue() const { return mMaxValue; }
    double calibrationValue() const { return mCalibrationValue; }
    int peakResetCount() const { return mPeakResetCount; }
    long long totalSampleValue() const { return mTotalSampleValue; }
    long long totalSampleCount() const { return mTotalSampleCount; }
    bool hasPollTimer() const { return mPollingTimer != nullptr; }
    double pollTimerInterval() const;
    bool isCapturing() const;
    // Sets the levels as a block would (tests).
    void setLevels(double current, double peak);

private:
    DecibelCore() = default;
    void init();
    void teardown();
    void recordRow(double current, double peak);

    bool mRecordDataEnabled = false;
    std::shared_ptr<Timer> mPollingTimer;
    std::unique_ptr<std::deque<std::string>> mDecibelData;
    bool mIsRunning = false;
    bool mInitialized = false;
    std::vector<std::shared_ptr<DecibelDelegate>> mDelegateArray;
    std::unique_ptr<Microphone> mMicrophone;
    std::atomic<double> mCurrentValue{0};
    std::atomic<double> mPeakValue{0};
    double mMaxValue = 0;
    double mCalibrationValue = 0;
    bool mTablet = false;  // read once: the capture thread does not touch the globals
    int mPeakResetCount = 0;
    int64_t mTotalSampleValue = 0;
    int64_t mTotalSampleCount = 0;
    std::atomic<bool> microphoneAccessGranted{false};
    bool mResumeAfterInterruption = false;
    ObserverToken mInterruptionObserver;
};
