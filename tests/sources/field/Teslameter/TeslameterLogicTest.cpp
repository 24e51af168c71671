// The teslameter without the program: settings as the instrument reads them, CSV rows, the
// scale tape's worked cases and the graph's step, on a manual clock.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "field/Teslameter/FakeScrollView.h"
#include "field/Teslameter/TeslameterData.h"
#include "field/Teslameter/TeslameterGraphView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "support/DataLogTestSupport.h"
#include "support/TestSupport.h"

namespace {

// Teslameter logic runs here without the program: each test starts from empty settings, a manual
// clock on the main run loop, a fresh temporary home and the bundle's resources.
class TeslameterLogic : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        // CSV dates and times are written in UTC, so the expected strings below hold in any time
        // zone.
        datalog::useUtc();
        RunLoop::main().reset();
        // The loop is reset before the clock is set, so the test's own clock is the one the loop
        // keeps.
        RunLoop::main().setClock(clock);
        // Empty settings make every "missing" case read the instrument's default.
        gSettings = Value::dictionary();
        Paths::setHome(home.path());
        Paths::setBundle(testsupport::bundleDir());
        resetTeslameterHistory();
    }
    void TearDown() override {
        RunLoop::main().reset();
        resetGlobals();
    }
    // Shared with the run loop: time moves only when a test runs the loop.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    testsupport::TempDir home;
};

// ---- Settings read back into range ----

struct StoredCase {
    // One hand-edited stored value and what the reader should return. The expected value is a
    // double so one table type serves the period, the threshold (compared as float) and the unit
    // (compared as int).
    const char* what;
    Value stored;
    double expected;
};

TEST_F(TeslameterLogic, HandEditedPeriodThresholdAndUnitAreBroughtIntoRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and integer 0 rise to 0.1; 2.0 falls to 0.5; NaN, a non-numeric text or a
    // missing value give the default 0.2; a numeric text such as "0.25" is parsed.
    const StoredCase periods[] = {
        {"default", Value(0.2f), 0.2f},         {"zero", Value(0.0), 0.1},
        {"negative", Value(-3.0), 0.1},         {"too slow", Value(2.0), 0.5},
        {"not a number", Value(nan), 0.2},      {"a text", Value("fast"), 0.2},
        {"a numeric text", Value("0.25"), 0.25}, {"missing", Value(), 0.2},
        {"an integer", Value(0), 0.1},
    };
    for (const auto& c : periods) {
        SCOPED_TRACE(c.what);
        gSettings.set(kSettingTeslameterSensitivity, c.stored);
        EXPECT_DOUBLE_EQ(TeslameterSettings::period(), c.expected);
    }
    // The threshold is kept in 30..99999.9: 5 and -1 rise to 30 and 1e9 falls to 99999.9, while
    // NaN, text and missing give 200.
    const StoredCase thresholds[] = {
        {"default", Value(200.0f), 200},     {"below", Value(5.0), 30},
        {"above", Value(1e9), 99999.9f},     {"negative", Value(-1.0), 30},
        {"not a number", Value(nan), 200},   {"a text", Value("loud"), 200},
        {"missing", Value(), 200},
    };
    for (const auto& c : thresholds) {
        SCOPED_TRACE(c.what);
        gSettings.set(kSettingTeslameterAlertThreshold, c.stored);
        EXPECT_FLOAT_EQ(TeslameterSettings::threshold(), static_cast<float>(c.expected));
    }
    // Only 0 and 1 are units; 2, -1 and a missing value all read 0.
    const StoredCase units[] = {
        {"microtesla", Value(0), 0}, {"milligauss", Value(1), 1}, {"two", Value(2), 0},
        {"minus one", Value(-1), 0}, {"missing", Value(), 0},
    };
    for (const auto& c : units) {
        SCOPED_TRACE(c.what);
        gSettings.set(kSettingTeslameterUnit, c.stored);
        EXPECT_EQ(TeslameterSettings::unit(), static_cast<int>(c.expected));
    }
}

// ---- CSV ----

