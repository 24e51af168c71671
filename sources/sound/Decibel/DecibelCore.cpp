/*
 * Turns microphone blocks into decibel levels and runs the engine around them: the process-wide
 * instance, its delegates, capture start and stop, the poll and the CSV log. The capture thread
 * calls decibelInputCallback, which computes one block's level and writes the current and peak
 * values into atomics. The poll timer on the main run loop reads both, raises the maximum, updates
 * the running average, feeds the delegates and the log, and clears the peak about every two
 * seconds. The expected order is sharedInstance, initWithDelegate, the permission answer, then
 * startDecibel. Interruption notifications pause the engine and may restart it.
 */
#include "sound/Decibel/DecibelCore.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Microphone.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/RunLoop.h"

static_assert(std::atomic<double>::is_always_lock_free, "the capture thread must never wait for a lock");

double gDecibelGraphValues[kDecibelGraphCapacity];
double gDecibelGraphPointX[kDecibelGraphCapacity];
int gDecibelGraphCount = 0;
double gDecibelGraphStep = 0;

// Only the stored levels and the count are zeroed; the x positions and the step keep their values.
void clearDecibelHistory() {
    for (double& v : gDecibelGraphValues) v = 0;
    gDecibelGraphCount = 0;
}

double decibelPollInterval() {
    const double t = gSettings[kSettingDecibelSensitivity].doubleValue();
    // The page stores 1 / Hz as a float: 1/10 lands a hair above 0.1.
    if (!std::isfinite(t) || t < 0.1 - 1e-6 || t > 0.5 + 1e-6) return 0.1;
    return t;
}

double decibelCalibration() {
    const double c = gSettings[kSettingDecibelCalibration].doubleValue();
    if (!std::isfinite(c) || c < -10 || c > 10) return 0;
    return c;
}

// ---- One block ----

namespace {
constexpr double kPhoneOffset = 7.0;
}

int decibelReadout(double level) {
    if (std::isnan(level)) return 0;
    return static_cast<int>(std::trunc(std::clamp(level, -999.0, 999.0)));
}

// Worked example: if the largest smoothed value is 10000, the peak is 20 × 4 − 40 = 40 dB, plus 7
// on a phone, plus the calibration, giving 47 dB when the calibration is 0.
DecibelBlockLevel decibelBlockLevel(const int32_t* samples, int frames, double calibration, bool tablet) {
    double s = 0, largest = 0;
    for (int i = 0; i < frames; ++i) {
        s = s * 0.999 + std::fabs(static_cast<double>(samples[i])) * 0.001;
        largest = std::max(largest, s);
    }
    // A block with no frames reads 0. A silent block takes log10(0), which makes the current level
    // minus infinity.
    const double d = frames == 0 ? 0.0 : 20 * std::log10(s) - 40;
    double m = -40.0;
    // The peak starts at -40, and only a positive, finite top above -40 replaces it. A silent
    // block therefore peaks at -40 plus the offset.
    if (largest > 0) {
        const double top = 20 * std::log10(largest) - 40;
        if (std::isfinite(top) && top > m) m = top;
    }
    const double k = tablet ? 0.0 : kPhoneOffset;
    return {calibration + (d + k), calibration + (m + k)};
}

// This uses the same recurrence, but d keeps the last sample's level and m rises per sample. With
// no frames, d stays 0, as in the fast form.
DecibelBlockLevel decibelBlockLevelPerSample(const int32_t* samples, int frames, double calibration, bool tablet) {
    double s = 0, d = 0, m = -40.0;
    for (int i = 0; i < frames; ++i) {
        s = s * 0.999 + std::fabs(static_cast<double>(samples[i])) * 0.001;
        d = 20 * std::log10(s) - 40;
        if (std::isfinite(d) && d > m) m = d;
    }
    const double k = tablet ? 0.0 : kPhoneOffset;
    return {calibration + (d + k), calibration + (m + k)};
}

// ---- The shared instance ----

