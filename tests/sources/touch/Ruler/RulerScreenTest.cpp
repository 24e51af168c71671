// The ruler in the launched program, headless on the manual clock in a temporary home: the hand
// dragged, the strip scrolled, lengths typed on the keypad, the buttons, and what the settings
// keep across a reopening.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

#include "Common/Globals.h"
#include "Common/UIBorderView.h"
#include "Common/UIDeviceHardware.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Device.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/Advertising.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "tests/platform/foundation/CommaLocale.h"
#include "touch/Ruler/RulerImageView.h"
#include "touch/Ruler/RulerView.h"

namespace {

class Ruler : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        start();
    }
    void TearDown() override {
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    void start() {
        HostConfig config;
        config.device = device;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        config.screenDpi = screenDpi;
        config.zoom = zoom;
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    void restart() {
        session.reset();
        resetGlobals();
        start();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { RunLoop::main().runFor(s); }
    RulerView* open() {
        app()->precreateTool(Value(int(kToolRuler)));
        RunLoop::main().runPending();
        if (auto menu = app()->menuView()) menu->removeFromSuperview();
        app()->resume();
        wait(1);
        auto* v = dynamic_cast<RulerView*>(app()->toolView(kToolRuler));
        EXPECT_NE(v, nullptr);
        return v;
    }
    RulerView* reopen() {
        app()->precreateTool(Value(int(kToolCompass)));
        wait(1);
        return open();
    }
    Window* window() { return app()->getMainWindow(); }
    // A layout point of the ruler in window points.
    Point at(RulerView* r, double x, double y) { return r->layoutView()->convertPoint(Point(x, y), nullptr); }
    static Point centre(View* v) { return v->convertPoint(Point(v->bounds().midX(), v->bounds().midY()), nullptr); }
    void touch(TouchPhase phase, Point p) {
        window()->sendTouch(phase, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    void tap(Point p) {
        touch(TouchPhase::Began, p);
        wait(0.05);
        touch(TouchPhase::Ended, p);
    }
    void tap(View* v) { tap(centre(v)); }
    // Drags from one window point to another in steps.
    // The finger rests before it lifts unless it flicks.
    void drag(Point from, Point to, int steps = 10, double seconds = 0.5, bool flick = false) {
        touch(TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            wait(seconds / steps);
            touch(TouchPhase::Moved, Point(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
        }
        if (!flick) wait(0.3);
        touch(TouchPhase::Ended, to);
        wait(1);
    }
    // Drags the hand to a layout x.
    void dragHand(RulerView* r, double x) {
        const Point from = centre(r->handView());
        drag(from, at(r, x, r->currentPoint().y));
    }
    void keys(RulerView* r, std::initializer_list<const char*> titles) {
        for (const char* k : titles) r->numpad(r->numpadView(), k[0] == 'C' || k[0] == 'D' ? LocalizedString(k) : k);
        wait(1);
    }
    std::string value(RulerView* r, int k) { return r->valueLabel(k)->text(); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::string device = "iphone6";
    double screenDpi = 0, zoom = 1;
};

TEST_F(Ruler, DraggedHandPagesAndATypedLengthReadOnTheDefaultPhone) {
    RulerView* r = open();
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(gRulerPointsPerInch, 163);
    // The strip: the layout's height less a band of button height and two margins above and below.
    const int band = static_cast<int>(r->infoButton()->bounds().height()) + 2 * dimenInt("GENERAL_BUTTON_VMARGIN");
    EXPECT_EQ(gRulerLedBandHeight, band);
    EXPECT_EQ(gRulerBandHeight, 375 - 2 * band);
    dragHand(r, 70);
    EXPECT_NEAR(r->currentPoint().x, 70, 1e-6);
    EXPECT_EQ(value(r, 0), "1.09");
    EXPECT_EQ(value(r, 1), "0.43");
    EXPECT_EQ(r->unitLabel(0)->text(), "cm");
    EXPECT_EQ(r->unitLabel(1)->text(), "in");

    // The strip runs along the portrait window's vertical: a flick up it shows the next page.
    const Point mid = centre(r->scrollView());
    drag(Point(mid.x + 60, mid.y + 150), Point(mid.x + 60, mid.y - 150), 10, 0.1, true);
    EXPECT_EQ(r->currentPage(), 1);
    EXPECT_EQ(value(r, 0), "11.48");
    EXPECT_EQ(value(r, 1), "4.52");
    EXPECT_EQ(gSettings[kRulerCurrentPage].intValue(), 1);
    // Across the strip nothing moves.
    drag(Point(mid.x - 100, mid.y + 100), Point(mid.x + 100, mid.y + 100), 10, 0.1, true);
    EXPECT_EQ(r->currentPage(), 1);

    // Type 10 in the inch readout.
    tap(r->valueLabel(1));
    wait(0.5);
    ASSERT_TRUE(r->numpadView());
    EXPECT_TRUE(r->isEditing());
    EXPECT_FALSE(r->editPrimary());
    keys(r, {"1", "0", "Done"});
    EXPECT_EQ(r->currentPage(), 2);
    EXPECT_EQ(value(r, 0), "25.40");
    EXPECT_EQ(value(r, 1), "10.00");
    EXPECT_NEAR(r->handView()->center().x, 1630 - 2 * 667, 1e-3);
    EXPECT_EQ(r->numpadView(), nullptr);  // slid out and gone
}

TEST_F(Ruler, EveryWheelNotchTurnsAPageThoughAPageIsTurning) {
    RulerView* r = open();
    ASSERT_TRUE(r);
    const Point mid = centre(r->scrollView());
    // Toward the user, as a finger up the strip: three notches a tenth of a second apart.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(window()->sendScroll(mid, Point(0, Window::kWheelNotchPoints)));
        wait(0.1);
    }
    wait(1);
    EXPECT_EQ(r->currentPage(), 3);
    EXPECT_EQ(r->scrollView()->contentOffset().x, 3 * r->scrollView()->bounds().width());
    EXPECT_EQ(gSettings[kRulerCurrentPage].intValue(), 3);
    // Two notches at once away from the user, then three more at once, which the first page
    // holds back: at the start, no further.
    window()->sendScroll(mid, Point(0, -2 * Window::kWheelNotchPoints));
    wait(1);
    EXPECT_EQ(r->currentPage(), 1);
    window()->sendScroll(mid, Point(0, -3 * Window::kWheelNotchPoints));
    wait(1);
    EXPECT_EQ(r->currentPage(), 0);
    EXPECT_EQ(r->scrollView()->contentOffset().x, 0);
}

TEST_F(Ruler, ComesBackAsItWasLeft) {
    RulerView* r = open();
    dragHand(r, 120);
    tap(r->handView());  // hides the guide line
    EXPECT_TRUE(r->lineView()->isHidden());
    tap(r->functionButton(1));  // flip
    tap(r->lockButton());
    r->scrollView()->setContentOffset(Point(4 * 667, 0));
    EXPECT_EQ(r->currentPage(), 4);
    const std::string cm = value(r, 0);
    const double x = r->currentPoint().x;

    r = reopen();
    EXPECT_EQ(r->currentPage(), 4);
    EXPECT_NEAR(r->currentPoint().x, x, 1e-3);
    EXPECT_TRUE(r->lineView()->isHidden());
    EXPECT_TRUE(gSettings[kSettingRulerHFlipped].boolValue());
    EXPECT_EQ(r->lockButton()->tag(), 1);
    EXPECT_FALSE(r->scrollView()->isScrollEnabled());
    EXPECT_EQ(value(r, 0), cm);
    EXPECT_NEAR(std::fabs(r->scrollView()->transform().a + 1), 0, 1e-9);  // turned a half
}

TEST_F(Ruler, ALockedDragIsNeverATap) {
    RulerView* r = open();
    tap(r->lockButton());
    const double x = r->currentPoint().x;
    dragHand(r, 70);
    EXPECT_EQ(r->currentPoint().x, x);
    EXPECT_FALSE(r->lineView()->isHidden());  // lifting on the hand did not toggle the line
    // A drag that ends over a readout value opens no keypad.
    drag(centre(r->handView()), centre(r->valueLabel(0)));
    EXPECT_EQ(r->numpadView(), nullptr);
}

TEST_F(Ruler, SnappingMovesTheHandOnlyOnBoundariesAndAFlipKeepsItsLength) {
    gSettings.set(kSettingRulerSnapEnable, Value(true));
    gSettings.set(kSettingRulerUnitToSnap, Value(0));
    gSettings.set(kSettingRulerCentimeterSnap, Value(2));
    gSettings.set(kRulerCurrentX, Value(30.0f));
    RulerView* r = open();
    dragHand(r, 70);
    EXPECT_EQ(value(r, 0), "1.00");
    // From the 1 cm hand to 1.40 cm: no boundary, the hand and its readout stay.
    dragHand(r, 90);
    EXPECT_EQ(value(r, 0), "1.00");
    tap(r->functionButton(1));
    EXPECT_EQ(value(r, 0), "1.00");
    r->scrollView()->setContentOffset(Point(667, 0));
    EXPECT_EQ(value(r, 0), "11.39");  // 1 cm on page 1: still the hand's place, not the finger's
}

TEST_F(Ruler, ButtonsSwapFlipAndReset) {
    RulerView* r = open();
    dragHand(r, 70);
    tap(r->functionButton(0));
    EXPECT_EQ(gSettings[kSettingRulerPrimaryUnit].intValue(), 1);
    EXPECT_EQ(value(r, 0), "0.43");
    EXPECT_EQ(r->unitLabel(0)->text(), "in");
    tap(r->functionButton(1));
    EXPECT_NEAR(r->currentPoint().x, 667 - 70, 1e-6);
    EXPECT_EQ(value(r, 0), "0.43");  // a flip keeps the length
    tap(r->functionButton(1));
    EXPECT_NEAR(r->currentPoint().x, 70, 1e-6);
    r->scrollView()->setContentOffset(Point(3 * 667, 0));
    EXPECT_EQ(r->currentPage(), 3);
    tap(r->functionButton(2));
    EXPECT_EQ(r->currentPage(), 0);
    EXPECT_EQ(r->scrollView()->contentOffset().x, 0);
    EXPECT_EQ(value(r, 0), "0.43");
    EXPECT_NEAR(r->currentPoint().x, 70, 1e-6);
}

TEST_F(Ruler, TappingAUnitStepsThroughTheFour) {
    RulerView* r = open();
    const char* seen[4] = {"in", "px", "pc", "cm"};
    for (const char* u : seen) {
        tap(r->unitLabel(0));
        EXPECT_EQ(r->unitLabel(0)->text(), u);
        EXPECT_EQ(r->unitLabel(1)->text(), "in");
    }
}

TEST_F(Ruler, KeypadEntryRules) {
    RulerView* r = open();
    // 6.34 cm on the readout: the first key replaces it.
    gSettings.set(kRulerCurrentX, Value(r->geometry().CENTIMETER_TO_PIXEL(6.343f)));
    r->relayoutSubviews();
    r->setTextLabels();
    ASSERT_EQ(value(r, 0), "6.34");
    tap(r->valueLabel(0));
    wait(0.5);
    EXPECT_EQ(r->editText(), "6.34");
    keys(r, {"5"});
    EXPECT_EQ(r->editText(), "5");
    EXPECT_EQ(value(r, 0), "5");
    keys(r, {"C", "."});
    EXPECT_EQ(r->editText(), "0.");
    keys(r, {"1", "2", "3", "."});
    EXPECT_EQ(r->editText(), "0.12");  // a third decimal and a second point are refused
    keys(r, {"C", "1", "2", "3", "4", "5", "6", "7", "8", "9", "1"});
    EXPECT_EQ(r->editText(), "123456789");  // no tenth digit
    keys(r, {"C", "0", "0"});
    EXPECT_EQ(r->editText(), "0");
    // The other readout, in pixels: a point does nothing.
    gSettings.set(kSettingRulerSecondaryUnit, Value(2));
    tap(r->valueLabel(1));
    EXPECT_FALSE(r->editPrimary());
    keys(r, {"4", ".", "2"});
    EXPECT_EQ(r->editText(), "42");
    keys(r, {"Done"});
    EXPECT_EQ(value(r, 1), "42");
    EXPECT_NEAR(r->currentPoint().x, 42, 1e-6);
}

TEST_F(Ruler, DoneWhileTheKeypadSlidesInStillClosesIt) {
    RulerView* r = open();
    tap(r->valueLabel(1));
    ASSERT_TRUE(r->numpadView());
    r->numpad(r->numpadView(), "2");
    r->numpad(r->numpadView(), LocalizedString("Done"));  // the keypad is still sliding in
    EXPECT_FALSE(r->isEditing());
    r->numpad(r->numpadView(), "7");  // a key after the end changes nothing
    EXPECT_EQ(value(r, 1), "2.00");
    wait(1);
    EXPECT_EQ(r->numpadView(), nullptr);
    EXPECT_EQ(value(r, 1), "2.00");
}

TEST_F(Ruler, TypedLengthsAreClampedAndReadInTheCLocale) {
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma locale could be made";
    RulerView* r = open();
    tap(r->valueLabel(0));
    wait(0.5);
    keys(r, {"3", "0", "0", "0", "0", "Done"});
    EXPECT_EQ(value(r, 0), "25400.00");
    EXPECT_EQ(value(r, 1), "10000.00");
    tap(r->valueLabel(0));
    wait(0.5);
    keys(r, {"1", "2", ".", "5", "Done"});
    EXPECT_EQ(value(r, 0), "12.50");
    tap(r->valueLabel(0));
    wait(0.5);
    keys(r, {"C", "Done"});
    EXPECT_EQ(r->currentPage(), 0);
    EXPECT_EQ(value(r, 0), "0.00");
}

TEST_F(Ruler, BadStoredValuesOpenAWorkingRuler) {
    struct Bad {
        Value page, x, snapRow, snapUnit;
    };
    const Bad cases[] = {
        {Value(-3), Value(std::numeric_limits<float>::quiet_NaN()), Value(7), Value(9)},
        {Value(static_cast<long long>(INT32_MAX)), Value(1e9f), Value(-1), Value(-2)},
        {Value("page"), Value(-50.0f), Value("x"), Value(4)},
    };
    for (const Bad& b : cases) {
        gSettings.set(kRulerCurrentPage, b.page);
        gSettings.set(kRulerCurrentX, b.x);
        gSettings.set(kSettingRulerSnapEnable, Value(true));
        gSettings.set(kSettingRulerCentimeterSnap, b.snapRow);
        gSettings.set(kSettingRulerUnitToSnap, b.snapUnit);
        RulerView* r = reopen();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->currentPage(), 0);
        const double x = r->currentPoint().x;
        EXPECT_TRUE(x == 240 || x == 0 || x == 667) << x;
        dragHand(r, 100);
        EXPECT_FALSE(value(r, 0).empty());
        EXPECT_EQ(value(r, 0).find("nan"), std::string::npos);
    }
}

TEST_F(Ruler, HelpBubbleFollowsTheHandAcrossTheMiddle) {
    gSettings.set(kGeneralShowHelp, Value(true));
    RulerView* r = open();
    for (int tag = 9981; tag <= 9988; ++tag) EXPECT_NE(r->layoutView()->viewWithTag(tag), nullptr) << tag;
    dragHand(r, 100);
    auto* bubble = dynamic_cast<UIBorderView*>(r->layoutView()->viewWithTag(9981));
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->getAnchorType(), 1);
    dragHand(r, 500);
    bubble = dynamic_cast<UIBorderView*>(r->layoutView()->viewWithTag(9981));
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->getAnchorType(), 3);
}

TEST_F(Ruler, TurnsOnlyBetweenTheTwoLandscapes) {
    RulerView* r = open();
    EXPECT_EQ(r->orientation(), 3);
    // Centred on the portrait window either way.
    const Point c = r->convertPoint(Point(r->bounds().midX(), r->bounds().midY()), nullptr);
    EXPECT_NEAR(c.x, 375 / 2.0, 1e-6);
    EXPECT_NEAR(c.y, 667 / 2.0, 1e-6);
    Device::current().beginGeneratingDeviceOrientationNotifications();
    Simulator::shared().setDeviceOrientation(4);
    wait(1);
    EXPECT_EQ(r->orientation(), 4);
    Simulator::shared().setDeviceOrientation(1);
    wait(1);
    EXPECT_EQ(r->orientation(), 4);
}

class RulerOnADisplay : public Ruler {
protected:
    void SetUp() override {
        screenDpi = 141.7;
        zoom = 1.5;
        Ruler::SetUp();
    }
};

TEST_F(RulerOnADisplay, AMeasuredDensityIsUsedUnroundedAndFollowed) {
    RulerView* r = open();
    EXPECT_FLOAT_EQ(gRulerPointsPerInch, static_cast<float>(141.7 / 1.5));
    dragHand(r, r->geometry().CENTIMETER_TO_PIXEL(5));
    EXPECT_EQ(value(r, 0), "5.00");
    // The display changes under an open ruler: readouts follow as for a unit change.
    Device::current().setDensityOverride(283.4);
    EXPECT_FLOAT_EQ(gRulerPointsPerInch, static_cast<float>(283.4 / 1.5));
    EXPECT_EQ(value(r, 0), "2.50");
}

}  // namespace

namespace {

TEST_F(Ruler, ABannerPushesTheLayoutDownAndTheStripShrinks) {
    gSettings.set(kSettingRulerHFlipped, Value(true));
    RulerView* r = open();
    auto banner = app()->mAdBannerView();
    ASSERT_TRUE(banner);
    const int strip = gRulerBandHeight;
    const double x = r->currentPoint().x;
    gBannerAdLoaded = true;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    const double h = banner->bounds().height();
    ASSERT_GT(h, 0);
    EXPECT_EQ(banner->superview(), r);
    EXPECT_EQ(r->layoutView()->frame().y(), h);
    EXPECT_EQ(gRulerBandHeight, static_cast<int>(strip - h));
    // The turned strip keeps its place under the upper band and its new height, pages too.
    const Rect f = r->scrollView()->frame();
    EXPECT_NEAR(f.x(), 0, 1e-9);
    EXPECT_NEAR(f.y(), gRulerLedBandHeight, 1e-9);
    EXPECT_NEAR(f.width(), 667, 1e-9);
    EXPECT_NEAR(f.height(), gRulerBandHeight, 1e-9);
    EXPECT_EQ(r->page(0)->bounds().height(), gRulerBandHeight);
    EXPECT_EQ(r->scrollView()->contentSize().height, gRulerBandHeight);
    EXPECT_EQ(r->currentPoint().x, x);
    EXPECT_EQ(r->currentPoint().y, (375 - h) / 2);
    gBannerAdLoaded = false;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    EXPECT_EQ(gRulerBandHeight, strip);
}

}  // namespace

namespace {

// With no density measured (headless, or a display that reports none) each class measures with
// its table figure: 401 over the 5.5-inch phone's native scale (1080 pixels across 414 points),
// not over the 3 it draws its pictures at. The ruler truncates it and draws its centimetre there.
struct ClassDensity {
    const char* device;
    float dpi;       // points per inch from the device table
    int perInch;     // the ruler's
};

void PrintTo(const ClassDensity& c, std::ostream* os) { *os << c.device; }

class RulerOnEachClass : public Ruler, public ::testing::WithParamInterface<ClassDensity> {
protected:
    void SetUp() override {
        device = GetParam().device;
        Ruler::SetUp();
    }
    // A tick's grey in one of the columns around x at height y.
    static bool tickNear(const ImagePtr& img, double x, int y) {
        for (int c = static_cast<int>(x) - 1; c <= static_cast<int>(x) + 1; ++c) {
            const Image::Pixel p = img->pixel(c, y);
            if (std::abs(p.r - 122) <= 2 && std::abs(p.g - 122) <= 2 && std::abs(p.b - 122) <= 2) return true;
        }
        return false;
    }
};

TEST_P(RulerOnEachClass, MeasuresWithTheTableFigureOfItsScreen) {
    const ClassDensity& c = GetParam();
    EXPECT_FALSE(UIDeviceHardware::isDeviceDPIMeasured());
    EXPECT_FLOAT_EQ(UIDeviceHardware::getDeviceDPI(), c.dpi);
    gSettings.set(kSettingRulerPrimaryUnit, Value(0));  // centimetres hang from the top
    RulerView* r = open();
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(gRulerPointsPerInch, static_cast<float>(c.perInch));
    RulerImageView* page = r->page(0);
    ASSERT_TRUE(page);
    ImageContext ctx(Size(page->bounds().width(), page->bounds().height()), 1);
    page->drawRect(ctx.canvas(), page->bounds());
    const ImagePtr img = ctx.image();
    ASSERT_TRUE(img);
    // Centimetre ticks reach 50 points down: at 1 and 2 cm, and nothing half a millimetre off.
    const double cm = c.perInch / 2.54;
    EXPECT_TRUE(tickNear(img, cm, 50)) << cm;
    EXPECT_TRUE(tickNear(img, 2 * cm, 50)) << 2 * cm;
    EXPECT_FALSE(tickNear(img, 1.25 * cm, 50));
    dragHand(r, cm);
    EXPECT_EQ(value(r, 0), "1.00");
}

INSTANTIATE_TEST_SUITE_P(Classes, RulerOnEachClass,
                         ::testing::Values(ClassDensity{"iphone", 163, 163}, ClassDensity{"iphone5", 163, 163},
                                           ClassDensity{"iphone6", 163, 163},
                                           ClassDensity{"iphone6plus", static_cast<float>(401 * 414 / 1080.0), 153},
                                           ClassDensity{"ipad", 132, 132}),
                         testsupport::nameFrom(&ClassDensity::device));

}  // namespace