TEST_F(TeslameterLogic, RowsHaveSevenFieldsInTheUnitShownAndTheCLocale) {
    // The .123 fraction is written as the milliseconds of the time field.
    const double t = 1767268800.123;  // 2026-01-01 12:00:00.123 UTC
    // The magnitude is passed in, not computed by row: about 42.21 here, written as 422.1 in
    // milligauss.
    const double d = std::sqrt(12.34 * 12.34 + 5.0 * 5.0 + 40.06 * 40.06);
    // Unit 1 multiplies each axis and the magnitude by ten with one decimal, e.g. 12.34 becomes
    // 123.4 and -5 becomes -50.0.
    EXPECT_EQ(TeslameterDataLog::row(t, 12.34, -5.0, 40.06, static_cast<float>(d), 1),
              "2026:01:01,12:00:00.123,123.4,-50.0,400.6,422.1,mG\n");
    // Unit 0 keeps the values as given and ends the row with its own unit field.
    EXPECT_EQ(TeslameterDataLog::row(t, 3, 4, 12, 13, 0), "2026:01:01,12:00:00.123,3.0,4.0,12.0,13.0,\xC2\xB5T\n");
    EXPECT_EQ(TeslameterDataLog::row(t, 0, 0, 0, 0, 0), "2026:01:01,12:00:00.123,0.0,0.0,0.0,0.0,\xC2\xB5T\n");

    // The numeric locale is saved so it can be put back after trying one with a decimal comma.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // If neither locale exists the check is skipped; where one is set, the row must still use a
    // point, 1.25 printing as 1.2.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(TeslameterDataLog::row(t, 1.25, 0, 0, 1.25, 0), "2026:01:01,12:00:00.123,1.2,0.0,0.0,1.2,\xC2\xB5T\n");
        // Restoring only here is enough: the locale changes only when one of the two calls
        // succeeds.
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    // The header names as many columns as a row has fields.
    const std::string header = TeslameterDataLog::header();
    EXPECT_EQ(header, "Date,Time,X-Axis,Y-Axis,Z-Axis,EMF,Unit\n");
    // The header's newline is dropped before splitting, so its seven names are counted against a
    // row's seven fields.
    EXPECT_EQ(datalog::fields(header.substr(0, header.size() - 1)).size(),
              datalog::fields(TeslameterDataLog::row(t, 1, 2, 3, 4, 1)).size());
}

// The alert sound is a file of the teslameter's alarm folder or "No sound"; a damaged name never
// reaches another folder, a device or a FIFO.
TEST_F(TeslameterLogic, AnAlertSoundOutsideItsFolderReadsTheDefault) {
    // A name inside the alarm folder or "No sound" reads back as stored; a parent step, an
    // absolute path or an empty name reads "Sound 4.mp3".
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"Sound 2.mp3", "Sound 2.mp3"},
        {"No sound", "No sound"},
        {"../metronome_beat/Wood 5.mp3", "Sound 4.mp3"},
        {"../../../../../../../tmp/x.wav", "Sound 4.mp3"},
        {"/dev/zero", "Sound 4.mp3"},
        {"", "Sound 4.mp3"},
    };
    for (const auto& c : cases) {
        gSettings.set(kSettingTeslameterAlertSound, Value(c.stored));
        EXPECT_EQ(TeslameterSettings::alertSound(), c.read) << c.stored;
    }
}

// The bound keeps an export of the fullest rows under 3 MB of text.
TEST_F(TeslameterLogic, TheNewestRowsKeptStayUnderThreeMegabytes) {
    EXPECT_EQ(TeslameterDataLog::log().maxRows(), TeslameterDataLog::kMaxRows);
    // The widest row has a negative four-digit value with a decimal on each axis; that size times
    // kMaxRows plus the header must stay under 3 << 20 bytes.
    const std::string widest = TeslameterDataLog::row(1767268800.123, -1234.5, -1234.5, -1234.5, 2138.2, 0);
    EXPECT_LT(widest.size() * TeslameterDataLog::kMaxRows + TeslameterDataLog::header().size(), size_t(3) << 20);
}

TEST_F(TeslameterLogic, TheLogLivesInTmpUnderItsOwnNames) {
    // A leftover archive is written first to show that start removes it.
    testsupport::writeFile(home.path() + "/tmp/TeslameterData.zip", "old");
    ASSERT_TRUE(TeslameterDataLog::start());
    EXPECT_EQ(TeslameterDataLog::log().logPath(), home.path() + "/tmp/TeslameterData.csv");
    EXPECT_EQ(testsupport::readFile(home.path() + "/tmp/TeslameterData.csv"), "Date,Time,X-Axis,Y-Axis,Z-Axis,EMF,Unit\n");
    EXPECT_FALSE(Files::exists(home.path() + "/tmp/TeslameterData.zip"));
    // The archive holds exactly one entry, named as the CSV file.
    ASSERT_TRUE(TeslameterDataLog::log().makeArchive());
    auto entries = datalog::readZip(home.path() + "/tmp/TeslameterData.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, "TeslameterData.csv");
}

// ---- Scale tape ----

class TeslameterTape : public TeslameterLogic {
protected:
    void SetUp() override {
        TeslameterLogic::SetUp();
        // The phone layout is fixed; the tape is 300 by 100 and starts at value 0.
        gIsIpad = false;
        tape = make<FakeScrollView>(Rect(0, 0, 300, 100), 0.0);
        ASSERT_NE(tape, nullptr);
    }
    // Sets both globals, then lets the tape move; the tests read its target position at once,
    // before any animation runs.
    void dance(float previous, float value) {
        gTeslameterPreviousValue = previous;
        gTeslameterCurrentValue = value;
        tape->danceWithValue();
    }
    std::shared_ptr<FakeScrollView> tape;
};

TEST_F(TeslameterTape, StartsWithTheFirstTapeInViewAndTheSpareParked) {
    // The usable range stays 20 inside each end of the labelled tape: labels 0..200 give 20..180,
    // likewise 80..280 gives 100..260 and -100..100 gives -80..80.
    EXPECT_EQ(tape->minLevel(), 20);
    EXPECT_EQ(tape->maxLevel(), 180);
    EXPECT_EQ(tape->tapeX(tape->visibleTape()), 0);
    EXPECT_EQ(tape->tapeX(tape->spareTape()), -5000);
    EXPECT_EQ(tape->visibleTape()->label(0)->text(), "0");
    EXPECT_EQ(tape->visibleTape()->label(20)->text(), "200");
    EXPECT_EQ(tape->spareTape()->label(0)->text(), "160");
    EXPECT_EQ(tape->visibleTape()->frame().height(), 83);
    EXPECT_EQ(tape->visibleTape()->frame().maxY(), 100);  // on the window's bottom edge
}

TEST_F(TeslameterTape, InsideTheRangeTheVisibleTapeSlides) {
    dance(50, 100);
    // The tape's target is x = 10 × (low label + 14 − value): 10 × (0 + 14 − 100) = −860; the
    // frame reaches it after the 0.25 s slide.
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()), 10 * (14 - 100.0));  // -860
    EXPECT_EQ(tape->minLevel(), 20);
    // The slide is animated: a quarter of a second later it is there.
    RunLoop::main().runFor(0.25);
    EXPECT_DOUBLE_EQ(tape->visibleTape()->frame().x(), -860);
}