namespace {
std::mutex gInstanceLock;
std::shared_ptr<DecibelCore> gInstance;
}  // namespace

// The constructor is private, so the code uses a plain new. init runs only after the shared_ptr
// owns the object, because weak_from_this is empty before that.
std::shared_ptr<DecibelCore> DecibelCore::sharedInstance() {
    std::lock_guard<std::mutex> lock(gInstanceLock);
    if (!gInstance) {
        gInstance = std::shared_ptr<DecibelCore>(new DecibelCore());
        gInstance->init();
    }
    return gInstance;
}

// The instance is taken out under the lock, and teardown runs after the lock is released.
void DecibelCore::destroyInstance() {
    std::shared_ptr<DecibelCore> old;
    {
        std::lock_guard<std::mutex> lock(gInstanceLock);
        old = std::move(gInstance);
    }
    // Whoever still holds it keeps a silent engine: no poll, no capture, no interruptions.
    if (old) old->teardown();
}

bool DecibelCore::hasSharedInstance() {
    std::lock_guard<std::mutex> lock(gInstanceLock);
    return gInstance != nullptr;
}

void DecibelCore::init() {
    mCalibrationValue = decibelCalibration();
    mTablet = gIsIpad;
    clearDecibelHistory();
    mDelegateArray.clear();
    // The observer holds only a weak pointer, so a notification that arrives after the engine is
    // gone does nothing.
    std::weak_ptr<DecibelCore> weak = weak_from_this();
    mInterruptionObserver = NotificationCenter::defaultCenter().addObserver(
        kAudioSessionInterruptionNotification, [weak](const Notification& n) {
            if (auto self = weak.lock()) self->handleAudioSessionInterruption(n);
        });
}

DecibelCore::~DecibelCore() { teardown(); }

void DecibelCore::teardown() {
    // The observer is removed and the resume flag cleared before pausing, so no interruption can
    // restart the engine mid-teardown. The reset also drops a microphone that initAudioUnit made
    // while the engine was not running, which pauseDecibel leaves in place.
    mInterruptionObserver.remove();
    mResumeAfterInterruption = false;
    pauseDecibel();
    mMicrophone.reset();
}

// ---- Delegates ----

void DecibelCore::initWithDelegate(const std::shared_ptr<DecibelDelegate>& delegate) {
    mInitialized = true;
    addDelegate(delegate);
    std::weak_ptr<DecibelCore> weak = weak_from_this();
    // The permission answer may arrive on any thread. There it only stores the atomic flag, then
    // moves the delegate calls to the main run loop; each step holds the engine weakly.
    Microphone::requestRecordPermission([weak](bool granted) {
        auto self = weak.lock();
        if (!self) return;
        self->microphoneAccessGranted = granted;
        RunLoop::main().performLater([weak, granted] {
            if (auto engine = weak.lock()) engine->onRequestRecordPermissionFinished(granted);
        });
    });
}

// A null delegate or one already listed (the same pointer) is ignored, so the list keeps its
// first-come order.
void DecibelCore::addDelegate(const std::shared_ptr<DecibelDelegate>& delegate) {
    if (!delegate) return;
    for (const auto& d : mDelegateArray)
        if (d == delegate) return;
    mDelegateArray.push_back(delegate);
}

void DecibelCore::setDelegate(const std::shared_ptr<DecibelDelegate>& delegate) {
    mDelegateArray.clear();
    addDelegate(delegate);
}

void DecibelCore::addDelegates(const std::vector<std::shared_ptr<DecibelDelegate>>& delegates) {
    for (const auto& d : delegates) addDelegate(d);
}

void DecibelCore::setDelegates(const std::vector<std::shared_ptr<DecibelDelegate>>& delegates) {
    mDelegateArray.clear();
    addDelegates(delegates);
}

void DecibelCore::delegatesPerformSelector(void (DecibelDelegate::*selector)()) {
    // A delegate may change the list: walk a copy, each kept alive while it runs.
    const auto list = mDelegateArray;
    for (const auto& d : list) ((*d).*selector)();
}

