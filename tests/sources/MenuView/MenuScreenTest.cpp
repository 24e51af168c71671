// The menu screen in the launched program: the open and close chains on the manual clock,
// choosing every instrument by taps from a script, the plate, the layout and the sounds.
#include "MenuTestSupport.h"

#include <array>
#include <cstring>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "support/ToolOnDevice.h"
#include "Common/HoleScreenView.h"
#include "Common/SettingsKeys.h"
#include "app/ToolRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "Common/Utilities.h"
#include "platform/foundation/LocalizedStrings.h"
#include "support/TestNames.h"

namespace {

std::vector<std::string> gTrace;

std::string at(double t) { return stringWithFormat("@%.3f", t); }

// A shell that records what the menu asks of it, and when.
class RecordingShell : public AppDelegateInterface {
public:
    std::function<double()> clock;
    std::function<bool()> shutterMoving;
    void precreateTool(const Value& index) override {
        gTrace.push_back("precreateTool " + std::to_string(index.intValue()) + " " + at(clock()) +
                         (shutterMoving() ? " closing" : " still"));
    }
    void hideCurrentTool() override { gTrace.push_back("hideCurrentTool " + at(clock())); }
    void resume() override { gTrace.push_back("resume " + at(clock())); }
    void showInterstialAdAfter3ToolSwitches() override {
        gTrace.push_back("interstitial " + at(clock()) + " count " + std::to_string(gToolSwitchCount));
    }
};

class RecordingMenuView : public MenuView {
public:
    std::function<double()> clock;
    void animationStopped(const std::string& id, bool finished, void* context) override {
        gTrace.push_back(id + " " + at(clock()));
        MenuView::animationStopped(id, finished, context);
    }
};

class MenuScreenTest : public MenuSession {
protected:
    void TearDown() override {
        if (app()) gAppDelegate = std::dynamic_pointer_cast<AppDelegateInterface>(Application::shared().delegate());
        gTrace.clear();
        MenuSession::TearDown();
    }
    // The taps that turn the wheel from its item to `target`, two items at a time.
    std::vector<std::string> tapsTo(int target) {
        const int n = MenuWheel::kItemCount;
        std::vector<std::string> lines;
        int j = wheel()->getCurrentItem();
        int forward = ((target - j) % n + n) % n;
        while (forward != 0) {
            int step = forward <= n / 2 ? std::min(forward, 2) : -std::min(n - forward, 2);
            j = ((j + step) % n + n) % n;
            // The slot of the item: +1 upper left, +2 lower left, -2 lower right, -1 upper right.
            const double slotAngle = step == 1 ? 300 : step == 2 ? 240 : step == -2 ? 120 : 60;
            const Point p = onWheel(slotAngle);
            lines.push_back(stringWithFormat("tap %.1f %.1f", p.x, p.y));
            lines.push_back("wait 0.4");
            forward = ((target - j) % n + n) % n;
        }
        return lines;
    }
    double blade0() { return toDeg(menu()->shutterView()->blade(1)->presentationTransform().rotationZ()); }
};

TEST_F(MenuScreenTest, OpenAndCloseChainsRunInOrderOnTheClock) {
    startOpen();
    app()->menuView()->removeFromSuperview();
    auto shell = std::make_shared<RecordingShell>();
    shell->clock = [] { return RunLoop::main().now(); };
    auto recording = make<RecordingMenuView>(Rect(0, 0, gScreenWidth, gScreenHeight), Rect());
    ASSERT_TRUE(recording);
    recording->clock = shell->clock;
    ShutterView* shutter = recording->shutterView();
    shell->shutterMoving = [shutter] {
        return std::abs(shutter->blade(1)->presentationTransform().rotationZ() -
                        shutter->blade(1)->layerTransform().rotationZ()) > 1e-6;
    };
    gAppDelegate = shell;
    app()->stageView()->addSubview(recording);

    const double t0 = now();
    shell->clock = recording->clock = [t0] { return RunLoop::main().now() - t0; };
    recording->show();
    EXPECT_TRUE(recording->menuWheel()->isAnimating());
    RunLoop::main().runFor(1.29);
    EXPECT_TRUE(recording->menuWheel()->isAnimating());
    RunLoop::main().runFor(0.71);
    EXPECT_FALSE(recording->menuWheel()->isAnimating());
    EXPECT_EQ(gTrace, (std::vector<std::string>{"menuDidOpaque @0.300", "menuDidTransitionOpen @0.600",
                                                "shutterDidOpen @1.300", "hideCurrentTool @1.300"}));
    EXPECT_TRUE(recording->shutterView()->blade(0)->isHidden());
    EXPECT_FALSE(recording->shutterView()->fakeRim()->isHidden());

    gTrace.clear();
    gToolSwitchCount = -1;
    recording->menuWheel()->rotateMenuToItem(7, false);
    recording->menuWheel()->onOK();
    const double t1 = now() - t0;
    EXPECT_TRUE(gTrace.empty());  // the menu hears of it on the next pass
    RunLoop::main().runFor(2);
    auto shifted = [&](double t) { return at(t1 + t); };
    EXPECT_EQ(gTrace, (std::vector<std::string>{
                          "precreateTool 7 " + shifted(0) + " closing", "shutterDidClose " + shifted(0.5),
                          "menuDidTransitionClose " + shifted(0.85), "menuDidTransparent " + shifted(1.15),
                          "resume " + shifted(1.15), "interstitial " + shifted(1.15) + " count 0"}));
    EXPECT_EQ(recording->superview(), nullptr);
    EXPECT_FALSE(recording->menuWheel()->isAnimating());
    EXPECT_DOUBLE_EQ(recording->alpha(), 0);
    EXPECT_FALSE(recording->shutterView()->blade(0)->isHidden());
    EXPECT_TRUE(recording->shutterView()->fakeRim()->isHidden());
}

TEST_F(MenuScreenTest, LaunchOpensOnTheMenuWithItsPartsSlidingIn) {
    start();
    const double H = gScreenHeight;
    EXPECT_TRUE(menuOnStage());
    EXPECT_TRUE(wheel()->isAnimating());
    // Closed: transparent, the wheel and shutter a screen above, the plate and button below.
    EXPECT_NEAR(menu()->presentationAlpha(), 0, 1e-9);
    EXPECT_NEAR(wheel()->presentationTransform().m42, -H, 1e-9);
    EXPECT_NEAR(menu()->ledFrameView()->presentationTransform().m42, H, 1e-9);
    EXPECT_NEAR(menu()->flashlightButton()->presentationTransform().m42, H, 1e-9);
    RunLoop::main().runFor(0.3);
    EXPECT_NEAR(menu()->presentationAlpha(), 1, 1e-9);
    RunLoop::main().runFor(0.15);
    double mid = wheel()->presentationTransform().m42;
    EXPECT_GT(mid, -H);
    EXPECT_LT(mid, 0);
    RunLoop::main().runFor(0.15);
    EXPECT_NEAR(wheel()->presentationTransform().m42, 0, 1e-9);
    EXPECT_NEAR(menu()->ledFrameView()->presentationTransform().m42, 0, 1e-9);
    // The pause, then the blades turn open.
    EXPECT_NEAR(blade0(), 60, 1e-5);
    RunLoop::main().runFor(0.4);
    EXPECT_GT(blade0(), 0.5);
    EXPECT_LT(blade0(), 59.5);
    RunLoop::main().runFor(0.3);
    EXPECT_NEAR(blade0(), 0, 1e-5);
    EXPECT_FALSE(wheel()->isAnimating());
    EXPECT_EQ(menu()->codeLabel()->text(), "14");
    EXPECT_EQ(menu()->nameLabel()->text(), "Barometer");
    EXPECT_TRUE(session->driver().showsText(window(), "Barometer"));
}

// With a window the menu's pictures are decoded once the first frame is on screen, or when its
// parts begin to slide in if that comes first (while it fades in they stand off screen): the
// parts have their sizes from the start, and every frame is what an undeferred start shows.
TEST_F(MenuScreenTest, WithAWindowThePicturesComeAfterTheFirstFrameOrWhenThePartsSlideIn) {
    struct Parts {
        Rect face, gear, ok, flash, plate, blade;
        bool operator==(const Parts&) const = default;
    };
    auto parts = [&] {
        ShutterView* shutter = menu()->shutterView();
        return Parts{face()->frame(), wheel()->gearView()->frame(), wheel()->okButton()->frame(),
                     menu()->flashlightButton()->frame(), shutter->facePlate()->frame(), shutter->blade(0)->bounds()};
    };
    auto slotNames = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < WheelView::kSlotCount; ++i)
            names.push_back(face()->slotView(i)->image() ? face()->slotView(i)->image()->name() : "");
        return names;
    };
    auto hasPictures = [&] {
        return menu()->shutterView()->facePlate()->image() && wheel()->gearView()->image() &&
               wheel()->okButton()->currentBackgroundImage() && menu()->flashlightButton()->currentBackgroundImage() &&
               face()->slotView(2)->image();
    };
    start();
    const Parts undeferredParts = parts();
    const std::vector<std::string> undeferredSlots = slotNames();
    std::vector<std::vector<uint8_t>> undeferred;  // at 0, 0.29 s (fading in) and open
    undeferred.push_back(window()->render()->rgba());
    RunLoop::main().runFor(0.29);
    undeferred.push_back(window()->render()->rgba());
    RunLoop::main().runFor(2);
    undeferred.push_back(window()->render()->rgba());

    std::vector<std::unique_ptr<testsupport::TempDir>> homes;
    auto startDeferred = [&] {
        session.reset();
        resetGlobals();
        homes.push_back(std::make_unique<testsupport::TempDir>());
        HostConfig config;
        config.headless = true;
        config.home = homes.back()->path();
        config.bundle = testsupport::bundleDir();
        config.device = "iphone6";
        Application::shared().deferUntilFirstFrame();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        EXPECT_EQ(parts(), undeferredParts);
        EXPECT_FALSE(menu()->shutterView()->facePlate()->image());
        EXPECT_FALSE(wheel()->gearView()->image());
        EXPECT_FALSE(wheel()->okButton()->currentBackgroundImage());
        EXPECT_FALSE(menu()->flashlightButton()->currentBackgroundImage());
        EXPECT_FALSE(face()->slotView(2)->image());
        EXPECT_EQ(window()->render()->rgba(), undeferred[0]);
    };

    // The first frame is shown while the menu fades in.
    startDeferred();
    Application::shared().firstFrameShown();
    EXPECT_TRUE(hasPictures());
    EXPECT_EQ(slotNames(), undeferredSlots);
    RunLoop::main().runFor(0.29);
    EXPECT_EQ(window()->render()->rgba(), undeferred[1]);
    RunLoop::main().runFor(2);
    EXPECT_EQ(window()->render()->rgba(), undeferred[2]);

    // The first frame comes late: the pictures are decoded as the parts begin to slide in.
    startDeferred();
    RunLoop::main().runFor(0.29);
    EXPECT_FALSE(hasPictures());
    EXPECT_EQ(window()->render()->rgba(), undeferred[1]);
    RunLoop::main().runFor(0.02);
    EXPECT_TRUE(hasPictures());
    EXPECT_EQ(slotNames(), undeferredSlots);
    RunLoop::main().runFor(2);
    EXPECT_EQ(window()->render()->rgba(), undeferred[2]);
}

