// The protractor in the launched program, headless on the manual clock in a temporary home:
// the arm dragged (with and without snapping), taps on the arm, units and values, typed
// angles, lock and swap, help, the banner, and bad stored values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Common/AngleMath.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UIBorderView.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Device.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TestNames.h"
#include "touch/Protractor/ProtractorView.h"

namespace {

constexpr double W = 667, H = 375;

class Protractor : public ::testing::Test {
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
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { RunLoop::main().runFor(s); }
    ProtractorView* open() {
        app()->precreateTool(Value(int(kToolProtractor)));
        RunLoop::main().runPending();
        if (auto menu = app()->menuView()) menu->removeFromSuperview();
        app()->resume();
        wait(1);
        auto* v = dynamic_cast<ProtractorView*>(app()->toolView(kToolProtractor));
        EXPECT_NE(v, nullptr);
        return v;
    }
    ProtractorView* reopen() {
        app()->precreateTool(Value(int(kToolCompass)));
        wait(1);
        return open();
    }
    Window* window() { return app()->getMainWindow(); }
    Point at(ProtractorView* p, double x, double y) { return p->layoutView()->convertPoint(Point(x, y), nullptr); }
    // The window point at an angle (degrees) and a radius about the pivot.
    Point polar(ProtractorView* p, double degrees, double r) {
        const double a = degrees * anglemath::kPi / 180;
        const Size s = p->layoutView()->bounds().size;
        return at(p, s.width / 2 - r * std::cos(a), s.height - r * std::sin(a));
    }
    static Point centre(View* v) { return v->convertPoint(Point(v->bounds().midX(), v->bounds().midY()), nullptr); }
    void touch(TouchPhase phase, Point p) {
        window()->sendTouch(phase, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    void tap(Point p) {
        touch(TouchPhase::Began, p);
        wait(0.05);
        touch(TouchPhase::Ended, p);
        wait(0.1);
    }
    void tap(View* v) { tap(centre(v)); }
    void drag(Point from, Point to, int steps = 10) {
        touch(TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            wait(0.02);
            touch(TouchPhase::Moved, Point(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
        }
        touch(TouchPhase::Ended, to);
        wait(0.2);
    }
    // A drag round the pivot at one radius, from one angle to another (degrees).
    void turn(ProtractorView* p, double from, double to, int steps = 20, double r = 150) {
        touch(TouchPhase::Began, polar(p, from, r));
        for (int i = 1; i <= steps; ++i) {
            wait(0.02);
            touch(TouchPhase::Moved, polar(p, from + (to - from) * i / steps, r));
        }
        touch(TouchPhase::Ended, polar(p, to, r));
        wait(0.2);
    }
    void keys(ProtractorView* p, std::initializer_list<const char*> titles) {
        for (const char* k : titles) p->numpad(p->numpadView(), k[0] == 'C' || k[0] == 'D' ? LocalizedString(k) : k);
        wait(1);
    }
    std::string value(ProtractorView* p, int row) { return p->valueLabel(row)->text(); }
    std::string unit(ProtractorView* p, int row) { return p->unitLabel(row)->text(); }
    double armDegrees(ProtractorView* p) {
        const AffineTransform t = p->handView()->transform();
        return (std::atan2(t.b, t.a) + anglemath::kHalfPi) * 180 / anglemath::kPi;
    }
    float storedAngle() { return static_cast<float>(gSettings[kProtractorLastAngle].doubleValue()); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::string device = "iphone6";
};

TEST_F(Protractor, FirstStartShowsTheArmUpright) {
    ProtractorView* p = open();
    ASSERT_TRUE(p);
    EXPECT_EQ(value(p, 0), "90.0");
    EXPECT_EQ(unit(p, 0), "~");
    EXPECT_EQ(value(p, 1), "1.57");
    EXPECT_EQ(unit(p, 1), "rad");
    EXPECT_NEAR(armDegrees(p), 90, 1e-4);
    EXPECT_FALSE(p->lineView()->isHidden());
    EXPECT_EQ(p->orientation(), 3);
    // The face fills the landscape screen; the arm stands on the pivot.
    EXPECT_EQ(p->faceView()->frame().size, Size(W, H));
    const Rect arm = p->handView()->frame();
    EXPECT_NEAR(arm.midX(), W / 2, 1e-4);
    EXPECT_NEAR(arm.maxY(), H, 1e-4);
    ASSERT_TRUE(p->handView()->image());
    EXPECT_EQ(p->handView()->image()->name(), "protractor_hand.png");
}

TEST_F(Protractor, ADragFromTheWindowPointsOfTheIssueReads168_7) {
    ProtractorView* p = open();
    drag(Point(150, 183.5), Point(150, 433.5));
    EXPECT_EQ(value(p, 0), "168.7");
    EXPECT_EQ(value(p, 1), "2.94");
    EXPECT_NEAR(armDegrees(p), 168.69, 0.01);
    EXPECT_NEAR(radiansToDegrees(storedAngle()), 168.69, 0.01);
}

TEST_F(Protractor, DragsStopAtTheEndsAndStayWhenTheMouseLeaves) {
    ProtractorView* p = open();
    // Far right and on past the window's edge (clamped there): pi, not 0.
    drag(polar(p, 90, 150), at(p, W - 5, H));
    EXPECT_EQ(value(p, 0), "180.0");
    drag(at(p, W - 100, H - 2), at(p, W - 10, H + 50));
    EXPECT_EQ(value(p, 0), "180.0");
    EXPECT_FLOAT_EQ(storedAngle(), 3.1415927f);
    turn(p, 170, 10);
    EXPECT_EQ(value(p, 0), "20.0");
    // Below the baseline counts as on it: from 30 down past 0 is 30 degrees less.
    turn(p, 30, -20);
    EXPECT_EQ(value(p, 0), "0.0");
    EXPECT_FLOAT_EQ(storedAngle(), 0);
}

TEST_F(Protractor, TheExactPivotIsIgnored) {
    ProtractorView* p = open();
    turn(p, 90, 45);
    ASSERT_EQ(value(p, 0), "45.0");
    // Along the radius into the pivot: the angle stays, and the end on the pivot counts nothing.
    drag(polar(p, 45, 150), polar(p, 45, 0));
    EXPECT_EQ(value(p, 0), "45.0");
    EXPECT_FLOAT_EQ(storedAngle(), degreesToRadians(45));
    // Across the pivot: a finite angle, shown and stored, and the next drag is sound.
    drag(polar(p, 45, 100), polar(p, 180 + 45, 100), 8);
    EXPECT_TRUE(std::isfinite(storedAngle()));
    EXPECT_EQ(value(p, 0).find("nan"), std::string::npos);
    // A touch starting on the pivot: the drag starts at the next point off it.
    const std::string before = value(p, 0);
    drag(polar(p, 0, 0), polar(p, 0, 0), 3);
    EXPECT_EQ(value(p, 0), before);
    turn(p, 90, 100);
    EXPECT_NE(value(p, 0), "nan");
    EXPECT_TRUE(std::isfinite(p->currentAngle()));
}

TEST_F(Protractor, SnappingJumpsWithTicksAndTheRelayoutKeepsTheShownAngle) {
    gSettings.set(kSettingProtractorSnapEnable, Value(true));
    gSettings.set(kSettingProtractorUnitToSnap, Value(0));
    gSettings.set(kSettingProtractorDegreeSnap, Value(2));
    ProtractorView* p = open();
    turn(p, 90, 113.2, 40);
    EXPECT_EQ(value(p, 0), "110.0");
    EXPECT_NEAR(armDegrees(p), 110, 1e-3);
    EXPECT_NEAR(radiansToDegrees(p->currentAngle()), 113.2, 0.01);  // the finger's own angle
    // A banner relayouts the screen: the arm keeps showing 110.
    gBannerAdLoaded = true;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    EXPECT_NEAR(armDegrees(p), 110, 1e-3);
    EXPECT_NEAR(radiansToDegrees(p->shownAngle()), 110, 1e-3);
    EXPECT_EQ(p->layoutView()->frame().y(), app()->mAdBannerView()->bounds().height());
    // The face keeps its bottom on the screen's bottom edge.
    EXPECT_NEAR(p->faceView()->frame().maxY(), p->layoutView()->bounds().height(), 1e-9);
    gBannerAdLoaded = false;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
}

TEST_F(Protractor, ATypedAngleIsTheNextStepReference) {
    gSettings.set(kSettingProtractorSnapEnable, Value(true));
    gSettings.set(kSettingProtractorDegreeSnap, Value(1));
    ProtractorView* p = open();
    turn(p, 90, 111, 30);
    ASSERT_EQ(value(p, 0), "110.0");
    tap(p->valueLabel(0));
    wait(0.5);
    ASSERT_TRUE(p->numpadView());
    EXPECT_EQ(p->editText(), "110.0");
    keys(p, {"4", "5", ".", "6", "7"});
    EXPECT_EQ(p->editText(), "45.6");
    keys(p, {"Done"});
    EXPECT_EQ(value(p, 0), "45.6");
    EXPECT_NEAR(radiansToDegrees(storedAngle()), 45.6, 1e-4);
    EXPECT_NEAR(armDegrees(p), 45.6, 1e-3);  // after the 0.5 s turn
    EXPECT_EQ(p->numpadView(), nullptr);
    // One degree up from the typed angle: no step passed, nothing moves.
    turn(p, 60, 61, 4);
    EXPECT_EQ(value(p, 0), "45.6");
    turn(p, 60, 64, 8);
    EXPECT_EQ(value(p, 0), "50.0");
}

TEST_F(Protractor, TypedAnglesPerUnitAreClampedAndReadInTheCLocale) {
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma locale could be made";
    ProtractorView* p = open();
    tap(p->valueLabel(1));
    wait(0.5);
    keys(p, {"3", ".", "5", "Done"});
    EXPECT_EQ(value(p, 1), "3.14");
    EXPECT_FLOAT_EQ(storedAngle(), 3.14f);
    gSettings.set(kSettingProtractorSecondaryUnit, Value(4));
    tap(p->valueLabel(1));
    wait(0.5);
    keys(p, {"0", ".", "7", "5", "Done"});
    EXPECT_NEAR(storedAngle(), anglemath::kPi, 1e-6);
    tap(p->valueLabel(0));
    wait(0.5);
    keys(p, {"4", "5", ".", "6", "Done"});
    EXPECT_EQ(value(p, 0), "45.6");
    tap(p->valueLabel(0));
    wait(0.5);
    keys(p, {"C", "Done"});
    EXPECT_EQ(value(p, 0), "0.0");
    EXPECT_FLOAT_EQ(storedAngle(), 0);
}

TEST_F(Protractor, TapsOnTheArmTheUnitsAndElsewhere) {
    ProtractorView* p = open();
    tap(p->handView());
    EXPECT_TRUE(p->lineView()->isHidden());
    EXPECT_FALSE(gSettings[kSettingProtractorShowHandLine].boolValue());
    const int faces = p->faceDrawCount();
    const char* seen[4] = {"rad", "grad", "rev", "~"};
    for (const char* u : seen) {
        tap(p->unitLabel(0));
        EXPECT_EQ(unit(p, 0), u);
        EXPECT_EQ(unit(p, 1), "rad");
    }
    EXPECT_EQ(p->faceDrawCount(), faces + 4);
    EXPECT_EQ(gSettings[kSettingProtractorPrimaryUnit].intValue(), 0);
    tap(p->unitLabel(1));
    EXPECT_EQ(unit(p, 1), "grad");
    EXPECT_EQ(value(p, 1), "100.0");
    // The keypad closes on a tap elsewhere and the typed text is taken.
    tap(p->valueLabel(0));
    wait(0.5);
    keys(p, {"3", "0"});
    tap(at(p, 300, 60));
    wait(1);
    EXPECT_EQ(p->numpadView(), nullptr);
    EXPECT_EQ(value(p, 0), "30.0");
    // The guide line stays hidden in a new protractor.
    p = reopen();
    EXPECT_TRUE(p->lineView()->isHidden());
    EXPECT_EQ(value(p, 0), "30.0");
}

TEST_F(Protractor, LockAndSwap) {
    ProtractorView* p = open();
    tap(p->lockButton());
    EXPECT_TRUE(p->isLocked());
    turn(p, 90, 30);
    EXPECT_EQ(value(p, 0), "90.0");
    EXPECT_FALSE(p->lineView()->isHidden());
    // Taps still act while locked.
    tap(p->valueLabel(0));
    wait(0.5);
    EXPECT_TRUE(p->numpadView());
    keys(p, {"Done"});
    tap(p->lockButton());
    EXPECT_FALSE(p->isLocked());
    tap(p->switchButton());
    EXPECT_EQ(unit(p, 0), "rad");
    EXPECT_EQ(unit(p, 1), "~");
    EXPECT_EQ(gSettings[kSettingProtractorPrimaryUnit].intValue(), 1);
    EXPECT_EQ(gSettings[kSettingProtractorSecondaryUnit].intValue(), 0);
}

TEST_F(Protractor, HelpBubblesFollowTheArm) {
    gSettings.set(kGeneralShowHelp, Value(true));
    ProtractorView* p = open();
    for (int tag = 9981; tag <= 9985; ++tag) EXPECT_NE(p->layoutView()->viewWithTag(tag), nullptr) << tag;
    EXPECT_EQ(p->layoutView()->viewWithTag(9986), nullptr);
    auto anchor = [p](int tag) {
        auto* b = dynamic_cast<UIBorderView*>(p->layoutView()->viewWithTag(tag));
        return b ? b->getAnchorType() : -1;
    };
    EXPECT_EQ(anchor(9981), 3);  // 90 degrees: arrow on the right
    EXPECT_EQ(anchor(9982), 1);
    turn(p, 90, 60);
    EXPECT_EQ(anchor(9981), 1);
    turn(p, 60, 170);
    EXPECT_EQ(anchor(9981), 4);
    EXPECT_EQ(anchor(9982), 3);
    // Back to 100: the swap bubble stays on its side until 50.
    turn(p, 170, 100);
    EXPECT_EQ(anchor(9982), 3);
    turn(p, 100, 45);
    EXPECT_EQ(anchor(9982), 1);
}

TEST_F(Protractor, BadStoredValuesOpenAWorkingProtractor) {
    gSettings.set(kProtractorLastAngle, Value(std::numeric_limits<double>::quiet_NaN()));
    gSettings.set(kSettingProtractorPrimaryUnit, Value(3));
    gSettings.set(kSettingProtractorSnapEnable, Value(true));
    gSettings.set(kSettingProtractorDegreeSnap, Value(9));
    ProtractorView* p = reopen();
    ASSERT_TRUE(p);
    EXPECT_EQ(value(p, 0), "90.0");
    EXPECT_EQ(unit(p, 0), "~");
    EXPECT_FLOAT_EQ(storedAngle(), 3.1415927f / 2);
    turn(p, 90, 100.4, 10);
    EXPECT_EQ(value(p, 0), "100.0");  // row 9 reads as row 0: 1 degree steps
    tap(p->unitLabel(0));
    EXPECT_EQ(unit(p, 0), "rad");
}

TEST_F(Protractor, TurnsOnlyBetweenTheTwoLandscapes) {
    ProtractorView* p = open();
    Device::current().beginGeneratingDeviceOrientationNotifications();
    Simulator::shared().setDeviceOrientation(4);
    wait(1);
    EXPECT_EQ(p->orientation(), 4);
    Simulator::shared().setDeviceOrientation(1);
    wait(1);
    EXPECT_EQ(p->orientation(), 4);
}

// The face, the arm and the pivot on each phone: where the half-disc is wider than the landscape
// screen (520 points on the 3.5-inch phone's 480) they shrink together about the pivot, so the
// scale's ends, the rim and the arm's tip show and angles still read about the pivot; where it
// fits, they draw at their own size.
struct PhoneCase {
    const char* device;
    double width, height;  // the landscape screen
    double armScale;
};
void PrintTo(const PhoneCase& c, std::ostream* os) { *os << c.device; }

class ProtractorOnPhones : public Protractor, public ::testing::WithParamInterface<PhoneCase> {
protected:
    void SetUp() override {
        device = GetParam().device;
        Protractor::SetUp();
    }
    // Whether the face's pixel at a layout point is see-through.
    static bool clear(ProtractorView* p, double x, double y) {
        const ImagePtr face = p->faceView()->image();
        const double k = face->scale();
        return face->pixel(int(x * k), int(y * k)).a == 0;
    }
};

TEST_P(ProtractorOnPhones, TheWholeHalfDiscAndTheArmShow) {
    const PhoneCase& c = GetParam();
    ProtractorView* p = open();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->layoutView()->bounds().size, Size(c.width, c.height));
    EXPECT_NEAR(p->armScale(), c.armScale, 1e-9);
    EXPECT_EQ(p->faceView()->frame(), Rect(0, 0, c.width, c.height));
    // 60 points above the baseline the disc ends short of both screen edges (cut off by the
    // edges, it would reach them).
    for (double y : {c.height - 60, c.height - 150}) {
        EXPECT_TRUE(clear(p, 0.5, y)) << y;
        EXPECT_TRUE(clear(p, c.width - 0.5, y)) << y;
        EXPECT_FALSE(clear(p, c.width / 2, y)) << y;
    }
    // The arm's tip at either end of the scale is on the screen.
    for (const char* angle : {"0", "180"}) {
        tap(p->valueLabel(0));
        keys(p, {angle[0] == '0' ? "0" : "1", "Done"});
        if (angle[0] == '1') {
            tap(p->valueLabel(0));
            keys(p, {"1", "8", "0", "Done"});
        }
        const Rect arm = p->handView()->frame();
        EXPECT_GE(arm.minX(), -1e-6) << angle;
        EXPECT_LE(arm.maxX(), c.width + 1e-6) << angle;
    }
    EXPECT_EQ(value(p, 0), "180.0");
    // Angles about the pivot read as on any phone.
    turn(p, 170, 30);
    EXPECT_EQ(value(p, 0), "40.0");
    EXPECT_NEAR(armDegrees(p), 40, 1e-3);
    turn(p, 30, 95, 20, 100);
    EXPECT_EQ(value(p, 0), "105.0");
}

INSTANTIATE_TEST_SUITE_P(Phones, ProtractorOnPhones,
                         ::testing::Values(PhoneCase{"iphone", 480, 320, 480.0 / 520}, PhoneCase{"iphone6", 667, 375, 1}),
                         testsupport::nameFrom(&PhoneCase::device));

}  // namespace
