// The sound-level engine alone: block levels against their closed forms, the poll's average,
// maximum and peak reset, the log and its limit, delegates, interruptions and teardown.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "sound/Decibel/DecibelCore.h"
#include "tests/platform/foundation/CommaLocale.h"

namespace {

// Every block in these tests has this many samples; the closed form in ASineReadsItsClosedForm
// depends on it through 0.999 raised to this power.
constexpr int kN = 1024;

// Samples are integer values of amplitude·sin at the given frequency for a 44100 Hz rate, rounded
// to the nearest whole number. For example, amplitude 200000 at 1000 Hz gives a second sample of
// about 28,400.
std::vector<int32_t> sine(double amplitude, double hz = 1000, int n = kN) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = int32_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 44100)));
    return v;
}

// ---- One block ----

TEST(DecibelReadout, CutsTowardZeroWithinThreeDigits) {
    // The readout cuts toward zero and clamps to ±999: 99.6 shows 99, -5.7 shows -5, infinities
    // clamp, and NaN shows 0.
    const struct {
        double level;
        int shown;
    } cases[] = {{59.9, 59}, {70.5, 70}, {99.6, 99}, {100.0, 100}, {-0.5, 0}, {-5.7, -5},
                 {1e12, 999}, {-1e12, -999}, {INFINITY, 999}, {-INFINITY, -999}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(decibelReadout(c.level), c.shown) << c.level;
}

TEST(DecibelBlock, SilenceGivesMinusInfinityNowAndThePeakFloor) {
    const std::vector<int32_t> zero(kN, 0);
    const DecibelBlockLevel l = decibelBlockLevel(zero.data(), kN, 0, false);
    // A silent block has a current level of minus infinity rather than a finite floor, so callers
    // must handle a non-finite value.
    EXPECT_TRUE(std::isinf(l.current) && l.current < 0);
    EXPECT_EQ(l.peak, -33.0);  // -40 + 7: m never moves
}

TEST(DecibelBlock, ASineReadsItsClosedForm) {
    // Smoothed |x| ends near (2A / pi)(1 - 0.999^N): the level the simulated microphone aims at.
    for (double db : {30.0, 55.5, 70.5, 94.0}) {
        // The test expects the block level to be 20·log10 of the smoothed magnitude minus 33, and
        // this line inverts that for the amplitude. For 30 dB: 10^(63/20) ≈ 1412.5, and 1 -
        // 0.999^1024 ≈ 0.641, so A ≈ 1.5708·1412.5/0.641 ≈ 3461.
        const double a = (M_PI / 2) * std::pow(10.0, (db + 33) / 20) / (1 - std::pow(0.999, kN));
        const auto block = sine(a);
        const DecibelBlockLevel l = decibelBlockLevel(block.data(), kN, 0, false);
        EXPECT_NEAR(l.current, db, 0.02) << db;
        EXPECT_NEAR(l.peak, db, 0.02) << db;
        // The peak must never read below the current level for the same block.
        EXPECT_GE(l.peak, l.current) << db;
    }
}

// Shifts combine by addition: a tablet subtracts 7 and calibration adds its own value, so the
// TabletPlus2_5 case expects 2.5 - 7 = -4.5.
struct OffsetCase {
    const char* name;
    double calibration;
    bool tablet;
    double shift;  // from the phone without calibration
};

class DecibelOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(DecibelOffset, CalibrationAndTheDeviceOffsetAddUp) {
    // An amplitude of 200000 keeps both levels finite, so the differences below are real numbers
    // rather than infinity minus infinity.
    const auto block = sine(200000);
    const DecibelBlockLevel base = decibelBlockLevel(block.data(), kN, 0, false);
    const DecibelBlockLevel l = decibelBlockLevel(block.data(), kN, GetParam().calibration, GetParam().tablet);
    EXPECT_NEAR(l.current - base.current, GetParam().shift, 1e-9);
    EXPECT_NEAR(l.peak - base.peak, GetParam().shift, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Offsets, DecibelOffset,
                         ::testing::Values(OffsetCase{"Phone", 0, false, 0}, OffsetCase{"Tablet", 0, true, -7},
                                           OffsetCase{"PhoneMinus10", -10, false, -10},
                                           OffsetCase{"TabletPlus2_5", 2.5, true, -4.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fast path must match the per-sample reference bit for bit, since ASSERT_EQ compares the
// doubles exactly. The fixed seed 7 makes every run see the same 200 blocks. Every third round
// uses the tablet offset, and every fifth round zeroes everything outside samples 300 to 900.
TEST(DecibelBlock, TwoLogarithmsEqualOnePerSampleExactly) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> quiet(-300, 300);
    for (int round = 0; round < 200; ++round) {
        std::vector<int32_t> b(kN);
        // Odd rounds draw from the full int32 range, including INT32_MIN. Even rounds stay within
        // ±300, which exercises the quiet end.
        for (auto& v : b) v = round % 2 ? any(rng) : quiet(rng);
        if (round % 5 == 0)  // leading silence, then sound, then silence again
            for (int i = 0; i < kN; ++i)
                if (i < 300 || i > 900) b[size_t(i)] = 0;
        const DecibelBlockLevel fast = decibelBlockLevel(b.data(), kN, 1.5, round % 3 == 0);
        const DecibelBlockLevel slow = decibelBlockLevelPerSample(b.data(), kN, 1.5, round % 3 == 0);
        ASSERT_EQ(fast.current, slow.current) << round;
        ASSERT_EQ(fast.peak, slow.peak) << round;
    }
}

// ---- The engine ----

class RecordingDelegate : public DecibelDelegate {
public:
    void onMicrophoneInitSuccessful() override { ++initialised; }
    void onMicrophoneAccessDenied() override { ++denied; }
    // Each update is kept in order, so tests can count polls and read the latest values.
    void updateWithCurrentValue(float c, float a, float p, float m) override { reports.push_back({c, a, p, m}); }
    struct Report {
        float current, average, peak, max;
    };
    int initialised = 0, denied = 0;
    std::vector<Report> reports;
};

class DecibelEngine : public ::testing::Test {
protected:
    // TZ is set to UTC so log timestamps do not depend on the host's zone, and the manual clock
    // makes runFor advance time deterministically. Destroying the singleton last means each test's
    // engine is created after, and reads, the settings written above.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        Log::setQuiet(true);
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Simulator::shared().reset();
        Microphone::setBackendChoice(MicrophoneBackendChoice::Simulated);
        Microphone::reset();
        AudioSession::shared().reset();
        EventLog::shared().clear();
        gSettings = Value::dictionary();
        gSettings.set(kSettingDecibelSensitivity, Value(0.1f));
        gSettings.set(kSettingDecibelCalibration, Value(0.0f));
        gIsIpad = false;
        DecibelCore::destroyInstance();
    }
    // The shared engine is destroyed before the globals, the simulator and the run loop are
    // restored, leaving nothing from this test for the next one.
    void TearDown() override {
        DecibelCore::destroyInstance();
        resetGlobals();
        Simulator::shared().reset();
        RunLoop::main().reset();
    }
    // An initialised, running engine with a recording delegate.
    std::shared_ptr<DecibelCore> started() {
        auto core = DecibelCore::sharedInstance();
        core->initWithDelegate(delegate);
        const int before = delegate->initialised;
        RunLoop::main().runPending();
        EXPECT_EQ(delegate->initialised, before + 1);
        core->setRecordDataEnabled(true);
        core->startDecibel();
        return core;
    }
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(DecibelEngine, PermissionPathSetsUpButLeavesTheStartToTheDelegate) {
    auto core = DecibelCore::sharedInstance();
    EXPECT_FALSE(core->isInitialized());
    core->initWithDelegate(delegate);
    EXPECT_TRUE(core->isInitialized());
    EXPECT_EQ(delegate->initialised, 0);  // answered after the current event
    RunLoop::main().runPending();
    EXPECT_EQ(delegate->initialised, 1);
    EXPECT_TRUE(core->isMicrophoneAccessGranted());
    // Granting access does not start capture; starting is left to the delegate.
    EXPECT_FALSE(core->isRunning());
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryPlayAndRecord);
    EXPECT_EQ(AudioSession::shared().categoryOptions(), kAudioSessionCategoryOptionMixWithOthers);
    EXPECT_TRUE(AudioSession::shared().isActive());
}

TEST_F(DecibelEngine, NoMicrophoneIsRefused) {
    // Without a microphone, only the denied callback fires, and the engine neither runs nor
    // records access.
    Simulator::shared().micAvailable = false;
    auto core = DecibelCore::sharedInstance();
    core->initWithDelegate(delegate);
    RunLoop::main().runPending();
    EXPECT_EQ(delegate->denied, 1);
    EXPECT_EQ(delegate->initialised, 0);
    EXPECT_FALSE(core->isRunning());
    EXPECT_FALSE(core->isMicrophoneAccessGranted());
}

TEST_F(DecibelEngine, TheSimulatedLevelReadsOnEveryValue) {
    Simulator::shared().micDecibels = 70.5;
    auto core = started();
    EXPECT_EQ(EventLog::shared().textsWithPrefix("mic start"), (std::vector<std::string>{"mic start simulated"}));
    // One second at the default 0.1-second interval gives exactly ten reports. The average is
    // exactly 70, because averages are whole-number sums cut toward zero, so 70.5 contributes 70.
    RunLoop::main().runFor(1.0);
    ASSERT_EQ(delegate->reports.size(), 10u);
    // The smoothing ripples by a few hundredths of a decibel with the sine's phase.
    for (const auto& r : delegate->reports) {
        EXPECT_NEAR(r.current, 70.5, 0.05);
        EXPECT_EQ(r.average, 70.0f);
        EXPECT_NEAR(r.peak, 70.5, 0.05);
        EXPECT_NEAR(r.max, 70.5, 0.05);
    }
    core->pauseDecibel();
    EXPECT_FALSE(core->isCapturing());
    EXPECT_FALSE(core->hasPollTimer());
    EXPECT_EQ(EventLog::shared().texts().back(), "mic stop");
}

TEST_F(DecibelEngine, SilenceLogsAndReportsNothingButThePeakResetCountGoesOn) {
    Simulator::shared().micDecibels = -1000;  // an amplitude that rounds to zero samples
    auto core = started();
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(delegate->reports.empty());
    ASSERT_NE(core->decibelData(), nullptr);
    EXPECT_TRUE(core->decibelData()->empty());
    // Silent polls send no report and write no log row, yet all ten of them still advance the
    // peak-reset count. maxValue stays at 0.
    EXPECT_EQ(core->peakResetCount(), 10);
    EXPECT_EQ(core->maxValue(), 0.0);
}

TEST_F(DecibelEngine, TheAverageIsAWholeNumberOfTruncatedSums) {
    auto core = started();
    core->pauseDecibel();
    // Polled by hand on a running engine without a microphone's say.
    struct Step {
        double current;
        float average;
    };
    // Positive levels are cut to whole numbers and averaged with integer division: 40 gives 40,
    // then (40 + 41) / 2 = 40, then (40 + 41 + 44) / 3 = 41. A level of -5 is neither reported nor
    // added to the totals.
    const Step steps[] = {{40.9, 40}, {41.9, 40}, {44.0, 41}, {-5, 41}};
    core->startDecibel();
    for (const Step& s : steps) {
        core->setLevels(s.current, 50);
        const size_t before = delegate->reports.size();
        core->pollingDecibel();
        if (s.current > 0) {
            ASSERT_EQ(delegate->reports.size(), before + 1);
            EXPECT_EQ(delegate->reports.back().average, s.average);
        } else {
            EXPECT_EQ(delegate->reports.size(), before);
        }
    }
    EXPECT_EQ(core->totalSampleValue(), 40 + 41 + 44);
    EXPECT_EQ(core->totalSampleCount(), 3);
}

struct PeakCase {
    const char* name;
    float interval;
    // The expected clearing polls match two seconds of polls, cut to a whole number, plus one:
    // 2/0.1 gives 20, so the 21st poll; 2/0.5 gives 4, so the 5th; 2·3.7 = 7.4 cuts to 7, so the
    // 8th. Zero and negative intervals behave like 0.1.
    int clearedOnPoll;  // the poll (from 1) that clears the peak
};

class DecibelPeakReset : public DecibelEngine, public ::testing::WithParamInterface<PeakCase> {};

TEST_P(DecibelPeakReset, ThePeakIsClearedOnEveryNPlusOnethPoll) {
    gSettings.set(kSettingDecibelSensitivity, Value(GetParam().interval));
    auto core = started();
    core->pauseDecibel();
    for (int poll = 1; poll <= 2 * GetParam().clearedOnPoll; ++poll) {
        core->setLevels(60, 80);
        core->pollingDecibel();
        // The peak reads exactly 0 on each multiple of clearedOnPoll, and reads the 80 set by
        // setLevels on every other poll.
        const bool cleared = poll % GetParam().clearedOnPoll == 0;
        EXPECT_EQ(core->peakValue(), cleared ? 0.0 : 80.0) << "poll " << poll;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DecibelPeakReset,
                         ::testing::Values(PeakCase{"TenHertz", 0.1f, 21}, PeakCase{"TwoHertz", 0.5f, 5},
                                           PeakCase{"ThreePointSevenHertz", 1 / 3.7f, 8},
                                           PeakCase{"ZeroReadsAsTenHertz", 0.0f, 21},
                                           PeakCase{"NegativeReadsAsTenHertz", -1.0f, 21}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecibelEngine, IntervalsOutsideTheRangeReadAsATenthOfASecond) {
    // Zero, negatives, NaN, infinity, and the listed out-of-range values all fall back to 0.1,
    // while 0.25 is accepted as given.
    for (float bad : {0.0f, -0.2f, 0.05f, 0.75f, 3.0f, std::nanf(""), INFINITY}) {
        gSettings.set(kSettingDecibelSensitivity, Value(bad));
        EXPECT_EQ(decibelPollInterval(), 0.1) << bad;
    }
    gSettings.set(kSettingDecibelSensitivity, Value(0.25f));
    EXPECT_EQ(decibelPollInterval(), 0.25);
    gSettings.set(kSettingDecibelSensitivity, Value(0.0f));
    auto core = started();
    // The poll timer uses the same fallback interval as decibelPollInterval.
    EXPECT_EQ(core->pollTimerInterval(), 0.1);
}

TEST_F(DecibelEngine, CalibrationIsReadOnceAtCreationAndBadValuesReadAsZero) {
    gSettings.set(kSettingDecibelCalibration, Value(-10.0f));
    // Calibration is read only when the instance is created, so the change to 5 is ignored until
    // destroyInstance. Values outside the accepted range, NaN, and infinity read as 0 on the next
    // creation.
    EXPECT_EQ(DecibelCore::sharedInstance()->calibrationValue(), -10.0);
    gSettings.set(kSettingDecibelCalibration, Value(5.0f));
    EXPECT_EQ(DecibelCore::sharedInstance()->calibrationValue(), -10.0);
    for (float bad : {10.5f, -11.0f, std::nanf(""), -INFINITY}) {
        gSettings.set(kSettingDecibelCalibration, Value(bad));
        DecibelCore::destroyInstance();
        EXPECT_EQ(DecibelCore::sharedInstance()->calibrationValue(), 0.0) << bad;
    }
    // A calibrated engine reads the simulated level lower by as much.
    gSettings.set(kSettingDecibelCalibration, Value(-10.0f));
    DecibelCore::destroyInstance();
    Simulator::shared().micDecibels = 70.5;
    started();
    RunLoop::main().runFor(0.5);
    ASSERT_FALSE(delegate->reports.empty());
    // With calibration at -10, the simulated 70.5 dB reads near 60.5.
    EXPECT_NEAR(delegate->reports.back().current, 60.5, 0.05);
}

TEST_F(DecibelEngine, LogRowsSplitDateAndTimeUnderTheHeaderInTheCLocale) {
    // The process locale is switched to one with a decimal comma, and the log must still use dots
    // for decimals and commas as separators. The test is skipped where no such locale exists.
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    auto core = started();
    core->pauseDecibel();
    core->startDecibel();
    core->setLevels(61.25, 73.5);
    core->pollingDecibel();
    // The manual clock advances 12.5 ms, and the timestamp shows .012, so milliseconds are cut
    // rather than rounded.
    RunLoop::main().runFor(0.0125);
    core->setLevels(0.5, 0.125);
    core->pollingDecibel();
    const auto& log = *core->decibelData();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Date,Time,Average,Peak\n");
    EXPECT_EQ(log[1], "2026:01:01,12:00:00.000,61.250000,73.500000\n");
    EXPECT_EQ(log[2], "2026:01:01,12:00:00.012,0.500000,0.125000\n");
}

TEST_F(DecibelEngine, TheLogKeepsItsHeaderAndTheNewest20000Rows) {
    auto core = started();
    core->pauseDecibel();
    // 20005 rows are recorded, and the log keeps its header plus the newest 20000. Rows for values
    // 1 to 5 are dropped, so the first data row holds 6.
    for (int i = 1; i <= 20005; ++i) {
        core->setLevels(i, 0);
        core->recordValue();
    }
    const auto& log = *core->decibelData();
    ASSERT_EQ(log.size(), 20001u);
    EXPECT_EQ(log.front(), "Date,Time,Average,Peak\n");
    EXPECT_NE(log[1].find(",6.000000,"), std::string::npos) << log[1];
    EXPECT_NE(log.back().find(",20005.000000,"), std::string::npos) << log.back();

    // Reset: the next poll starts a new log with its header.
    core->resetSessionData();
    EXPECT_TRUE(core->decibelData()->empty());
    core->setLevels(50, 50);
    core->pollingDecibel();
    EXPECT_EQ(core->decibelData()->size(), 2u);
    // Disabling recording drops the log entirely, so decibelData returns null rather than an empty
    // log.
    core->setRecordDataEnabled(false);
    EXPECT_EQ(core->decibelData(), nullptr);
}

TEST_F(DecibelEngine, DelegatesAreKeptOnceInOrderAndSetDelegateReplacesThem) {
    auto core = DecibelCore::sharedInstance();
    auto other = std::make_shared<RecordingDelegate>();
    // Duplicates and null are ignored by addDelegate, leaving two delegates. setDelegate replaces
    // the whole list, and setDelegates removes repeats, so {delegate, other, delegate} keeps two.
    core->addDelegate(delegate);
    core->addDelegate(delegate);
    core->addDelegate(nullptr);
    core->addDelegate(other);
    EXPECT_EQ(core->delegates().size(), 2u);
    core->setDelegate(other);
    ASSERT_EQ(core->delegates().size(), 1u);
    EXPECT_EQ(core->delegates()[0], other);
    core->setDelegates({delegate, other, delegate});
    EXPECT_EQ(core->delegates().size(), 2u);
}

TEST_F(DecibelEngine, AnInterruptionPausesARunningEngineAndItsEndRestartsIt) {
    auto core = started();
    AudioSession::shared().postInterruption(true);
    EXPECT_FALSE(core->isRunning());
    EXPECT_FALSE(core->hasPollTimer());
    EXPECT_FALSE(core->isCapturing());
    // An interruption's end restarts the engine only when the should-resume flag is set and the
    // engine was running when the interruption began.
    AudioSession::shared().postInterruption(false, false);  // without should-resume: stays
    EXPECT_FALSE(core->isRunning());
    AudioSession::shared().postInterruption(false, true);
    EXPECT_TRUE(core->isRunning());
    EXPECT_TRUE(core->isCapturing());
    EXPECT_TRUE(core->hasPollTimer());

    // Begun while paused: its end does not start the engine.
    core->pauseDecibel();
    AudioSession::shared().postInterruption(true);
    AudioSession::shared().postInterruption(false, true);
    EXPECT_FALSE(core->isRunning());
}

TEST_F(DecibelEngine, DestroyingStopsPollAndCaptureAndHearsNoLaterInterruption) {
    Simulator::shared().micDecibels = 60;
    std::shared_ptr<DecibelCore> kept = started();
    AudioSession::shared().postInterruption(true);
    // Once the engine is destroyed, the later interruption end must not revive the instance still
    // held here. No reports and no timers may remain, and an engine released by its last holder
    // must also leave no timer behind.
    DecibelCore::destroyInstance();
    EXPECT_FALSE(DecibelCore::hasSharedInstance());
    AudioSession::shared().postInterruption(false, true);
    EXPECT_FALSE(kept->isRunning());
    EXPECT_FALSE(kept->isCapturing());
    EXPECT_FALSE(kept->hasPollTimer());
    const size_t reports = delegate->reports.size();
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(delegate->reports.size(), reports);
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
    // A running engine that goes with its last holder stops too.
    kept.reset();
    auto fresh = started();
    std::weak_ptr<DecibelCore> weak = fresh;
    fresh.reset();
    DecibelCore::destroyInstance();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

TEST_F(DecibelEngine, AScreenThatPausesDuringAnInterruptionTakesTheRestartOver) {
    auto core = started();
    AudioSession::shared().postInterruption(true);
    EXPECT_TRUE(core->isWaitingForInterruptionEnd());
    // takeInterruptedRestart returns true only once and cancels the pending restart, so the
    // interruption's end leaves the engine stopped.
    EXPECT_TRUE(core->takeInterruptedRestart());
    EXPECT_FALSE(core->takeInterruptedRestart());
    AudioSession::shared().postInterruption(false, true);
    EXPECT_FALSE(core->isRunning());
}

}  // namespace