TEST_F(MenuScreenTest, EveryInstrumentIsChosenByTapsFromAScript) {
    startOpen();
    // Every wheel item, beginning two back from the barometer, then the flashlight's button.
    std::vector<int> items = {11};
    for (int item = 0; item < MenuWheel::kItemCount; ++item)
        if (item != 11) items.push_back(item);
    items.push_back(-1);
    for (int item : items) {
        const int target = item < 0 ? int(kToolFlashlight) : kWheelTools[item];
        SCOPED_TRACE(target);
        ASSERT_TRUE(menuOnStage());
        std::vector<std::string> lines;
        if (target == kToolFlashlight) {
            lines.push_back("tap-view img=button_flashlight.png");
        } else {
            lines = tapsTo(item);
            lines.push_back(stringWithFormat("expect \"%.2d\"", item + 1));
            lines.push_back("expect \"" + LocalizedString(MenuView::toolNameKey(item)) + "\"");
            lines.push_back("tap-view img=menu_ok_button.png");
        }
        lines.push_back("wait 2");
        for (const auto& l : lines) ASSERT_TRUE(run(l));
        EXPECT_EQ(gCurrentTool, target);
        EXPECT_FALSE(menuOnStage());
        View* tool = app()->toolView(target);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->isVisibleInWindow());
        EXPECT_EQ(tool->superview(), app()->stageView());
        EXPECT_TRUE(session->driver().showsText(window(), toolInfo(target)->name));
        // Back with the instrument's menu button.
        ASSERT_TRUE(run("tap-view img=button_menu.png"));
        ASSERT_TRUE(run("wait 2"));
        EXPECT_TRUE(menuOnStage());
        EXPECT_TRUE(tool->isHidden());
        EXPECT_FALSE(wheel()->isAnimating());
        // The wheel still stands on the last wheel instrument.
        EXPECT_EQ(wheel()->getCurrentItem(), item < 0 ? MenuWheel::kItemCount - 1 : item);
    }
    EXPECT_EQ(gSettings[kGeneralLastUsedTool].intValue(), kWheelTools.back());
}

