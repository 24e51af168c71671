// Frames of the built instruments in the launched program, headless on the manual clock: at rest
// nothing is composed; a moving bubble composes only where it was and where it is.
#include <gtest/gtest.h>

#include <QRect>
#include <cmath>
#include <functional>
#include <string>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewPrivate.h"
#include "platform/ui/Window.h"
#include "support/FramePump.h"
#include "support/TestSupport.h"
#include "tilt/LevelFace/LevelFaceView.h"
#include "tilt/PlumbBob/PlumbBobView.h"
#include "tilt/SpiritLevel/SpiritLevelView.h"
#include "touch/Protractor/ProtractorView.h"
#include "touch/Ruler/RulerView.h"

namespace {

struct RestCase {
    const char* name;
    int tool;
    Vector3 from, to;  // gravity at the start, then held still
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

class InstrumentFrames : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        wait(3);  // the menu has opened
    }
    void TearDown() override {
        pump.reset();
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { RunLoop::main().runFor(s); }

    // As the menu does: the new instrument waits paused until the menu has closed.
    View* open(int index) {
        gSettings.set(kSettingSpiritLevelLastOrientation, Value(3L));
        gSettings.set(kSettingSurfaceLevelLastOrientation, Value(3L));
        app()->precreateTool(Value(index));
        RunLoop::main().runPending();
        if (auto menu = app()->menuView()) menu->removeFromSuperview();
        app()->resume();
        wait(1);
        pump = std::make_unique<FramePump>(app()->getMainWindow());
        return app()->toolView(index);
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::unique_ptr<FramePump> pump;
};

class InstrumentsAtRest : public InstrumentFrames, public ::testing::WithParamInterface<RestCase> {};

// The sensor keeps sampling at 20 Hz with the same value: once the first moves have ended,
// no frame is composed and no animation ticks.
TEST_P(InstrumentsAtRest, ComposeNothingOnceSettled) {
    const RestCase& c = GetParam();
    Simulator::shared().setGravity(c.from.x, c.from.y, c.from.z);
    ASSERT_NE(open(c.tool), nullptr);
    Window* w = app()->getMainWindow();
    Simulator::shared().setGravity(c.to.x, c.to.y, c.to.z);
    wait(8);  // the move, then the filters and the animations settle
    EXPECT_GT(w->frameStats().composed, 1u);
    const auto settled = w->frameStats();
    pump->clearDamage();
    wait(10);  // 200 samples of the same value
    EXPECT_FALSE(View::anyAnimationRunning());
    EXPECT_EQ(w->frameStats().composed, settled.composed);
    EXPECT_TRUE(pump->damage().empty());
}

// What the instrument's filter holds now, and how often its readout labels have drawn.
std::vector<double> filterState(View* v) {
    if (auto* level = dynamic_cast<LevelFaceView*>(v)) {
        const LevelSensor& s = level->sensor();
        return {s.accelerationX, s.accelerationY, s.accelerationZ};
    }
    if (auto* bob = dynamic_cast<PlumbBobView*>(v)) {
        const AccelerationSample& s = bob->lastSample();
        return {s.x, s.y, s.z};
    }
    return {};
}
unsigned long labelDraws(View* v) {
    std::vector<std::shared_ptr<Label>> labels;
    if (auto* level = dynamic_cast<LevelFaceView*>(v)) labels = level->labels();
    if (auto* bob = dynamic_cast<PlumbBobView*>(v)) labels = bob->labels();
    unsigned long n = 0;
    for (const auto& l : labels) n += l->priv().drawCount;
    return n;
}

// Held still after a tilt, the low-pass filter creeps on towards the new value for seconds in
// ever smaller steps. Once a step no longer shows (the marks within half a device pixel, the
// readout's text the same), a sample changes nothing: no render is asked for, no frame is
// composed, no label draws again.
TEST_P(InstrumentsAtRest, ASampleThatShowsTheSameChangesNothing) {
    const RestCase& c = GetParam();
    Simulator::shared().setGravity(c.from.x, c.from.y, c.from.z);
    View* v = open(c.tool);
    ASSERT_NE(v, nullptr);
    Window* w = app()->getMainWindow();
    Simulator::shared().setGravity(c.to.x, c.to.y, c.to.z);
    wait(4);
    const auto stats = w->frameStats();
    const unsigned long draws = labelDraws(v);
    EXPECT_GT(draws, 0u);
    const std::vector<double> filtered = filterState(v);
    wait(2);  // 40 samples of the same value
    EXPECT_NE(filterState(v), filtered) << "the filter has settled: the samples no longer differ";
    EXPECT_EQ(w->frameStats().requested, stats.requested);
    EXPECT_EQ(w->frameStats().composed, stats.composed);
    EXPECT_EQ(labelDraws(v), draws);
}

INSTANTIATE_TEST_SUITE_P(
    Tilt, InstrumentsAtRest,
    ::testing::Values(RestCase{"SpiritLevel", kToolSpiritLevel, {0, 0.01, -1}, {0, 0.03, -0.9995}},
                      RestCase{"SurfaceLevel", kToolSurfaceLevel, {0.01, 0.01, -1}, {0.03, 0.02, -0.9993}},
                      RestCase{"PlumbBob", kToolPlumbBob, {0.01, -1, 0.01}, {0.05, -0.998, 0.03}}),
    [](const ::testing::TestParamInfo<RestCase>& i) { return std::string(i.param.name); });

// Frame pixels (scale 2) of a view's frame in the window, grown by the compositor's margin.
QRect pixelsOf(const View* v) {
    Rect r = v->convertRect(v->bounds(), nullptr);
    return QRect(QPoint(int(std::floor(r.x() * 2)) - 3, int(std::floor(r.y() * 2)) - 3),
                 QPoint(int(std::ceil(r.maxX() * 2)) + 3, int(std::ceil(r.maxY() * 2)) + 3));
}

TEST_F(InstrumentFrames, AMovingBubbleComposesOnlyWhereItWasAndWhereItIs) {
    Simulator::shared().setGravity(0, 0.01, -1);
    auto* level = dynamic_cast<SpiritLevelView*>(open(kToolSpiritLevel));
    ASSERT_NE(level, nullptr);
    gSettings.set(kSettingSpiritLevelFilteringFactor, Value(1.0f));
    wait(3);
    View* bubble = level->bubbleView();
    const QRect before = pixelsOf(bubble);
    // The readout shows the new angle too: its screen is allowed.
    View* led = level->labels().at(0)->superview();
    const QRect readout = pixelsOf(led);
    pump->clearDamage();
    const auto composed = app()->getMainWindow()->frameStats().composed;
    Simulator::shared().setGravity(0, 0.05, -0.9987);  // about 3 degrees
    wait(2);
    const QRect after = pixelsOf(bubble);
    ASSERT_NE(before, after);
    EXPECT_GT(app()->getMainWindow()->frameStats().composed, composed);
    // Between the two places along the tube, and the readout.
    const QRect path = before.united(after);
    ASSERT_FALSE(pump->damage().empty());
    long long area = 0;
    for (const Rect& r : pump->damage()) {
        QRect d(int(r.x()), int(r.y()), int(r.width()), int(r.height()));
        EXPECT_TRUE(path.contains(d) || readout.contains(d))
            << d.x() << "," << d.y() << " " << d.width() << "x" << d.height();
        area += (long long)d.width() * d.height();
    }
    EXPECT_FALSE(pump->damage().front() == Rect(0, 0, 750, 1334));
}

// A steady drag on a screen turned a quarter into landscape: every drawing that does not change
// is turned once, when it first shows again unchanged, and never again while the drag goes on,
// however many drawings the screen shows.
struct DragCase {
    const char* name;
    int tool;
    // One step of the drag at time t (seconds since it began) on the open instrument.
    std::function<void(InstrumentFrames&, View*, double)> step;
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class SteadyDrags : public InstrumentFrames, public ::testing::WithParamInterface<DragCase> {
public:
    void touch(TouchPhase phase, Point p) {
        app()->getMainWindow()->sendTouch(phase, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    using InstrumentFrames::open;
    using InstrumentFrames::wait;
};

TEST_P(SteadyDrags, MakeNoTurnedCopyOnceUnderWay) {
    const DragCase& c = GetParam();
    Simulator::shared().setGravity(0, 0.01, -1);
    View* tool = open(c.tool);
    ASSERT_NE(tool, nullptr);
    Window* w = app()->getMainWindow();
    auto run = [&](double from, double to) {
        for (double t = from; t < to; t += 0.05) {
            c.step(*this, tool, t);
            wait(0.05);
        }
    };
    run(0, 1.5);  // the first frames turn what shows
    const auto underWay = w->frameStats();
    EXPECT_GT(underWay.turnedCopies, 5u) << "the screen is turned: its still drawings are blitted from turned copies";
    run(1.5, 6);
    const auto after = w->frameStats();
    EXPECT_GT(after.composed, underWay.composed + 40);
    EXPECT_EQ(after.turnedRebuilds, 0u);
    // Only drawings new since (a readout's changed text) are turned.
    EXPECT_LT(after.turnedCopies - underWay.turnedCopies, (after.composed - underWay.composed) / 2);
}

// The finger goes round the pivot and back, 150 points out.
void turnProtractor(InstrumentFrames& f, View* tool, double t) {
    auto& self = static_cast<SteadyDrags&>(f);
    auto* p = static_cast<ProtractorView*>(tool);
    const Size s = p->layoutView()->bounds().size;
    const double a = 0.5 + 1.0 * std::fabs(std::fmod(t, 2.0) - 1.0);
    const Point at = p->layoutView()->convertPoint(Point(s.width / 2 - 150 * std::cos(a), s.height - 150 * std::sin(a)), nullptr);
    self.touch(t == 0 ? TouchPhase::Began : TouchPhase::Moved, at);
}

// The hand goes along the strip and back.
void slideRulerHand(InstrumentFrames& f, View* tool, double t) {
    auto& self = static_cast<SteadyDrags&>(f);
    auto* r = static_cast<RulerView*>(tool);
    const double x = 80 + 300 * std::fabs(std::fmod(t, 2.0) - 1.0);
    if (t == 0) {
        const View* hand = r->handView();
        self.touch(TouchPhase::Began, hand->convertPoint(Point(hand->bounds().midX(), hand->bounds().midY()), nullptr));
    }
    self.touch(TouchPhase::Moved, r->layoutView()->convertPoint(Point(x, r->currentPoint().y), nullptr));
}

// The device tilts to and fro, a new sample every 20th of a second.
void tilt(InstrumentFrames&, View*, double t) {
    const double a = 0.08 * std::sin(t * 2);
    Simulator::shared().setGravity(std::sin(a) * 0.5, std::sin(a), -std::cos(a));
}

// The strip dragged without a pause, both ways and past its start where nothing lies before page
// 0: the pages only move, so their pixels are moved in the frame; what is composed again is the
// band the move uncovers (and the background past the start), a small part of the strip.
TEST_F(SteadyDrags, TheRulerStripDraggedMovesItsPixelsInsteadOfComposingThem) {
    Simulator::shared().setGravity(0, 0.01, -1);
    auto* r = static_cast<RulerView*>(open(kToolRuler));
    ASSERT_NE(r, nullptr);
    Window* w = app()->getMainWindow();
    ScrollView* strip = r->scrollView();
    const Rect s = strip->convertRect(strip->bounds(), nullptr);
    const unsigned long long stripPixels = (unsigned long long)(s.width() * 2) * (unsigned long long)(s.height() * 2);
    // Across the strip, clear of the hand; the finger goes along it 10 points a move.
    const double y = r->currentPoint().y + 40;
    auto finger = [&](double x) { return r->layoutView()->convertPoint(Point(x, y), nullptr); };
    for (double from : {500.0, 150.0}) {  // into page 1, then back past the start of page 0
        SCOPED_TRACE(from);
        touch(TouchPhase::Began, finger(from));
        wait(0.05);
        touch(TouchPhase::Moved, finger(from + (from > 300 ? -20 : 20)));  // under way
        wait(0.05);
        const auto before = w->frameStats();
        for (int i = 1; i <= 20; ++i) {
            touch(TouchPhase::Moved, finger(from + (from > 300 ? -20 - 10 * i : 20 + 10 * i)));
            wait(0.02);
        }
        const auto after = w->frameStats();
        const auto frames = after.composed - before.composed;
        EXPECT_GE(frames, 20u);
        EXPECT_GT(after.movedPixels - before.movedPixels, frames * stripPixels / 2);
        EXPECT_LT(after.pixels - before.pixels, frames * stripPixels / 4);
        EXPECT_EQ(after.turnedRebuilds, 0u);
        touch(TouchPhase::Ended, finger(from + (from > 300 ? -220 : 220)));
        wait(2);
    }
    EXPECT_EQ(r->currentPage(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Turned, SteadyDrags,
    ::testing::Values(DragCase{"Protractor", kToolProtractor, turnProtractor},
                      DragCase{"RulerHand", kToolRuler, slideRulerHand},
                      DragCase{"SpiritLevel", kToolSpiritLevel, tilt},
                      DragCase{"SurfaceLevel", kToolSurfaceLevel, tilt}),
    [](const ::testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

}  // namespace
