// The help overlays of the four tilt instruments on both phones, in the launched program:
// every bubble inside the screen, off the LED screens and off the other bubbles, its arrow
// still on its control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/Globals.h"
#include "Common/HoleScreenView.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "tilt/PlumbBob/PlumbBobView.h"
#include "tilt/Seismometer/SeismometerView.h"
#include "tilt/SpiritLevel/SpiritLevelView.h"
#include "tilt/SurfaceLevel/SurfaceLevelView.h"
#include "support/HelpBubbleChecks.h"

namespace {

// Launches the full app headless on a simulated phone for each pair of device and tilt tool, turns
// help on, and inspects the tooltips the tool view built. The view tree is walked once to collect
// tooltips and LED screens in window coordinates. Each tooltip is matched by its tag to the help
// tip the view asked for. arrowOf rebuilds a bubble's arrow strip so it can be tested for overlap
// like the box. Each case gets its own temporary home, and TearDown resets the session, the
// simulator and the globals so cases do not leak into each other.
struct HelpCase {
    const char* device;
    int tool;
};

// gtest calls this to print a case in failure messages instead of its raw bytes.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.device << " tool " << c.tool; }

// Formats a rect as (x, y, width, height) for failure messages.
std::string text(const Rect& r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

// The drawn-out arrow of a bubble, in its own coordinates: from the tip to the box.
Rect arrowOf(const TooltipView& t) {
    const Rect box = t.boxRect(), b = t.bounds();
    const double A = t.getArrowCapSize();
    // The anchor is held in the superview's coordinates, so it is converted into the bubble's own.
    const Point tip = t.convertPointFrom(t.getAnchorPosition(), t.superview());
    // Types 2 and 4 put the arrow above or below the box, running vertically from the bubble's
    // edge; 1 and 3 put it left or right. The strip is A wide, centred on the tip, and reaches the
    // body inset into the box. Any other type gives an empty rect.
    switch (t.getAnchorType()) {
    case 2: return Rect(tip.x - A / 2, 0, A, box.minY() + t.getBodyInset());
    case 4: return Rect(tip.x - A / 2, box.maxY() - t.getBodyInset(), A, b.height() - box.maxY() + t.getBodyInset());
    case 1: return Rect(0, tip.y - A / 2, box.minX() + t.getBodyInset(), A);
    case 3: return Rect(box.maxX() - t.getBodyInset(), tip.y - A / 2, b.width() - box.maxX() + t.getBodyInset(), A);
    default: return Rect();
    }
}

class HelpBubbles : public ::testing::TestWithParam<HelpCase> {
protected:
    // Logging is silenced and Paths points at the temporary home before launch, so the launched
    // app reads and writes only there.
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        HostConfig config;
        config.headless = true;
        config.device = GetParam().device;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    void TearDown() override {
        // The session goes first, then the shared simulator and the globals, so the next case
        // launches from a clean state.
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    // Looked up and cast on each call; null if the delegate is not a TallyrigAppDelegate.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_P(HelpBubbles, StayInsideTheScreenOffTheReadoutsAndOffEachOther) {
    gSettings.set(kGeneralShowHelp, Value(true));
    const int tool = GetParam().tool;
    app()->precreateTool(Value(tool));
    RunLoop::main().runPending();
    // The menu view is removed so only the tool view is inspected; the 1.5 seconds of run loop let
    // pending work and timers run first.
    if (auto menu = app()->menuView()) menu->removeFromSuperview();
    app()->resume();
    RunLoop::main().runFor(1.5);
    auto* v = dynamic_cast<BaseView*>(app()->toolView(tool));
    ASSERT_NE(v, nullptr);
    // Confirms the tool id produced the matching view class.
    const bool built = tool == kToolSpiritLevel   ? dynamic_cast<SpiritLevelView*>(v) != nullptr
                       : tool == kToolSurfaceLevel ? dynamic_cast<SurfaceLevelView*>(v) != nullptr
                       : tool == kToolPlumbBob     ? dynamic_cast<PlumbBobView*>(v) != nullptr
                                                   : dynamic_cast<SeismometerView*>(v) != nullptr;
    ASSERT_TRUE(built) << v->className();
    Window* window = app()->getMainWindow();
    const Rect screen = window->bounds();

    std::vector<TooltipView*> tips;
    std::vector<Rect> leds;
    // Depth-first walk from the tool view; a null target converts LED screen bounds to window
    // coordinates.
    std::vector<View*> stack{v};
    while (!stack.empty()) {
        View* w = stack.back();
        stack.pop_back();
        if (auto* t = dynamic_cast<TooltipView*>(w)) tips.push_back(t);
        if (dynamic_cast<LedScreenView*>(w)) leds.push_back(w->convertRect(w->bounds(), nullptr));
        for (const ViewPtr& s : w->subviews()) stack.push_back(s.get());
    }
    const std::vector<BaseView::HelpTip> asked = v->helpTips();
    // Every asked tip must have exactly one bubble, with at least three in all, and only the
    // seismometer has no LED screens.
    ASSERT_EQ(tips.size(), asked.size());
    ASSERT_GE(tips.size(), 3u);
    EXPECT_EQ(leds.empty(), tool == kToolSeismometer);

    for (TooltipView* t : tips) {
        SCOPED_TRACE("tooltip " + std::to_string(t->tag()) + " \"" + t->debugText() + "\"");
        // Tags run from kHelpTooltipFirstTag in the order of helpTips, so the tag minus that base
        // indexes the asked tip; at() throws on a stray tag.
        const BaseView::HelpTip& tip = asked.at(static_cast<size_t>(t->tag() - kHelpTooltipFirstTag));
        // Its arrow on the side asked for, its point on the middle half of that side of the control.
        EXPECT_EQ(t->getAnchorType(), tip.anchorType);
        // For arrows on the top or bottom (2, 4) y is fixed and the point slides along x. The
        // fixed coordinate must equal the asked one, and the shown point must fall within
        // helpTipRun's range, with 1e-6 slack.
        const bool alongX = tip.anchorType == 2 || tip.anchorType == 4;
        EXPECT_NEAR(alongX ? t->getAnchorPosition().y : t->getAnchorPosition().x, alongX ? tip.position.y : tip.position.x, 1e-6);
        const Point shown = t->superview()->convertPoint(t->getAnchorPosition(), nullptr);
        const auto [run0, run1] = testsupport::helpTipRun(v, tip, tip.anchorType);
        EXPECT_GE(alongX ? shown.x : shown.y, run0 - 1e-6);
        EXPECT_LE(alongX ? shown.x : shown.y, run1 + 1e-6);
        const Rect frame = t->convertRect(t->bounds(), nullptr);
        const Rect box = t->convertRect(t->boxRect(), nullptr);
        const Rect arrow = t->convertRect(arrowOf(*t), nullptr);
        // Shrinking the frame by 0.01 on each side lets a frame that touches the screen edge still
        // count as inside.
        EXPECT_TRUE(screen.contains(frame.insetBy(0.01, 0.01))) << text(frame);
        for (const Rect& led : leds) {
            EXPECT_FALSE(box.intersects(led)) << text(box) << " over the LED screen " << text(led);
            EXPECT_FALSE(arrow.intersects(led)) << text(arrow) << " over the LED screen " << text(led);
        }
        for (TooltipView* other : tips) {
            if (other == t) continue;
            // Neither this bubble's body nor its arrow may cross any other bubble's body.
            const Rect body = t->convertRect(t->bodyRect(), nullptr);
            EXPECT_FALSE(body.intersects(other->convertRect(other->bodyRect(), nullptr))) << "over " << other->tag();
            EXPECT_FALSE(arrow.intersects(other->convertRect(other->bodyRect(), nullptr))) << "arrow over " << other->tag();
        }
        // A longer arrow is drawn all the way from its point to the box.
        if (t->arrowLength() > 0) {
            double reach = 0;
            for (const UIBorderView::Piece& p : t->pieces())
                if (p.dest.intersects(arrowOf(*t)))
                    reach = std::max(reach, (t->getAnchorType() == 2 || t->getAnchorType() == 4) ? p.dest.height() : p.dest.width());
            EXPECT_GE(reach, t->arrowLength());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Phones, HelpBubbles,
    ::testing::Values(HelpCase{"iphone6", kToolSpiritLevel}, HelpCase{"iphone", kToolSpiritLevel},
                      HelpCase{"iphone6", kToolSurfaceLevel}, HelpCase{"iphone", kToolSurfaceLevel},
                      HelpCase{"iphone6", kToolPlumbBob}, HelpCase{"iphone", kToolPlumbBob},
                      HelpCase{"iphone6", kToolSeismometer}, HelpCase{"iphone", kToolSeismometer}),
    [](const ::testing::TestParamInfo<HelpCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character of the tool's name becomes an underscore.
        std::string name = std::string(info.param.device) + "_" + toolTable()[info.param.tool].name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