TEST_F(MenuScreenTest, SwitchCountAndTheInterstitialGate) {
    startOpen();
    EXPECT_EQ(gToolSwitchCount, -1);
    ASSERT_TRUE(run("tap-view img=button_flashlight.png"));
    RunLoop::main().runFor(2);
    EXPECT_EQ(gToolSwitchCount, -1);
    EXPECT_EQ(gCurrentTool, kToolFlashlight);
    for (int expected : {0, 1, 2}) {
        ASSERT_TRUE(run("tap-view img=button_menu.png"));
        RunLoop::main().runFor(2);
        ASSERT_TRUE(run("tap-view img=menu_ok_button.png"));
        RunLoop::main().runFor(2);
        EXPECT_EQ(gToolSwitchCount, expected);
    }
}

TEST_F(MenuScreenTest, OkAndTheFlashlightDoNothingWhileTheMenuOpensOrCloses) {
    start();
    RunLoop::main().runFor(1.0);  // the shutter is opening
    wheel()->onOK();
    menu()->onFlashlight();
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(menuOnStage());
    EXPECT_EQ(gToolSwitchCount, -1);
    ASSERT_TRUE(run("tap-view img=menu_ok_button.png"));
    RunLoop::main().runFor(0.6);  // sliding out
    menu()->onFlashlight();
    wheel()->onOK();
    RunLoop::main().runFor(2);
    EXPECT_EQ(gCurrentTool, kToolBarometer);
    EXPECT_EQ(gToolSwitchCount, 0);
    EXPECT_FALSE(menuOnStage());
}

