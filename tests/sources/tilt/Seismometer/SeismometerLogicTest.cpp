// The seismometer's arithmetic and files without the program: deflection and sign tables,
// thresholds, CSV rows, the log file, the archive read back with minizip, the history and the
// countdown clock on a manual clock.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestSupport.h"
#include "tilt/Seismometer/CountDownClockView.h"
#include "tilt/Seismometer/GraphView.h"
#include "tilt/Seismometer/SeismometerDataLog.h"
#include "tests/sources/tilt/Seismometer/SeismometerTestSupport.h"

namespace {

// Builds a sample from raw axis values and a monitor mask; the tests use bit 1 for X, 2 for Y and
// 4 for Z, so 7 means all three axes.
AccelerationSample sample(double x, double y, double z, int monitor) {
    AccelerationSample s;
    s.x = x;
    s.y = y;
    s.z = z;
    s.monitor = monitor;
    return s;
}

// One row of the deflection table: the sample, the scale (log) and device (tablet) flags, the
// expected points, and the allowed error. A tolerance of 0 marks clamped or exactly zero results.
struct DeflectionCase {
    const char* what;
    double x, y, z;
    int monitor;
    bool log, tablet;
    double expected;
    double tolerance;
};

// The expected values share one factor of about 165.667 points per g. For example, 0.5 g gives
// 82.8333, 0.1 g on Z gives 16.5667, and the tablet doubles both. The pair cases use the vector
// length: (-0.3, 0.4) has length 0.5, so 82.8333, with the sign from the sign table. Full scale is
// 142 points, or 284 on a tablet. With all axes, (0.3, 0, 0.9) has length about 0.949 g, about 157
// points, which clamps to 142.
TEST(SeismometerDeflection, TableOfCasesOnBothScales) {
    const DeflectionCase cases[] = {
        {"half a g on X", 0.5, 0, 0, 1, false, false, 82.8333, 0.001},
        {"tablet doubles", 0.5, 0, 0, 1, false, true, 165.6667, 0.001},
        {"one g clamps to full scale", 1.0, 0, 0, 1, false, false, 142, 0},
        {"two g clamps to 1.5 g then full scale", 2.0, 0, 0, 1, false, false, 142, 0},
        {"negative full scale", -2.0, 0, 0, 1, false, false, -142, 0},
        {"full scale on a tablet", 1.0, 0, 0, 1, false, true, 284, 0},
        {"Y alone", 0, -0.25, 0, 2, false, false, -41.4167, 0.001},
        {"Z alone", 0, 0, 0.1, 4, false, false, 16.5667, 0.001},
        {"X-Y pair, Y positive and dominant", -0.3, 0.4, 0, 3, false, false, 82.8333, 0.001},
        {"X-Y pair, nothing positive dominates", -0.3, -0.4, 0, 3, false, false, -82.8333, 0.001},
        {"X-Z pair", 0.4, 0, -0.3, 5, false, false, 82.8333, 0.001},
        {"Y-Z pair", 0, -0.4, 0.3, 6, false, false, -82.8333, 0.001},
        {"all axes, X-Y sign positive and |z| below 1 g", 0.3, 0, 0.9, 7, false, false, 142, 0},
        {"all axes, X-Y sign negative", -0.1, 0, -0.2, 7, false, false, -37.0442, 0.001},
        {"all axes, X-Y sign positive", 0.1, 0, -0.2, 7, false, false, 37.0442, 0.001},
        {"no axis", 0.5, 0.5, 0.5, 0, false, false, 0, 0},
        {"mask outside 0..7", 0.5, 0.5, 0.5, 8, false, false, 0, 0},
        {"log scale, 0.1 g", 0.1, 0, 0, 1, true, false, 27.27, 0.01},
        {"log scale, -0.1 g", -0.1, 0, 0, 1, true, false, -27.27, 0.01},
        {"log scale clamps after the term", 0.85, 0, 0, 1, true, false, 142, 0},
        {"log scale on a tablet", 0.1, 0, 0, 1, true, true, 54.54, 0.02},
        // A residue below one point keeps its small linear value: no swing to full scale.
        {"log scale, tiny residue", 0.001, 0, 0, 1, true, false, 0.16567, 0.0001},
        {"log scale, half-point residue", 0.003, 0, 0, 1, true, false, 0.497, 0.001},
        {"log scale, negative tiny residue", -0.0001, 0, 0, 1, true, false, -0.016567, 0.00001},
        {"log scale, exactly zero", 0, 0, 0, 1, true, false, 0, 0},
    };
    // Each case is labelled with its text, so a failing row names itself in the output.
    for (const DeflectionCase& c : cases) {
        const float v = GraphView::deflection(sample(c.x, c.y, c.z, c.monitor), c.log, c.tablet);
        EXPECT_NEAR(v, c.expected, c.tolerance) << c.what;
    }
}

// The expected value is sqrt(0.05) ≈ 0.2236 g times kPointsPerG, about 37.04 points, negated. This
// matches the "all axes, X-Y sign negative" row of the table.
TEST(SeismometerDeflection, AllThreeAxesMagnitudeUsesTheSignedLength) {
    // sqrt(0.1^2 + 0.2^2) * 165.67; |z| < 1 g, so the X-Y sign (-1 here) decides.
    const float v = GraphView::deflection(sample(-0.1, 0, -0.2, 7), false, false);
    EXPECT_NEAR(v, -std::sqrt(0.05) * GraphView::kPointsPerG, 0.001);
}

// g steps by a factor of 1.7 from 1e-6 up to 0.01, which is about two dozen values. Every one must
// stay positive and under 5 points, and its negative twin must also stay under 5 points in size.
TEST(SeismometerDeflection, LogScaleNeverSwingsTheOtherWayNearZero) {
    for (double g = 1e-6; g < 0.01; g *= 1.7) {
        const float v = GraphView::deflection(sample(g, 0, 0, 1), true, false);
        EXPECT_GT(v, 0) << g;
        EXPECT_LT(v, 5) << g;
        EXPECT_LT(std::fabs(GraphView::deflection(sample(-g, 0, 0, 1), true, false)), 5) << g;
    }
}

// The sign for each mask: a single axis takes its own sign, and zero counts as positive. The pairs
// and the all-axes mask follow the rows listed here. Mask 0 and mask 9 fall outside 1..7 and give
// +1 even with every axis negative.
TEST(SeismometerDeflection, SignTable) {
    struct Case {
        double x, y, z;
        int mask;
        int sign;
    } cases[] = {
        {-0.1, 0, 0, 1, -1}, {0, 0, 0, 1, 1},      {0, -0.1, 0, 2, -1},   {0, 0, -0.1, 4, -1},
        {-0.3, 0.4, 0, 3, 1}, {0.3, 0.4, 0, 3, 1}, {0.4, 0.3, 0, 3, 1},   {-0.4, -0.3, 0, 3, -1},
        {0.2, 0, 0.3, 5, 1},  {0.2, 0, -0.3, 5, -1}, {0, 0.3, 0.2, 6, 1}, {0, -0.3, 0.2, 6, -1},
        {0.3, 0, 0.9, 7, 1},  {0.3, 0, -1.2, 7, -1}, {-0.3, 0, 1.2, 7, 1}, {-0.3, 0, 0.5, 7, -1},
        {-1, -1, -1, 0, 1},   {-1, -1, -1, 9, 1},
    };
    // The sample's monitor field and the mask argument are set to the same value here.
    for (const Case& c : cases) {
        const AccelerationSample s = sample(c.x, c.y, c.z, c.mask);
        EXPECT_EQ(GraphView::getSignFromAcceleration(&s, c.mask), c.sign) << c.x << " " << c.y << " " << c.z << " m" << c.mask;
    }
}

// The expected thresholds start at 20 and rise by 20 per level. The log scale adds 20, and a
// tablet doubles the result. For example, level 2 on the log scale on a tablet gives (60 + 20) × 2
// = 160. Levels above 2 act as 2, and levels below 0 act as 0.
TEST(SeismometerAlarm, ThresholdsPerLevelScaleAndDevice) {
    struct Case {
        int level;
        bool log, tablet;
        int threshold;
    } cases[] = {{0, false, false, 20}, {1, false, false, 40}, {2, false, false, 60}, {0, true, false, 40},
                 {1, true, false, 60},  {2, true, false, 80},  {0, false, true, 40}, {2, true, true, 160},
                 // Out of the range: limited into it.
                 {3, false, false, 60}, {7, true, false, 80},  {-1, true, false, 40}};
    for (const Case& c : cases)
        EXPECT_EQ(seismometerAlarmThreshold(c.level, c.log, c.tablet), c.threshold) << c.level << c.log << c.tablet;
}

// ---- CSV ----

TEST(SeismometerLog, RowsHaveDateTimeAndThreeValueFieldsInTheCLocale) {
    // UTC is set first so the fixed time stamp below formats to the same wall-clock text on any
    // host.
    seismo::useUtc();
    const double t = 1767268800.123;  // 2026-01-01 12:00:00.123 UTC
    struct Case {
        double x, y, z;
        bool xOn, yOn, zOn;
        const char* row;
    } cases[] = {
        {0.012, 0.5, -0.981, true, false, true, "2026:01:01,12:00:00.123,0.012,,-0.981\n"},
        {0.1, 0.5, 0.2, false, true, false, "2026:01:01,12:00:00.123,,0.500,\n"},
        {-0.0004, 1.23456, -1.23456, true, true, true, "2026:01:01,12:00:00.123,-0.000,1.235,-1.235\n"},
        {0, -0.0, 0, true, true, true, "2026:01:01,12:00:00.123,0.000,-0.000,0.000\n"},
    };
    // A row has five comma-separated fields: the date with colons, the time with milliseconds, and
    // three values with three decimals. An axis that is off leaves an empty field. Rounding keeps
    // the sign, so -0.0004 and -0.0 both print as "-0.000".
    for (const auto& c : cases) EXPECT_EQ(SeismometerDataLog::row(t, c.x, c.y, c.z, c.xOn, c.yOn, c.zOn), c.row);

    // A comma-decimal locale changes nothing.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // The check only runs when one of the two comma-decimal locales is installed. The locale is
    // restored inside the branch, since otherwise nothing was changed.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(SeismometerDataLog::row(t, 1.5, 0, 0, true, false, false), "2026:01:01,12:00:00.123,1.500,,\n");
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    // The header names as many columns as a row has fields.
    const std::string header = SeismometerDataLog::header();
    // The header's last character, its newline, is cut before splitting.
    EXPECT_EQ(seismo::fields(header.substr(0, header.size() - 1)).size(),
              seismo::fields(SeismometerDataLog::row(t, 0, 0, 0, true, true, true)).size());
}

// Each file test gets its own temporary home, so log and archive paths resolve under it. The
// bundle points at the test resources, and the log output is silenced.
class SeismometerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        seismo::useUtc();
        Paths::setHome(home.path());
        Paths::setBundle(testsupport::bundleDir());
    }
    testsupport::TempDir home;
};

