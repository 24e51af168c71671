// The stamps of a stopwatch or timer run checked against a wall clock that may have been set
// back: nothing after now, no start after the pause, the lap stamp within its run.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/foundation/Log.h"
#include "support/TestNames.h"
#include "time/Common/RunStamps.h"

namespace {

using Stamp = std::optional<double>;
constexpr double kNow = 1000;

struct StampCase {
    const char* name;
    bool paused;
    Stamp start, pause, lap;
    Stamp wantStart, wantPause, wantLap;
    bool moved;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class RunStampsTable : public ::testing::TestWithParam<StampCase> {};

TEST_P(RunStampsTable, NoSpanIsNegativeOrLongerThanTheRun) {
    const StampCase& c = GetParam();
    Log::setQuiet(true);
    Log::clear();
    Stamp start = c.start, pause = c.pause, lap = c.lap;
    EXPECT_EQ(RunStamps::settle("Stopwatch", kNow, c.paused, start, pause, &lap), c.moved);
    EXPECT_EQ(start, c.wantStart);
    EXPECT_EQ(pause, c.wantPause);
    EXPECT_EQ(lap, c.wantLap);
    // Every correction is logged by its owner; sound stamps log nothing.
    bool logged = false;
    for (const std::string& line : Log::lines()) logged = logged || line.rfind("Stopwatch: ", 0) == 0;
    EXPECT_EQ(logged, c.moved);
}

const Stamp none;

INSTANTIATE_TEST_SUITE_P(
    Cases, RunStampsTable,
    ::testing::Values(
        // Running.
        StampCase{"running in order", false, 900, none, 950, 900, none, 950, false},
        StampCase{"running started now", false, kNow, none, kNow, kNow, none, kNow, false},
        StampCase{"running start an hour ahead", false, kNow + 3600, none, kNow + 3600, kNow, none, kNow, true},
        StampCase{"running lap ahead only", false, 900, none, kNow + 5, 900, none, kNow, true},
        StampCase{"running lap before the start", false, 900, none, 800, 900, none, 900, true},
        // A running engine's old pause stamp is not looked at.
        StampCase{"running keeps an old pause", false, 900, kNow + 50, 950, 900, kNow + 50, 950, false},
        // Paused.
        StampCase{"paused in order", true, 800, 900, 850, 800, 900, 850, false},
        StampCase{"paused before its start", true, 900, 800, 900, 800, 800, 800, true},
        // A pause ahead of now takes its run back with it: the paused values stay.
        StampCase{"paused an hour ahead", true, kNow + 3590, kNow + 3600, kNow + 3595, kNow - 10, kNow, kNow - 5, true},
        StampCase{"paused ahead before its start", true, kNow + 200, kNow + 100, kNow + 200, kNow, kNow, kNow, true},
        StampCase{"paused lap after the pause", true, 800, 900, 950, 800, 900, 900, true},
        // No stamps at all: nothing to do.
        StampCase{"no stamps", false, none, none, none, none, none, none, false}),
    testsupport::nameFrom(&StampCase::name));

TEST(RunStampsSpan, IsNeverBelowZero) {
    EXPECT_EQ(RunStamps::span(10, 12.5), 2.5);
    EXPECT_EQ(RunStamps::span(12.5, 10), 0);
    EXPECT_EQ(RunStamps::span(10, 10), 0);
}

}  // namespace