TEST_F(MenuScreenTest, TheChainSoundsOnlyWithTheSoundSettingAndSomeVolume) {
    struct Row { bool setting; double volume; size_t slides, shutters, oks; } rows[] = {
        {true, 1.0, 2, 2, 1}, {false, 1.0, 0, 0, 0}, {true, 0.0, 0, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.setting) + " " + std::to_string(r.volume));
        startOpen();
        gSettings.set(kGeneralSoundEnable, r.setting);
        Simulator::shared().setOutputVolume(r.volume);
        EventLog::shared().clear();
        wheel()->onOK();
        RunLoop::main().runFor(2);
        ASSERT_TRUE(run("tap-view img=button_menu.png"));
        RunLoop::main().runFor(2);
        const Point upperRight = onWheel(60);
        ASSERT_TRUE(run(stringWithFormat("tap %.1f %.1f", upperRight.x, upperRight.y)));
        RunLoop::main().runFor(0.5);
        EXPECT_EQ(sounds("menu_slided.mp3").size(), r.slides);
        EXPECT_EQ(sounds("menu_shutter_move.mp3").size(), r.shutters);
        EXPECT_EQ(sounds("menu_ok_button_clicked.mp3").size(), r.oks);
        EXPECT_EQ(sounds("menu_item_rotated.mp3").size(), r.oks);
        session.reset();
        resetGlobals();
    }
}