// The file mechanics live in the shared CSV log (tests/sources/Common); here only the
// seismometer's names and header.
TEST_F(SeismometerFiles, StartingWritesTheSeismometerHeaderUnderItsOwnNames) {
    // A stale archive is planted so the test can show that start() removes it.
    testsupport::writeFile(SeismometerDataLog::archivePath(), "old zip");
    ASSERT_TRUE(SeismometerDataLog::start());
    EXPECT_EQ(testsupport::readFile(SeismometerDataLog::logPath()), "Date,Time,X-Axis,Y-Axis,Z-Axis\n");
    EXPECT_EQ(SeismometerDataLog::logPath(), home.path() + "/tmp/SeismometerData.csv");
    EXPECT_FALSE(Files::exists(SeismometerDataLog::archivePath()));
    const std::string row = SeismometerDataLog::row(1767268800.5, 0.1, 0.2, 0.3, true, true, true);
    ASSERT_TRUE(SeismometerDataLog::append(row));
    // The archive is read back with the zip reader. It must hold exactly the log file under its
    // plain name, containing the header and the one appended row.
    ASSERT_TRUE(SeismometerDataLog::makeArchive());
    auto entries = seismo::readZip(home.path() + "/tmp/SeismometerData.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, "SeismometerData.csv");
    EXPECT_EQ(entries->front().data, "Date,Time,X-Axis,Y-Axis,Z-Axis\n" + row);
}

// ---- History and clock on a manual clock ----

class SeismometerViews : public ::testing::Test {
protected:
    // Each view test starts with an empty run loop driven by the manual clock, so runFor advances
    // time exactly. Settings start empty, and TearDown resets both again so no timer or setting
    // leaks into the next test.
    void SetUp() override {
        Log::setQuiet(true);
        RunLoop::main().reset();
        RunLoop::main().setClock(clock);
        gSettings = Value::dictionary();
    }
    void TearDown() override {
        RunLoop::main().reset();
        resetGlobals();
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// A 300 by 298 graph has a background pass length of 2 points. The history holds 1500 records. The
// 1501st shifts every record down by one, so slot 0 now holds x = 1, and the count stays at 1500.
// clearGraph zeroes both pointers and empties the records.
TEST_F(SeismometerViews, HistoryKeepsTheLast1500RecordsAndFollowsTheNewest) {
    auto graph = make<GraphView>(Rect(0, 0, 300, 298));
    EXPECT_FLOAT_EQ(graph->getBackgroundPassLength(), 2.0f);
    for (int i = 0; i < 1500; ++i) {
        const AccelerationSample s = sample(i, 0, 0, 1);
        graph->updateHistoryInfo(&s);
    }
    EXPECT_EQ(graph->pointer(), 1500);
    EXPECT_EQ(graph->drawPointer(), 1500);
    EXPECT_EQ(graph->record(0).x, 0);
    EXPECT_EQ(graph->record(1499).x, 1499);
    const AccelerationSample next = sample(1500, 0, 0, 1);
    graph->updateHistoryInfo(&next);
    EXPECT_EQ(graph->pointer(), 1500);
    EXPECT_EQ(graph->record(0).x, 1);
    EXPECT_EQ(graph->record(1499).x, 1500);
    graph->clearGraph();
    EXPECT_EQ(graph->pointer(), 0);
    EXPECT_EQ(graph->drawPointer(), 0);
    EXPECT_EQ(graph->record(1499).monitor, 0);
}

// Counts the delegate's callbacks so the tests can assert how many times each one fired.
struct ClockDelegate : CountDownDelegate {
    int finished = 0, clicked = 0;
    void countDownFinished() override { ++finished; }
    void countDownClicked() override { ++clicked; }
};

// The face reads 3 right after the start, then drops by one each second. The finish callback fires
// on the fourth second, once, and running five more seconds neither repeats it nor changes the
// "0".
TEST_F(SeismometerViews, CountdownShowsThreeTwoOneZeroAndFinishesOnceAfterFourSeconds) {
    auto view = make<CountDownClockView>(Rect(0, 0, 200, 200));
    ClockDelegate d;
    view->setDelegate(&d);
    EXPECT_EQ(view->tag(), 2806);
    EXPECT_TRUE(view->isStopFace());
    view->startCountDown();
    EXPECT_FALSE(view->isStopFace());
    std::vector<std::string> shown{view->digitLabel()->text()};
    for (int i = 0; i < 3; ++i) {
        RunLoop::main().runFor(1.0);
        shown.push_back(view->digitLabel()->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_EQ(d.finished, 0);
    // Touches on a running countdown do nothing.
    view->touchesBegan({}, nullptr);
    EXPECT_EQ(d.clicked, 0);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(d.finished, 1);
    EXPECT_FALSE(view->isCounting());
    RunLoop::main().runFor(5.0);
    EXPECT_EQ(d.finished, 1);
    EXPECT_EQ(view->digitLabel()->text(), "0");
}

// Stopping at 1.5 s leaves the face at "2", and no finish follows. The second block resets the
// only pointer to a running clock, and afterwards the run loop holds no timer. The third view
// shows "Stop" when idle and reports a tap once. After its delegate is cleared, a tap reports
// nothing and a full countdown still ends.
TEST_F(SeismometerViews, StoppedCountdownNeverCallsBackAndTheStopFaceReportsTaps) {
    ClockDelegate d;
    {
        auto view = make<CountDownClockView>(Rect(0, 0, 200, 200));
        view->setDelegate(&d);
        view->startCountDown();
        RunLoop::main().runFor(1.5);
        view->stopTimer();
        RunLoop::main().runFor(5);
        EXPECT_EQ(d.finished, 0);
        EXPECT_EQ(view->digitLabel()->text(), "2");
    }
    {
        // A clock that goes away while counting takes its timer with it.
        auto view = make<CountDownClockView>(Rect(0, 0, 200, 200));
        view->setDelegate(&d);
        view->startCountDown();
        view.reset();
        RunLoop::main().runFor(5);
        EXPECT_EQ(d.finished, 0);
        EXPECT_EQ(RunLoop::main().timerCount(), 0u);
    }
    auto stop = make<CountDownClockView>(Rect(0, 0, 200, 200));
    stop->setDelegate(&d);
    EXPECT_EQ(stop->debugText(), "Stop");
    stop->touchesBegan({}, nullptr);
    EXPECT_EQ(d.clicked, 1);
    // Without a delegate the countdown still runs and ends silently.
    stop->setDelegate(nullptr);
    stop->touchesBegan({}, nullptr);
    stop->startCountDown();
    RunLoop::main().runFor(5);
    EXPECT_FALSE(stop->isCounting());
    EXPECT_EQ(d.clicked, 1);
}

// For a 200 by 200 view the ring is 132 points wide, that is 2 × 66, and (200 − 132) / 2 = 34 from
// each edge.
TEST_F(SeismometerViews, RingIsCentredTwoThirdsOfTheHalfWidth) {
    const Rect box = CountDownClockView::ringBox(Size(200, 200));
    EXPECT_EQ(box.x(), 34);
    EXPECT_EQ(box.y(), 34);
    EXPECT_EQ(box.width(), 132);
    EXPECT_EQ(box.height(), 132);
}

}  // namespace