// A grant sets up the session and a microphone but starts nothing.
void DecibelCore::onRequestRecordPermissionFinished(bool granted) {
    if (granted) {
        initAudioUnit();
        delegatesPerformSelector(&DecibelDelegate::onMicrophoneInitSuccessful);
    } else {
        delegatesPerformSelector(&DecibelDelegate::onMicrophoneAccessDenied);
    }
}

// ---- Capture and poll ----

void DecibelCore::initAudioUnit() {
    std::string error;
    if (!AudioSession::shared().setCategory(kAudioSessionCategoryPlayAndRecord, kAudioSessionCategoryOptionMixWithOthers, &error))
        TR_LOG("Couldn't set audio session category: %s", error.c_str());
    // The string is cleared so the second call's message starts from an empty string.
    error.clear();
    if (!AudioSession::shared().setActive(true, &error)) TR_LOG("Couldn't set audio session active: %s", error.c_str());
    // A running capture keeps its microphone; otherwise the set-up makes a fresh one.
    if (!mIsRunning) mMicrophone = std::make_unique<Microphone>();
}

void DecibelCore::startDecibel() {
    // An explicit start takes over any pending interruption restart.
    mResumeAfterInterruption = false;
    if (!mIsRunning) {
        initAudioUnit();
        DecibelCore* self = this;  // the microphone stops before the engine goes
        if (!mMicrophone->start([self](const int32_t* samples, int frames) { self->decibelInputCallback(samples, frames); }))
            TR_LOG("Decibel: the microphone (%s) did not start", mMicrophone->sourceName().c_str());
        mIsRunning = true;
    }
    // The timer is made only when none exists. Its interval is read from the settings once, so a
    // changed setting reaches the poll only after a pause and a new start.
    if (!mPollingTimer) {
        std::weak_ptr<DecibelCore> weak = weak_from_this();
        mPollingTimer = Timer::scheduled(decibelPollInterval(), true, [weak](Timer&) {
            if (auto self = weak.lock()) self->pollingDecibel();
        }, RunLoopMode::Default);
    }
}

void DecibelCore::pauseDecibel() {
    if (mPollingTimer) {
        mPollingTimer->invalidate();
        mPollingTimer.reset();
    }
    if (mIsRunning) {
        if (mMicrophone) mMicrophone->stop();
        mMicrophone.reset();
        mIsRunning = false;
    }
}

void DecibelCore::startStopDecibel() {
    if (mIsRunning)
        pauseDecibel();
    else
        startDecibel();
}

double DecibelCore::pollTimerInterval() const { return mPollingTimer ? mPollingTimer->timeInterval() : 0; }

bool DecibelCore::isCapturing() const { return mMicrophone && mMicrophone->isRunning(); }

void DecibelCore::decibelInputCallback(const int32_t* samples, int frames) {
    const DecibelBlockLevel level = decibelBlockLevel(samples, frames, mCalibrationValue, mTablet);
    mCurrentValue.store(level.current, std::memory_order_relaxed);
    // Raises the shared peak to the block's peak without a lock. A failed exchange reloads the
    // stored value, and the loop ends once that value is at least the block's peak.
    double peak = mPeakValue.load(std::memory_order_relaxed);
    while (peak < level.peak && !mPeakValue.compare_exchange_weak(peak, level.peak, std::memory_order_relaxed)) {
    }
}

void DecibelCore::setLevels(double current, double peak) {
    mCurrentValue.store(current);
    mPeakValue.store(peak);
}