TEST_F(MenuScreenTest, PlateAndButtonLayoutWithAndWithoutTheNativeAd) {
    startOpen();
    MenuView* m = menu();
    const Rect plate = m->ledFrameView()->frame();
    const Rect button = m->flashlightButton()->frame();
    const Rect wheelFrame = wheel()->frame();
    EXPECT_DOUBLE_EQ(plate.midX(), gScreenWidth / 2.0);
    EXPECT_DOUBLE_EQ(plate.y(), dimenInt("MENU_LED_SCREEN_TOP_MARGIN"));
    EXPECT_DOUBLE_EQ(plate.width(), 34 * 5.5);
    EXPECT_DOUBLE_EQ(plate.height(), 32 * 2.25);
    EXPECT_DOUBLE_EQ(button.midX(), gScreenWidth / 2.0);
    EXPECT_DOUBLE_EQ(button.midY(), (wheelFrame.y() + wheel()->rimOffset() + plate.maxY()) / 2);
    EXPECT_DOUBLE_EQ(wheelFrame.midX(), std::round(gScreenWidth * 0.5));
    EXPECT_DOUBLE_EQ(wheelFrame.maxY(), gScreenHeight);
    EXPECT_EQ(m->shutterView()->frame(), wheelFrame);
    ASSERT_NE(m->nativeAdFrame(), nullptr);
    EXPECT_TRUE(m->nativeAdFrame()->isHidden());
    // The stacking: slot, wheel, shutter, flashlight button, plate.
    const auto& subs = m->subviews();
    auto index = [&](View* v) { return m->indexOfSubview(v); };
    EXPECT_LT(index(m->nativeAdFrame()), index(wheel()));
    EXPECT_LT(index(wheel()), index(m->shutterView()));
    EXPECT_LT(index(m->shutterView()), index(m->flashlightButton()));
    EXPECT_EQ(index(m->ledFrameView()), static_cast<long>(subs.size()) - 1);

    // The ad arrives: plate and button side by side, below the slot; it also lands right while
    // the menu is closed, and then opens in place.
    for (bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst);
        if (closedFirst) {
            gNativeAdLoaded = false;
            NotificationCenter::defaultCenter().post(kDidReceiveNativeAd);
            ASSERT_TRUE(run("tap-view img=menu_ok_button.png"));
            RunLoop::main().runFor(2);
            ASSERT_FALSE(menuOnStage());
        }
        gNativeAdLoaded = true;
        NotificationCenter::defaultCenter().post(kDidReceiveNativeAd);
        if (closedFirst) {
            ASSERT_TRUE(run("tap-view img=button_menu.png"));
            RunLoop::main().runFor(2);
        }
        EXPECT_FALSE(m->nativeAdFrame()->isHidden());
        const Rect p = m->ledFrameView()->frame(), b = m->flashlightButton()->frame();
        const Rect slot = m->nativeAdFrame()->frame();
        const double S = dimenInt("MENU_LED_AND_FLASHLIGHT_BTN_SPACE");
        const double x = std::floor((gScreenWidth - S - std::floor(p.width() + b.width())) / 2);
        EXPECT_DOUBLE_EQ(p.x(), x);
        EXPECT_DOUBLE_EQ(b.maxX(), gScreenWidth - x);
        const double y = std::floor((std::floor(gScreenHeight - m->shutterView()->bounds().height()) + slot.maxY()) / 2);
        EXPECT_DOUBLE_EQ(p.midY(), y);
        EXPECT_DOUBLE_EQ(b.midY(), y);
        EXPECT_GT(p.y(), slot.maxY());
        EXPECT_DOUBLE_EQ(slot.x(), dimenInt("MENU_NATIVE_AD_TOP_MARGIN") - 1);
        EXPECT_DOUBLE_EQ(slot.height(), 132 + 2 * m->nativeAdFrame()->getContentSizes()[kNinePatchTop] + 2);
        EXPECT_EQ(app()->menuNativeAdView()->superview(), m->nativeAdContainer());
    }
    gNativeAdLoaded = false;
    NotificationCenter::defaultCenter().post(kDidReceiveNativeAd);
    EXPECT_TRUE(m->nativeAdFrame()->isHidden());
    EXPECT_EQ(m->ledFrameView()->frame(), plate);
    EXPECT_EQ(m->flashlightButton()->frame(), button);
}

TEST_F(MenuScreenTest, SmallScreensHaveNoAdvertisingSlot) {
    startOpen("iphone");
    EXPECT_EQ(menu()->nativeAdFrame(), nullptr);
    EXPECT_DOUBLE_EQ(menu()->ledFrameView()->frame().y(), std::floor(dimenInt("MENU_LED_SCREEN_TOP_MARGIN") / 2.0));
    gNativeAdLoaded = true;
    NotificationCenter::defaultCenter().post(kDidReceiveNativeAd);
    const Rect p = menu()->ledFrameView()->frame(), b = menu()->flashlightButton()->frame();
    EXPECT_DOUBLE_EQ(p.midY(), b.midY());
    EXPECT_LT(p.maxX(), b.x());
    EXPECT_DOUBLE_EQ(p.midY(), std::floor(std::floor(gScreenHeight - menu()->shutterView()->bounds().height()) / 2));
}

