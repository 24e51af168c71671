/*
 * Exercises BaseView, the base of the instrument views, together with ToolViewControllerOf,
 * TooltipView and the help, banner and orientation notifications. ProbeView subclasses BaseView
 * the way an instrument does and records its init hook order, layouts, settings reads, rotations
 * and routed touches. RecordingShell stands in as gAppDelegate and records what the views ask of
 * the app. Each test runs against a fresh temporary bundle with two-state button images and a
 * silent click sound, a manual-clock main run loop whose deferred work runs only on runPending,
 * and reset globals, settings, sound log and device facts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/ToolViewController.h"
#include "Common/TooltipView.h"
#include "Common/UIDeviceHardware.h"
#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/Simulator.h"
#include "platform/devices/SoundFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

namespace {

using Pixel = Image::Pixel;
// Opaque red and blue are the colours the test images are drawn in; kNone is what a pixel reads
// where nothing was drawn.
const Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kNone{0, 0, 0, 0};

// A silent WAV: 16-bit mono PCM at 44100 Hz with 441 frames (10 ms), so the RIFF size is 36 + 882
// bytes of zeroed samples.
std::string quietWav() {
    auto le32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff)); };
    auto le16 = [](std::string& s, uint16_t v) { s.push_back(char(v & 0xff)); s.push_back(char(v >> 8)); };
    const int frames = 441;
    std::string w = "RIFF";
    le32(w, 36 + frames * 2);
    w += "WAVEfmt ";
    // The fmt chunk: size 16, PCM format 1, one channel, 44100 Hz, byte rate 88200 = 44100 × 2,
    // block align 2, 16 bits per sample.
    le32(w, 16); le16(w, 1); le16(w, 1); le32(w, 44100); le32(w, 88200); le16(w, 2); le16(w, 16);
    w += "data";
    le32(w, frames * 2);
    w.append(frames * 2, '\0');
    return w;
}

// A shell that records what the views ask of it.
class RecordingShell : public AppDelegateInterface {
public:
    void showMenu() override { calls.push_back("showMenu"); }
    void switchToSettingsFromTool(ViewController* c) override {
        calls.push_back("switchToSettingsFromTool");
        controller = c;
    }
    // Null unless a test assigns a banner, which the banner tests do before making the view.
    std::shared_ptr<BannerView> mAdBannerView() override { return banner; }
    void bringAdViewToTop() override { calls.push_back("bringAdViewToTop"); }
    std::vector<std::string> calls;
    ViewController* controller = nullptr;
    std::shared_ptr<BannerView> banner;
};

// An instrument view following the pattern, recording its initialisation order.
class ProbeView : public BaseView {
public:
    // Records "subclass body" only after the base initialiser returns, so the expected order shows
    // initImages running inside BaseView::initWithFrame.
    bool initWithFrame(const Rect& frame) override {
        if (!BaseView::initWithFrame(frame)) return false;
        order.push_back("subclass body");
        registerInstrumentObservers();
        setTile(true);
        setTag(kToolViewTag);
        initInfo();
        initSubviews();
        prepareBannerAd();
        return true;
    }
    void initImages() override {
        order.push_back("initImages");
        // Captures mUnit while it still holds 0, since initInfo sets it to 3 only later.
        unitInImages = mUnit;
        menuImage = loadImageWithName("button_menu.png");
    }
    void initInfo() override {
        order.push_back("initInfo");
        mUnit = 3;
    }
    // createLayoutView must run before the buttons are added, because they go into mLayoutView.
    void initSubviews() override {
        order.push_back("initSubviews");
        createLayoutView();
        menu = makeMenuButton();
        settings = makeSettingsButton();
        mLayoutView->addSubview(menu);
        mLayoutView->addSubview(settings);
    }
    std::vector<HelpTip> helpTips() override {
        std::vector<HelpTip> tips;
        // Two columns of rows far enough apart for every bubble to have a place.
        for (int i = 0; i < tipCount; ++i)
            tips.push_back({stringWithFormat("Tip %d", i), 3, 0.5f, Point(100 + 150 * (i % 2), 40 + 45 * (i / 2))});
        return tips;
    }
    void layoutControls() override { ++layouts; }
    void updateSettingsChanged() override { ++settingsReads; }
    void rotateViewToOrientation(int o, bool animated) override {
        mViewOrientation = o;
        rotatedAnimated = animated;
    }
    // Only touches whose view is the layout view reach the onTouch hooks; the touch routing test
    // relies on this.
    View* touchTarget() const override { return mLayoutView.get(); }
    void onTouchDown(Point p) override { touches.push_back(stringWithFormat("down %.0f %.0f", p.x, p.y)); }
    void onTouchMove(Point p) override { touches.push_back(stringWithFormat("move %.0f %.0f", p.x, p.y)); }
    void onTouchUp(Point p) override { touches.push_back(stringWithFormat("up %.0f %.0f", p.x, p.y)); }
    // mIsMoved comes from BaseView; the touch test shows touchesMoved sets it.
    bool moved() const { return mIsMoved != 0; }

    std::vector<std::string> order;
    int mUnit = 0;
    int unitInImages = -1;
    ImagePtr menuImage;
    std::shared_ptr<Button> menu, settings;
    int tipCount = 3;
    int layouts = 0;
    int settingsReads = 0;
    bool rotatedAnimated = false;
    std::vector<std::string> touches;
};

// Asks for the screen-height-by-width frame and for the banner to be set up on did-appear; two
// tests check both.
class ProbeController : public ToolViewControllerOf<ProbeView> {
protected:
    ToolViewFrame toolViewFrame() const override { return ToolViewFrame::ScreenHeightByWidth; }
    BannerSetup bannerSetup() const override { return BannerSetup::OnDidAppear; }
};

// Walks the whole subtree depth first and collects every TooltipView, however deeply nested.
std::vector<View*> tooltips(View* root) {
    std::vector<View*> out;
    std::vector<View*> stack{root};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        if (dynamic_cast<TooltipView*>(v)) out.push_back(v);
        for (const ViewPtr& s : v->subviews()) stack.push_back(s.get());
    }
    return out;
}

class BaseViewTest : public ::testing::Test {
protected:
    // Order matters here: the manual clock is installed before the run loop reset, and the bundle
    // path and an emptied image cache come before any view loads images. Device facts are fixed,
    // sound is on and help is off. The recording shell becomes gAppDelegate.
    void SetUp() override {
        Log::setQuiet(true);
        resetGlobals();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        RunLoop::main().reset();
        Paths::setBundle(bundle.path());
        clearImageCache();
        Screen::main().setScale(1);
        UIDeviceHardware::setFactsSource([] { return UIDeviceHardware::Facts{"iPhone5,1", "iPhone", 1.0}; });
        // Two-state images: normal (red) over pressed (blue).
        twoState(30, 20)->writePNG(bundle.file("button_menu_1x.png"));
        twoState(25, 25)->writePNG(bundle.file("button_info_1x.png"));
        Files::makeDirectories(bundle.file("soundfx"));
        // The click sound the settings button plays; clicks() finds its play events in the event
        // log.
        testsupport::writeFile(bundle.file("soundfx/menu_item_rotated.mp3"), quietWav());
        SoundFiles::clearCache();
        Mixer::shared().reset();
        resetInterfaceSounds();
        EventLog::shared().clear();
        // Full volume, so a click logs its level as 1.00.
        Simulator::shared().outputVolume = 1.0;
        gSettings = Value{{kGeneralSoundEnable, Value(true)}, {kGeneralShowHelp, Value(false)}};
        shell = std::make_shared<RecordingShell>();
        gAppDelegate = shell;
    }
    // Removing every observer stops views that outlive a test from receiving later tests'
    // notifications; scale 2 and a null facts source restore what other tests expect.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeAll();
        RunLoop::main().reset();
        UIDeviceHardware::setFactsSource(nullptr);
        Screen::main().setScale(2);
        Simulator::shared().reset();
        clearImageCache();
        resetGlobals();
    }
    // Builds a w × 2h image from w·h·2 pixels in row order: the first w·h pixels are the top h
    // rows (red), the rest blue. Green stays 0 from the zeroed vector.
    static ImagePtr twoState(int w, int h) {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 2 * 4);
        for (int i = 0; i < w * h * 2; ++i) {
            const bool top = i < w * h;
            rgba[i * 4 + 0] = top ? 255 : 0;
            rgba[i * 4 + 2] = top ? 0 : 255;
            rgba[i * 4 + 3] = 255;
        }
        return Image::fromRGBA(w, h * 2, rgba.data(), 1);
    }
    std::vector<std::string> clicks() const {
        return EventLog::shared().textsWithPrefix("sound play soundfx/menu_item_rotated.mp3");
    }
    testsupport::TempDir bundle;
    std::shared_ptr<RecordingShell> shell;
};

TEST_F(BaseViewTest, InitImagesRunsInsideTheBaseInitialiserBeforeInitInfo) {
    auto v = make<ProbeView>(Rect(0, 0, 320, 480));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->order, (std::vector<std::string>{"initImages", "subclass body", "initInfo", "initSubviews"}));
    // 0 shows initImages ran before initInfo set the unit.
    EXPECT_EQ(v->unitInImages, 0);  // set later, by initInfo
    EXPECT_EQ(v->mUnit, 3);
    EXPECT_TRUE(v->menuImage);
    EXPECT_EQ(v->tag(), kToolViewTag);
    EXPECT_TRUE(v->getTile());
    EXPECT_FALSE(v->isLocked());
    EXPECT_EQ(v->orientation(), 0);
    EXPECT_EQ(v->getController(), nullptr);
    EXPECT_EQ(v->getBackgroundFile(), "");
}

// backgroundImageName is the background file when one is set, otherwise "tile_canvas" when tiled
// and "background" when not.
TEST_F(BaseViewTest, AccessorsOnlyStore) {
    auto v = make<BaseView>(Rect(0, 0, 10, 10));
    v->setLock(true);
    v->setBackgroundFile("tile_wall_dark.png");
    v->setTile(true);
    EXPECT_TRUE(v->isLocked());
    EXPECT_EQ(v->getBackgroundFile(), "tile_wall_dark.png");
    EXPECT_EQ(v->backgroundImageName(), "tile_wall_dark.png");
    v->setBackgroundFile("");
    EXPECT_EQ(v->backgroundImageName(), "tile_canvas");
    v->setTile(false);
    EXPECT_EQ(v->backgroundImageName(), "background");
}

class BackgroundDrawing : public BaseViewTest {
protected:
    ImagePtr draw(BaseView& v, const Rect& rect) {
        ImageContext ctx(v.bounds().size, 1, false);
        v.drawRect(ctx.canvas(), rect);
        return ctx.image();
    }
};

// Untiled, the 8 × 6 red image sits once at the origin, so (7, 5) is red and (9, 5) and (3, 7) are
// empty. Tiled, the 4-pixel period gives red where x mod 4 is 0 or 1 and blue where it is 2 or 3:
// x 17 → 1 → red, x 19 → 3 → blue.
TEST_F(BackgroundDrawing, PlacedOnceOrTiled) {
    Image::solid(Size(8, 6), Color::red(), 1)->writePNG(bundle.file("background_1x.png"));
    // A 4 x 4 tile: red left half, blue right half.
    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) {
        const bool left = i % 4 < 2;
        rgba[i * 4 + 0] = left ? 255 : 0;
        rgba[i * 4 + 2] = left ? 0 : 255;
        rgba[i * 4 + 3] = 255;
    }
    Image::fromRGBA(4, 4, rgba.data(), 1)->writePNG(bundle.file("tile_canvas_1x.png"));

    auto v = make<BaseView>(Rect(0, 0, 20, 20));
    ImagePtr once = draw(*v, Rect(0, 0, 20, 20));
    EXPECT_EQ(once->pixel(7, 5), kRed);
    EXPECT_EQ(once->pixel(9, 5), kNone);  // drawn once at its own size
    EXPECT_EQ(once->pixel(3, 7), kNone);

    v->setTile(true);
    ImagePtr tiled = draw(*v, Rect(0, 0, 20, 20));
    EXPECT_EQ(tiled->pixel(1, 1), kRed);
    EXPECT_EQ(tiled->pixel(3, 1), kBlue);
    EXPECT_EQ(tiled->pixel(17, 18), kRed);
    EXPECT_EQ(tiled->pixel(19, 19), kBlue);

    // A partial redraw fills only its rectangle, with the tiles lined up on the view's origin.
    ImagePtr part = draw(*v, Rect(6, 6, 6, 6));
    EXPECT_EQ(part->pixel(1, 1), kNone);
    // Inside the rectangle 6..12, x 7 → 7 mod 4 = 3 → blue and x 9 → 1 → red, so the tiles follow
    // the view origin, not the rectangle's; (1, 1) and (13, 13) lie outside it.
    EXPECT_EQ(part->pixel(7, 7), kBlue);
    EXPECT_EQ(part->pixel(9, 9), kRed);
    EXPECT_EQ(part->pixel(13, 13), kNone);
}

// An unknown background file draws nothing and does not fail; the pixel stays transparent.
TEST_F(BackgroundDrawing, AMissingImageDrawsNothing) {
    auto v = make<BaseView>(Rect(0, 0, 10, 10));
    v->setBackgroundFile("no_such_image.png");
    ImagePtr out = draw(*v, Rect(0, 0, 10, 10));
    EXPECT_EQ(out->pixel(5, 5), kNone);
}

// Each button is as large as one half of its two-state image and shows the normal half, the
// pressed half while highlighted; both answer to the bundle name.
TEST_F(BaseViewTest, MenuAndSettingsButtonsShowOneHalfOfTheirImage) {
    auto v = make<ProbeView>(Rect(0, 0, 320, 480));
    struct Case {
        Button* button;
        Size size;
        const char* name;
    };
    for (const Case& c : {Case{v->menu.get(), Size(30, 20), "button_menu.png"},
                          Case{v->settings.get(), Size(25, 25), "button_info.png"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->frame().size, c.size);
        EXPECT_FALSE(c.button->currentImage());
        for (bool pressed : {false, true}) {
            // Highlighted shows the blue lower half, normal the red upper half; both corners are
            // probed, so the whole button must show one half.
            c.button->setHighlighted(pressed);
            ImageContext ctx(c.size, 1, false);
            c.button->drawRect(ctx.canvas(), c.button->bounds());
            const ImagePtr shot = ctx.image();
            const Pixel want = pressed ? kBlue : kRed;
            EXPECT_EQ(shot->pixel(2, 2), want);
            EXPECT_EQ(shot->pixel(int(c.size.width) - 2, int(c.size.height) - 2), want);
            EXPECT_EQ(c.button->debugImageName(), c.name);
        }
        c.button->setHighlighted(false);
    }
}

// The menu button calls showMenu on the shell at once and plays no click; once gAppDelegate is
// gone, the same action must do nothing.
TEST_F(BaseViewTest, MenuButtonAsksTheShellForTheMenuWithoutASound) {
    auto v = make<ProbeView>(Rect(0, 0, 320, 480));
    EXPECT_EQ(v->menu->frame().size, Size(30, 20));
    v->menu->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(shell->calls, std::vector<std::string>{"showMenu"});
    EXPECT_TRUE(clicks().empty());
    gAppDelegate.reset();
    v->menu->sendActionsForControlEvents(ControlEvent::TouchUpInside);  // no shell: nothing, no crash
}

// The click plays during the action, while the switch to settings waits for the run loop and
// passes the view's controller to the shell.
TEST_F(BaseViewTest, SettingsButtonClicksAndSwitchesAfterTheCurrentEvent) {
    auto controller = make<ProbeController>();
    auto* v = dynamic_cast<ProbeView*>(controller->view());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->settings->tag(), 1357);
    v->settings->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(clicks(), std::vector<std::string>{"sound play soundfx/menu_item_rotated.mp3 1.00"});
    EXPECT_TRUE(shell->calls.empty());  // deferred
    RunLoop::main().runPending();
    EXPECT_EQ(shell->calls, std::vector<std::string>{"switchToSettingsFromTool"});
    EXPECT_EQ(shell->controller, controller.get());
}

// Sound switched off and zero output volume each silence the click on their own, and each call
// still switches once.
TEST_F(BaseViewTest, SettingsButtonIsSilentWithSoundOffOrNoVolumeButStillSwitches) {
    auto controller = make<ProbeController>();
    auto* v = dynamic_cast<ProbeView*>(controller->view());
    gSettings.set(kGeneralSoundEnable, Value(false));
    v->onInfo();
    gSettings.set(kGeneralSoundEnable, Value(true));
    Simulator::shared().outputVolume = 0;
    v->onInfo();
    RunLoop::main().runPending();
    EXPECT_TRUE(clicks().empty());
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"switchToSettingsFromTool", "switchToSettingsFromTool"}));
}

// The global screen size must be set before view() first runs; height-by-width swaps it to 480 ×
// 320, and a second view() call returns the same view.
TEST_F(BaseViewTest, ControllerMakesTheViewOnceOverItsFrame) {
    gScreenWidth = 320;
    gScreenHeight = 480;
    auto controller = make<ProbeController>();
    View* v = controller->view();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->frame(), Rect(0, 0, 480, 320));
    EXPECT_EQ(dynamic_cast<BaseView*>(v)->getController(), controller.get());
    EXPECT_EQ(controller->view(), v);
    EXPECT_EQ(ToolViewController::frameFor(ToolViewFrame::ScreenWidthByHeight), Rect(0, 0, 320, 480));
    EXPECT_EQ(ToolViewController::frameFor(ToolViewFrame::MainScreenBounds), Screen::main().bounds());
}

// Tooltips get tags counting up from 9981, one per tip, and sit in the layout view. Showing again
// replaces them. With 14 tips only ten appear, up to 9990. Hiding removes only TooltipViews, so
// the plain view tagged 9985 stays, and showing again brings back ten.
TEST_F(BaseViewTest, HelpTooltipsAreTaggedAndRemoved) {
    auto v = make<ProbeView>(Rect(0, 0, 320, 480));
    v->showHelp();
    std::vector<View*> shown = tooltips(v.get());
    ASSERT_EQ(shown.size(), 3u);
    for (int tag = 9981; tag <= 9983; ++tag) {
        View* t = v->layoutView()->viewWithTag(tag);
        ASSERT_TRUE(dynamic_cast<TooltipView*>(t)) << tag;
        EXPECT_EQ(t->superview(), v->layoutView());
    }
    // Shown again: replaced, not doubled.
    v->showHelp();
    EXPECT_EQ(tooltips(v.get()).size(), 3u);
    // At most ten.
    v->tipCount = 14;
    v->showHelp();
    EXPECT_EQ(tooltips(v.get()).size(), 10u);
    EXPECT_TRUE(v->viewWithTag(9990));
    // A view in the tag range that is not a tooltip stays.
    auto other = make<View>(Rect());
    other->setTag(9985);
    v->addSubview(other);
    NotificationCenter::defaultCenter().post(kNotifyHideHelp);
    EXPECT_TRUE(tooltips(v.get()).empty());
    EXPECT_EQ(other->superview(), v.get());
    NotificationCenter::defaultCenter().post(kNotifyShowHelp);
    EXPECT_EQ(tooltips(v.get()).size(), 10u);
}

// With these arguments the frame's right edge lands exactly on the point's x and its vertical
// middle within half a point of its y; tooltips take no touches.
TEST_F(BaseViewTest, TooltipArrowTipSitsOnItsPoint) {
    auto t = makeWith<TooltipView>(&TooltipView::initWithMessage, std::string("Tap here"), 3, 0.5f, Point(100, 50));
    ASSERT_TRUE(t);
    const Rect f = t->frame();
    EXPECT_DOUBLE_EQ(f.maxX(), 100);  // arrow on the right side, pointing at the point
    EXPECT_NEAR(f.midY(), 50, 0.5);
    EXPECT_FALSE(t->isUserInteractionEnabled());
    EXPECT_EQ(t->debugText(), "Tap here");
}

// Help is off when the view is built; a relayout reads the setting again and shows the three tips.
TEST_F(BaseViewTest, HelpFollowsTheSettingAfterEachRelayout) {
    auto v = make<ProbeView>(Rect(0, 0, 320, 480));
    EXPECT_TRUE(tooltips(v.get()).empty());
    gSettings.set(kGeneralShowHelp, Value(true));
    v->relayoutSubviews();
    EXPECT_EQ(tooltips(v.get()).size(), 3u);
}

// Before an ad loads, the layout view fills the frame and the banner is detached. With
// gBannerAdLoaded set, kDidReceiveAd adds the banner at y 0, centred at x 160 (half of 320),
// shifts the layout view down by its height, lays out once more and asks the shell to bring the ad
// to the top. didReceiveAd with no ad loaded removes the banner and restores the full frame.
TEST_F(BaseViewTest, BannerMovesTheLayoutViewDown) {
    shell->banner = make<BannerView>(Rect(0, 0, 320, 50));
    auto v = make<ProbeView>(Rect(0, 0, 320, 480));
    EXPECT_EQ(v->layoutView()->frame(), Rect(0, 0, 320, 480));  // no banner loaded
    EXPECT_EQ(shell->banner->superview(), nullptr);
    const int layoutsBefore = v->layouts;

    gBannerAdLoaded = true;
    NotificationCenter::defaultCenter().post(kDidReceiveAd);
    const double h = shell->banner->bounds().height();
    EXPECT_EQ(shell->banner->superview(), v.get());
    EXPECT_EQ(shell->banner->frame().y(), 0);
    EXPECT_EQ(shell->banner->center().x, 160);
    EXPECT_EQ(v->layoutView()->frame(), Rect(0, h, 320, 480 - h));
    EXPECT_EQ(shell->calls.back(), "bringAdViewToTop");
    EXPECT_EQ(v->layouts, layoutsBefore + 1);

    gBannerAdLoaded = false;
    v->didReceiveAd();
    EXPECT_EQ(shell->banner->superview(), nullptr);
    EXPECT_EQ(v->layoutView()->frame(), Rect(0, 0, 320, 480));
}

// The banner is detached first so only the appearance calls can attach it: will-appear does
// nothing for this controller, and did-appear attaches it only on the next runPending.
TEST_F(BaseViewTest, ControllerSetsUpTheBannerAfterItsAppearanceCall) {
    shell->banner = make<BannerView>(Rect(0, 0, 320, 50));
    gBannerAdLoaded = true;
    auto controller = make<ProbeController>();
    View* v = controller->view();
    shell->banner->removeFromSuperview();
    controller->viewWillAppear(false);
    RunLoop::main().runPending();
    EXPECT_EQ(shell->banner->superview(), nullptr);  // this one sets up on did-appear
    controller->viewDidAppear(false);
    EXPECT_EQ(shell->banner->superview(), nullptr);  // deferred
    RunLoop::main().runPending();
    EXPECT_EQ(shell->banner->superview(), v);
}

// kNotifyCloseUnitPicker leads to a settings read, and a device orientation change rotates the
// view animated. Once the view is released, the later posts and the orientation change run with no
// view to reach.
TEST_F(BaseViewTest, ObserversReachTheViewUntilItGoes) {
    auto v = make<ProbeView>(Rect(0, 0, 320, 480));
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    EXPECT_EQ(v->settingsReads, 1);
    Device::current().beginGeneratingDeviceOrientationNotifications();
    Device::current().setOrientation(3);
    EXPECT_EQ(v->orientation(), 3);
    EXPECT_TRUE(v->rotatedAnimated);
    v.reset();
    // The view is gone: its observers went with it.
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    NotificationCenter::defaultCenter().post(kNotifyShowHelp);
    Device::current().setOrientation(1);
    Device::current().reset();
}

// Touches on the layout view reach the hooks with their location, and a move sets the moved flag.
// Touches on the menu button and an empty touch set leave no record.
TEST_F(BaseViewTest, TouchesOnTheTargetAreRoutedOthersIgnored) {
    auto v = make<ProbeView>(Rect(0, 0, 320, 480));
    Touch onLayout;
    onLayout.mView = v->layoutView()->sharedFromThis();
    onLayout.mLocation = Point(12, 34);
    Touch onButton;
    onButton.mView = v->menu;
    onButton.mLocation = Point(5, 5);
    v->touchesBegan({&onLayout}, nullptr);
    EXPECT_FALSE(v->moved());
    v->touchesMoved({&onLayout}, nullptr);
    EXPECT_TRUE(v->moved());
    v->touchesEnded({&onLayout}, nullptr);
    v->touchesBegan({&onButton}, nullptr);
    v->touchesEnded({&onButton}, nullptr);
    v->touchesEnded({}, nullptr);
    EXPECT_EQ(v->touches, (std::vector<std::string>{"down 12 34", "move 12 34", "up 12 34"}));
}

}  // namespace
