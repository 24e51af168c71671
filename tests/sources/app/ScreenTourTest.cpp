// A tour of every instrument and screen as a person makes it, on the 3.5-inch phone and on
// the tablet, with a frame after every step and at every pass of the clock between, as the
// window makes them. At each `check` and at the end, the frame composed from the damage of all
// those frames must be the screen drawn afresh, pixel for pixel: nothing earlier frames showed
// may stay where no view shows it.
//
// The tours are in tour/NAME.tour: lines the script driver runs, and three of the tour's own:
//   check                            the frame equals the screen drawn afresh
//   tap-in VIEW FX FY                a tap at that fraction of the view's bounds (a row of a list)
//   drag-view VIEW FX FY DX DY S     a drag from that fraction of the view by DX, DY points in S s
// VIEW names a view as tap-view does. Each instrument's tour ends back on the menu.
//
// An instrument that follows the device's turns is toured again in each of them: the device is
// turned once the instrument shows, and the tour's drags go the way they went on the screen as
// the instrument opened (turned half round, a drag up the face is one down the window).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/NumberFormat.h"
#include "platform/host/ScriptDriver.h"
#include "support/AfreshFrame.h"
#include "support/FramePump.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"

namespace {

struct Tour {
    const char* name;
    const char* file;  // tour/FILE.tour
    int tool;
    bool help = false;  // the help bubbles shown
};

const Tour kTours[] = {
    {"protractor", "protractor", kToolProtractor},
    {"ruler", "ruler", kToolRuler},
    {"spirit_level", "spirit_level", kToolSpiritLevel},
    {"surface_level", "surface_level", kToolSurfaceLevel},
    {"plumb_bob", "plumb_bob", kToolPlumbBob},
    {"seismometer", "seismometer", kToolSeismometer},
    {"stopwatch", "stopwatch", kToolStopWatch},
    {"timers", "timers", kToolTimers},
    {"metronome", "metronome", kToolMetronome},
    {"sound_level_meter", "sound_level_meter", kToolDecibel},
    {"teslameter", "teslameter", kToolTeslameter},
    {"compass", "compass", kToolCompass},
    {"altimeter", "altimeter", kToolAltimeter},
    {"barometer", "barometer", kToolBarometer},
    {"flashlight", "flashlight", kToolFlashlight},
    {"settings", "settings", kToolBarometer},
    {"settings_pages", "settings_pages", kToolBarometer},
    {"settings_more_pages", "settings_more_pages", kToolBarometer},
    // Bubbles come and go with what they point at.
    {"stopwatch_with_help", "stopwatch", kToolStopWatch, true},
    {"timers_with_help", "timers", kToolTimers, true},
    {"flashlight_with_help", "flashlight", kToolFlashlight, true},
    {"seismometer_with_help", "seismometer", kToolSeismometer, true},
};

// A tour as the instrument opens (orientation 0), and again in each other orientation it follows.
struct TurnedTour {
    Tour tour;
    int orientation = 0;
};

std::vector<TurnedTour> everyTurn() {
    std::vector<TurnedTour> out;
    for (const Tour& t : kTours) {
        out.push_back({t});
        const std::vector<int> turns = testsupport::orientationsOf(t.tool);
        for (size_t i = 1; i < turns.size(); ++i) out.push_back({t, turns[i]});
    }
    return out;
}

std::string nameOf(const TurnedTour& t) {
    return t.tour.name + std::string(t.orientation ? " " : "") + testsupport::orientationName(t.orientation);
}

void PrintTo(const TurnedTour& t, std::ostream* out) { *out << nameOf(t); }

const char* const kTourDevices[] = {"iphone", "ipad"};

using TourCase = std::tuple<const char*, TurnedTour>;

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The view a tour line names, and a point at a fraction of its bounds in window points.
bool pointIn(Window* w, const std::string& name, const std::string& fx, const std::string& fy, Point& out) {
    View* v = ScriptDriver::findView(w, name);
    if (!v) return false;
    const Rect b = v->bounds();
    out = v->convertPoint(Point(b.x() + b.width() * NumberFormat::parse(fx).value_or(0.5),
                                b.y() + b.height() * NumberFormat::parse(fy).value_or(0.5)),
                          nullptr);
    return true;
}

std::string num(double v) { return NumberFormat::decimal(v, 1); }

// Where a view's axes lie on the window: its point (0, 0) and its steps of a point along each.
struct Axes {
    Point origin, x, y;
    explicit Axes(const View& v)
        : origin(v.convertPoint(Point(0, 0), nullptr)), x(v.convertPoint(Point(1, 0), nullptr) - origin),
          y(v.convertPoint(Point(0, 1), nullptr) - origin) {}
};

// A step on the window made on a view whose axes lay as `was`, made again on it as they lie `now`.
Point sameStep(const Axes& was, const Axes& now, double dx, double dy) {
    const double det = was.x.x * was.y.y - was.x.y * was.y.x;
    const double u = (dx * was.y.y - dy * was.y.x) / det, v = (dy * was.x.x - dx * was.x.y) / det;
    return Point(u * now.x.x + v * now.y.x, u * now.x.y + v * now.y.y);
}

class ScreenTour : public ::testing::TestWithParam<TourCase> {
protected:
    // Runs a line; a failure shows the screen's views.
    bool run(const std::string& line) {
        std::string out;
        if (tool.session && tool.session->run(line, &out)) return true;
        std::string shown;
        if (tool.session)
            for (const std::string& l : ScriptDriver::dumpLines(tool.session->window())) shown += l + "\n";
        ADD_FAILURE() << line << ": " << out << "\non the screen:\n" << shown;
        return false;
    }
    testsupport::ToolOnDevice tool;
};

TEST_P(ScreenTour, EveryFrameShowsWhatADrawingAfreshShows) {
    const auto& [device, turned] = GetParam();
    const Tour& tour = turned.tour;
    const std::string file = testsupport::sourceDir() + "/tests/sources/app/tour/" + tour.file + ".tour";
    const std::string text = testsupport::readFile(file);
    ASSERT_FALSE(text.empty()) << file;
    ASSERT_TRUE(tool.open(tour.tool, device, tour.help ? "<key>kGeneralShowHelp</key><true/>" : ""));
    Window* w = tool.session->window();
    ASSERT_NE(w, nullptr);
    FramePump pump(w);
    const std::string keep = std::string(TALLYRIG_BINARY_DIR) + "/tour-" + device + "-" + testsupport::testName(nameOf(turned));

    // The instrument as it opened: the tour's drags are written for its face lying so.
    const Axes opened(*tool.view());
    if (turned.orientation) {
        ASSERT_TRUE(tool.turn(turned.orientation));
        EXPECT_EQ(testsupport::differenceFromAfresh(*w, keep + "-turned"), "");
    }
    const Axes now(*tool.view());

    std::istringstream lines(text + "\ncheck\n");
    int number = 0, checks = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::vector<std::string> ws = words(line);
        if (ws.empty() || ws[0][0] == '#') continue;
        SCOPED_TRACE(tour.file + std::string(".tour:") + std::to_string(number) + ": " + line);
        if (ws[0] == "check") {
            ++checks;
            EXPECT_EQ(testsupport::differenceFromAfresh(*w, keep + "-" + std::to_string(number)), "");
        } else if (ws[0] == "tap-in" && ws.size() == 4) {
            Point p;
            ASSERT_TRUE(pointIn(w, ws[1], ws[2], ws[3], p)) << "no visible view matches " << ws[1];
            ASSERT_TRUE(run("tap " + num(p.x) + " " + num(p.y)));
        } else if (ws[0] == "drag-view" && ws.size() == 7) {
            Point p;
            ASSERT_TRUE(pointIn(w, ws[1], ws[2], ws[3], p)) << "no visible view matches " << ws[1];
            const Point d = sameStep(opened, now, NumberFormat::parse(ws[4]).value_or(0), NumberFormat::parse(ws[5]).value_or(0));
            ASSERT_TRUE(run("drag " + num(p.x) + " " + num(p.y) + " " + num(p.x + d.x) + " " + num(p.y + d.y) + " " + ws[6]));
        } else {
            ASSERT_TRUE(run(line));
        }
        // The frame the window would show after the step.
        w->render();
    }
    EXPECT_GE(checks, 2);
}

INSTANTIATE_TEST_SUITE_P(Tours, ScreenTour, ::testing::Combine(::testing::ValuesIn(kTourDevices), ::testing::ValuesIn(everyTurn())),
                         [](const ::testing::TestParamInfo<TourCase>& info) {
                             return testsupport::testName(std::string(std::get<0>(info.param)) + " " +
                                                          nameOf(std::get<1>(info.param)));
                         });

}  // namespace