TEST_F(MenuScreenTest, UpsideDownAndOtherOrientations) {
    startOpen();
    menu()->rotateViewToOrientation(2, false);
    EXPECT_EQ(menu()->orientation(), 2);
    EXPECT_NEAR(std::abs(menu()->layerTransform().rotationZ()), M_PI, 1e-9);
    const Rect plate = menu()->ledFrameView()->frame();
    for (int o : {0, 3, 4, 5, 6}) {
        menu()->rotateViewToOrientation(o, false);
        EXPECT_EQ(menu()->orientation(), 2);
        EXPECT_EQ(menu()->ledFrameView()->frame(), plate);
    }
    menu()->rotateViewToOrientation(1, true);
    EXPECT_EQ(menu()->orientation(), 1);
    RunLoop::main().runFor(0.3);
    EXPECT_NEAR(menu()->presentationTransform().rotationZ(), 0, 1e-9);
}

TEST_F(MenuScreenTest, PlateLabelsCodesNamesAndFitting) {
    startOpen();
    MenuView* m = menu();
    const char* names[] = {"Protractor", "Ruler", "Spirit Level", "Surface Level", "Plumb Bob", "Seismometer", "Stopwatch",
                           "Timers", "Metronome", "Decibel", "Teslameter", "Compass", "Altimeter", "Barometer"};
    for (int i = 0; i < int(std::size(names)); ++i) {
        m->updateLabels(i);
        EXPECT_EQ(m->codeLabel()->text(), stringWithFormat("%02d", i + 1));
        EXPECT_EQ(m->nameLabel()->text(), LocalizedString(names[i]));
    }
    m->updateLabels(13);
    m->updateLabels(MenuWheel::kItemCount);
    m->updateLabels(-1);
    m->updateLabelsWithObject(Value());
    EXPECT_EQ(m->codeLabel()->text(), "14");
    m->updateLabelsWithObject(Value(2));
    EXPECT_EQ(m->nameLabel()->text(), LocalizedString("Spirit Level"));
    EXPECT_EQ(m->codeLabel()->textAlignment(), TextAlignment::Right);
    EXPECT_EQ(m->nameLabel()->textAlignment(), TextAlignment::Left);
    EXPECT_EQ(m->codeLabel()->frame(), m->codeRect());
    EXPECT_EQ(m->nameLabel()->frame(), m->nameRect());
    EXPECT_DOUBLE_EQ(m->codeLabel()->layer().shadowRadius(), 5);
    EXPECT_DOUBLE_EQ(m->codeLabel()->layer().shadowOpacity(), 0.8);

    // With the system font, a long name shrinks to fit and a short one gets its size back.
    gUseLedFont = false;
    const double size = dimenInt("MENU_LED_TOOL_NAME_FONT_SIZE");
    m->nameLabel()->setText("");
    m->updateLabels(3);
    const double shrunk = m->nameLabel()->font().pointSize();
    EXPECT_LE(shrunk, size);
    EXPECT_LE(Utilities::textBoundingSizeWithFont(m->nameLabel()->text(), m->nameLabel()->font()).width,
              m->nameRect().width() + 1);
    m->updateLabels(1);
    EXPECT_DOUBLE_EQ(m->nameLabel()->font().pointSize(), size);
}

TEST_F(MenuScreenTest, HalfwayThroughTheShutterTheBladesCoverPartOfTheWheel) {
    startOpen();
    ImagePtr open = window()->render();
    // Where the wheel stands open (it slides away once the shutter has closed).
    const Point c = wheel()->convertPoint(wheel()->origin(), nullptr);
    ASSERT_TRUE(run("tap-view img=menu_ok_button.png"));
    RunLoop::main().runFor(0.25);
    ImagePtr half = window()->render();
    RunLoop::main().runFor(0.25);
    ImagePtr closed = window()->render();
    ASSERT_TRUE(open && half && closed);
    // Sample a circle through the sockets: the wheel's face while open, the blades once closed.
    const double s = static_cast<double>(open->pixelWidth()) / gScreenWidth;
    auto pixel = [&](const ImagePtr& img, double x, double y) { return img->pixel(int(x * s), int(y * s)); };
    int changed = 0;
    for (int a = 0; a < 360; a += 10) {
        const double x = c.x + 100 * std::sin(deg(a)), y = c.y - 100 * std::cos(deg(a));
        if (!(pixel(open, x, y) == pixel(closed, x, y))) ++changed;
    }
    EXPECT_GT(changed, 30);
    // Half-way, part of the circle still shows the open wheel and part is already covered.
    int stillOpen = 0;
    for (int a = 0; a < 360; a += 10) {
        const double x = c.x + 100 * std::sin(deg(a)), y = c.y - 100 * std::cos(deg(a));
        if (pixel(half, x, y) == pixel(open, x, y)) ++stillOpen;
    }
    EXPECT_GT(stillOpen, 0);
    EXPECT_LT(stillOpen, changed);
}