TEST_F(TeslameterTape, UpwardsTheSpareTapeIsRelabelledAndSlidesIn) {
    MeterView* before = tape->visibleTape();
    // 185 is past 180, so the spare takes over; here the new low label is the value less 105 (80),
    // putting the value at 10 × (80 + 14 − 185) = −910, and the old tape goes to −2100.
    dance(175, 185);
    MeterView* now = tape->visibleTape();
    ASSERT_NE(now, before);
    EXPECT_EQ(now->label(0)->text(), "80");
    EXPECT_EQ(now->label(20)->text(), "280");
    EXPECT_DOUBLE_EQ(tape->tapeX(now), 10 * (80 + 14 - 185.0));  // -910
    EXPECT_DOUBLE_EQ(tape->tapeX(before), -2100);
    EXPECT_EQ(tape->minLevel(), 100);
    EXPECT_EQ(tape->maxLevel(), 260);
}

TEST_F(TeslameterTape, DownwardsTheSpareTapeComesFromTheLeft) {
    // The first move lifts the range to 180..340; then 5 lies below 180 and the spare arrives
    // labelled −100..100.
    dance(200, 265);  // low label 160: range 180..340
    ASSERT_EQ(tape->minLevel(), 180);
    dance(200, 5);
    EXPECT_EQ(tape->visibleTape()->label(0)->text(), "-100");
    EXPECT_EQ(tape->visibleTape()->label(20)->text(), "100");
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()), 10 * (-100 + 14 - 5.0));  // -910
    EXPECT_EQ(tape->minLevel(), -80);
    EXPECT_EQ(tape->maxLevel(), 80);
}

TEST_F(TeslameterTape, MilligaussChangesOnlyTheLabelsAndNotANumberChangesNothing) {
    // After the settings notice labels read in milligauss (label 1 is 100, label 20 is 2000) while
    // positions stay in microtesla, so 100 still sits at −860.
    gSettings.set(kSettingTeslameterUnit, Value(1));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
    EXPECT_EQ(tape->visibleTape()->label(1)->text(), "100");
    EXPECT_EQ(tape->visibleTape()->label(20)->text(), "2000");
    dance(50, 100);
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()), -860);
    // A NaN value moves nothing and keeps the range.
    dance(100, std::numeric_limits<float>::quiet_NaN());
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()), -860);
    EXPECT_EQ(tape->minLevel(), 20);
}

// ---- Graph ----

TEST_F(TeslameterLogic, GraphStepHoldsThirtySecondsAndTheScaleFollowsThePaper) {
    gSettings.set(kSettingTeslameterSensitivity, Value(0.2f));
    auto graph = make<TeslameterGraphView>(Rect(0, 0, 300, 200));
    ASSERT_NE(graph, nullptr);
    // The step is recomputed from the period: 0.2 gives 2.0 and 0.1 gives 1.0, ten times the
    // period in both cases.
    graph->changeSumPoint();
    EXPECT_NEAR(gTeslameterGraphStep, 2.0, 1e-6);
    // A 10-point paper tile: a 20-point cell stands for 20 µT.
    EXPECT_EQ(graph->getGridHeight(), 20);
    EXPECT_DOUBLE_EQ(graph->pointsPerMicrotesla(), 1.0);
    // The settings page's slider changes the step at once.
    gSettings.set(kSettingTeslameterSensitivity, Value(0.1f));
    // The sensitivity notice alone makes the graph reread the period, with no call to
    // changeSumPoint.
    NotificationCenter::defaultCenter().post(kNotifyTeslameterSensitivityChanged);
    EXPECT_NEAR(gTeslameterGraphStep, 1.0, 1e-6);
}

}  // namespace