void DecibelCore::pollingDecibel() {
    // One reading of each shared level, so the row and the report agree.
    const double current = mCurrentValue.load(std::memory_order_relaxed);
    const double peak = mPeakValue.load(std::memory_order_relaxed);
    // Only a positive current level is used. It is logged even while paused, but it reaches the
    // average and the delegates only while running.
    if (current > 0) {
        if (mMaxValue < peak) mMaxValue = peak;
        recordRow(current, peak);
        if (mIsRunning) {
            // The total is truncated to a whole number on each poll, and the average is integer
            // division. Example: 45.7 makes the total 45 with an average of 45; then 50.9 makes it
            // 95, and 95 / 2 gives 47.
            mTotalSampleValue = static_cast<int64_t>(static_cast<double>(mTotalSampleValue) + current);
            mTotalSampleCount += 1;
            const float average = static_cast<float>(mTotalSampleValue / mTotalSampleCount);
            // A delegate may change the list: re-read its length after each one.
            for (size_t i = 0; i < mDelegateArray.size(); ++i) {
                // The copy keeps the delegate alive through its own call even if it removes
                // itself.
                std::shared_ptr<DecibelDelegate> d = mDelegateArray[i];
                d->updateWithCurrentValue(static_cast<float>(current), average, static_cast<float>(peak),
                                          static_cast<float>(mMaxValue));
            }
        }
    }
    // With a 0.1 s interval, n is 20. The counter's old value reaches 20 on the 21st poll, which
    // clears the peak and restarts the count.
    const double t = decibelPollInterval();
    const int n = static_cast<int>(std::round(2.0 / t));
    const int old = mPeakResetCount++;
    if (old >= n) {
        mPeakResetCount = 0;
        mPeakValue.store(0.0);
    }
}

void DecibelCore::recordValue() { recordRow(mCurrentValue.load(), mPeakValue.load()); }

void DecibelCore::recordRow(double current, double peak) {
    if (!mRecordDataEnabled || !mDecibelData) return;
    std::deque<std::string>& log = *mDecibelData;
    // Row 0 is the header. Once the log holds more than kMaxLogRows lines, each new row drops the
    // oldest row after the header, so the length stays at kMaxLogRows + 1.
    if (log.size() > kMaxLogRows)
        log.erase(log.begin() + 1);
    else if (log.empty())
        log.push_back(LocalizedString("Date,Time,Average,Peak\n"));
    // Date and time as the header's two columns; numbers in the C locale.
    const double now = RunLoop::main().now();
    log.push_back(DateFormatter::format(now, "yyyy:MM:dd") + "," + DateFormatter::format(now, "HH:mm:ss.SSS") + "," +
                  NumberFormat::decimal(current, 6) + "," + NumberFormat::decimal(peak, 6) + "\n");
}

void DecibelCore::resetSessionData() {
    mMaxValue = 0;
    mCurrentValue.store(0.0);
    mPeakValue.store(0.0);
    mTotalSampleValue = 0;
    mTotalSampleCount = 0;
    clearDecibelHistory();
    if (mDecibelData) mDecibelData->clear();
}

void DecibelCore::setRecordDataEnabled(bool enabled) {
    mRecordDataEnabled = enabled;
    // Disabling drops the whole log. Enabling again starts an empty log, which gets its header
    // with the first row.
    if (enabled) {
        if (!mDecibelData) mDecibelData = std::make_unique<std::deque<std::string>>();
    } else {
        mDecibelData.reset();
    }
}

// ---- Interruptions ----

void DecibelCore::handleAudioSessionInterruption(const Notification& notification) {
    const int type = notification.object[kAudioSessionInterruptionTypeKey].intValue();
    if (type == kAudioSessionInterruptionBegan) {
        // A second beginning keeps the first one's restart.
        const bool restart = mIsRunning || mResumeAfterInterruption;
        pauseDecibel();
        mResumeAfterInterruption = restart;
    } else if (type == kAudioSessionInterruptionEnded) {
        // Without the resume option, the flag stays set, so takeInterruptedRestart can still hand
        // the restart to a screen.
        const int option = notification.object[kAudioSessionInterruptionOptionKey].intValue();
        if (option == kAudioSessionInterruptionShouldResume && mResumeAfterInterruption) startDecibel();
    }
}

bool DecibelCore::takeInterruptedRestart() {
    const bool waiting = mResumeAfterInterruption;
    mResumeAfterInterruption = false;
    return waiting;
}