// On every class the wheel's plate lies whole on the screen: as large as its picture where that
// fits (it fills the small phone's width), shrunk whole to the screen's width where the picture
// is wider (the 5.5-inch phone), centred and standing on the screen's bottom (the tablet's 20
// points above it); the wheel still turns where a finger taps its slots and closes on its OK
// button.
class MenuOnEveryClass : public MenuSession, public ::testing::WithParamInterface<std::string> {};

TEST_P(MenuOnEveryClass, TheWheelsPlateLiesWithinTheScreen) {
    startOpen(GetParam());
    const Rect screen = window()->bounds();
    auto inWindow = [](const View* v) { return v->superview()->convertRect(v->frame(), nullptr); };
    const Rect plate = inWindow(menu()->shutterView()->facePlate());
    const Size picture = menu()->shutterView()->facePlate()->image()->size();
    for (const View* v : {static_cast<const View*>(menu()->shutterView()->facePlate()), static_cast<const View*>(wheel()),
                          static_cast<const View*>(menu()->shutterView())}) {
        const Rect r = inWindow(v);
        EXPECT_GE(r.x(), -0.01) << v->className();
        EXPECT_LE(r.maxX(), screen.width() + 0.01) << v->className();
        EXPECT_GE(r.y(), -0.01) << v->className();
        EXPECT_LE(r.maxY(), screen.height() + 0.01) << v->className();
    }
    EXPECT_NEAR(plate.width(), std::min(picture.width, screen.width()), 0.01);
    EXPECT_NEAR(plate.height() / plate.width(), picture.height / picture.width, 1e-9);
    EXPECT_NEAR(plate.midX(), std::round(screen.width() / 2), 0.01);
    EXPECT_NEAR(plate.maxY(), screen.height() - (gIsIpad ? 20 : 0), 0.01);
    // The flashlight button half-way between the LED plate and the wheel's rim.
    const double rimTop = wheel()->convertPoint(Point(0, wheel()->rimOffset()), nullptr).y;
    const Rect led = inWindow(menu()->ledFrameView());
    EXPECT_NEAR(inWindow(menu()->flashlightButton()).midY(), (rimTop + led.maxY()) / 2, 0.5);

    // The upper left slot, between the gear and the face's edge in the wheel's own points.
    const int item = wheel()->getCurrentItem();
    const double r = (wheel()->innerRadius() + wheel()->outerRadius()) / 2;
    const Point o = wheel()->origin();
    const Point upperLeft = wheel()->convertPoint(Point(o.x - r * std::sin(deg(60)), o.y - r * std::cos(deg(60))), nullptr);
    ASSERT_TRUE(run(stringWithFormat("tap %.1f %.1f", upperLeft.x, upperLeft.y)));
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(wheel()->getCurrentItem(), (item + 1) % MenuWheel::kItemCount);
    ASSERT_TRUE(run("tap-view img=menu_ok_button.png"));
    RunLoop::main().runFor(2);
    EXPECT_FALSE(menuOnStage());
}

INSTANTIATE_TEST_SUITE_P(Classes, MenuOnEveryClass, ::testing::Values("iphone", "iphone5", "iphone6", "iphone6plus", "ipad"),
                         [](const auto& info) { return testsupport::testName(info.param); });

// Every wheel item as a person meets it: the menu started on the instrument it shows (the
// device classes taken in turn), turned one slot on and back by taps, and dragged back and
// forth. Each time at rest every slot shows the icon of the item a tap there counts, the
// bottom slot the item three on, and the top one alone is lit; OK opens the instrument whose
// name and icon the item shows, never the flashlight.
class WheelItem : public MenuSession, public ::testing::WithParamInterface<int> {
protected:
    // The six slots as drawn, against the same frame with every slot given afresh its icon cut
    // from the strip by its instrument's cell. "" when they match, else the slots that differ.
    std::string slotsAgainstTheirItems() {
        const int j = wheel()->getCurrentItem();
        const int top = wheel()->getPieceIndexFromAngle(wheel()->allAngle());
        const ImagePtr strip = loadImageWithName("menu_items.png");
        if (!strip) return "no strip";
        const double w = strip->size().width / kToolCount, h = strip->size().height / 2;
        ImagePtr frame = window()->renderAfresh();
        const std::vector<uint8_t> drawn = frame->rgba();
        const int width = frame->pixelWidth();
        const double scale = width / window()->bounds().width();
        std::array<ImagePtr, WheelView::kSlotCount> kept;
        for (int r = 0; r < WheelView::kSlotCount; ++r) {
            const int slot = (top + r) % WheelView::kSlotCount;
            kept[slot] = face()->slotView(slot)->image();
            const int cell = kWheelTools[MenuWheel::updateMenuItemIndexWithPieceIndex(r, j)];
            face()->slotView(slot)->setImage(imageInRect(strip, Rect(w * cell, r == 0 ? h : 0, w, h)));
        }
        const std::vector<uint8_t> expected = window()->renderAfresh()->rgba();
        std::string differ;
        for (int r = 0; r < WheelView::kSlotCount; ++r) {
            const int slot = (top + r) % WheelView::kSlotCount;
            ImageView* v = face()->slotView(slot);
            v->setImage(kept[slot]);
            const Rect area = v->convertRect(v->bounds(), nullptr);
            long count = 0;
            for (int y = int(area.minY() * scale); y < int(area.maxY() * scale); ++y)
                for (int x = int(area.minX() * scale); x < int(area.maxX() * scale); ++x) {
                    const size_t at = (size_t(y) * width + x) * 4;
                    if (y >= 0 && x >= 0 && x < width && at + 3 < drawn.size() &&
                        std::memcmp(&drawn[at], &expected[at], 4) != 0)
                        ++count;
                }
            if (count > 0) differ += stringWithFormat(" %d pieces on: %ld pixels;", r, count);
        }
        return differ;
    }
    void tapPiece(int piece) {
        tapAt(onWheel(std::fmod(360 - 60 * piece, 360)));
        RunLoop::main().runFor(0.5);
    }
};

TEST_P(WheelItem, ShowsItsNeighboursAtRestAndOpensItsOwnInstrument) {
    const int item = GetParam();
    Files::makeDirectories(home.path() + "/Documents");
    testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                           "<key>kGeneralLastUsedTool</key><integer>" + std::to_string(kWheelTools[item]) +
                               "</integer></dict></plist>");
    startOpen(testsupport::kDeviceClasses[item % std::size(testsupport::kDeviceClasses)]);
    ASSERT_EQ(wheel()->getCurrentItem(), item);
    EXPECT_EQ(slotsAgainstTheirItems(), "") << "started on it";
    tapPiece(1);
    EXPECT_EQ(slotsAgainstTheirItems(), "") << "a slot on";
    tapPiece(5);
    ASSERT_EQ(wheel()->getCurrentItem(), item);
    EXPECT_EQ(slotsAgainstTheirItems(), "") << "a slot on and back";
    // Dragged back past the point where the bottom slot is refilled, then forth to the item.
    touch(TouchPhase::Began, onWheel(0));
    for (double a : {350.0, 340.0, 350.0, 359.0, 1.0}) touch(TouchPhase::Moved, onWheel(a));
    touch(TouchPhase::Ended, onWheel(1));
    RunLoop::main().runFor(0.5);
    ASSERT_EQ(wheel()->getCurrentItem(), item);
    EXPECT_EQ(slotsAgainstTheirItems(), "") << "dragged back and forth";

    // The instrument is the one the plate names, and its icon is the lit one.
    const ToolInfo* shown = nullptr;
    for (const ToolInfo& t : toolTable())
        if (LocalizedString(t.titleKey) == menu()->nameLabel()->text()) shown = &t;
    ASSERT_NE(shown, nullptr) << menu()->nameLabel()->text();
    EXPECT_NE(shown->index, kToolFlashlight);
    EXPECT_EQ(menu()->codeLabel()->text(), stringWithFormat("%.2d", item + 1));
    const int top = wheel()->getPieceIndexFromAngle(wheel()->allAngle());
    EXPECT_EQ(face()->slotView(top)->debugImageName(), stringWithFormat("menu_items.png:%d:lit", shown->index));
    ASSERT_TRUE(run("tap-view img=menu_ok_button.png"));
    RunLoop::main().runFor(2);
    EXPECT_EQ(gCurrentTool, shown->index);
    EXPECT_TRUE(session->driver().showsText(window(), shown->name));
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("torch on").empty());
}

INSTANTIATE_TEST_SUITE_P(Items, WheelItem, ::testing::Range(0, MenuWheel::kItemCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return testsupport::testName(std::string(kTools[kWheelTools[info.param]].name));
                         });

}  // namespace
