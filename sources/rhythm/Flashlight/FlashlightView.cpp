// The flashlight's construction, torch operations, the mode switch, the slide switch, strobe,
// SOS, the shell's messages, the strip, layout and help. The drawer is in FlashlightMorse.cpp,
// the knob in FlashlightKnob.cpp.
#include "rhythm/Flashlight/FlashlightView.h"

#include <algorithm>
#include <cmath>

#include "Common/CustomAlertView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/HoleScreenView.h"
#include "Common/InterfaceSounds.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "Common/UIDeviceHardware.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Torch.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "rhythm/Flashlight/FlashlightParts.h"
#include "rhythm/Flashlight/StrobeConfigurationPageView.h"

namespace {

// Registers the flashlight tool at static initialisation. The factory makes its view controller,
// and isToolView recognises a FlashlightView by its dynamic type.
ToolRegistrar gRegistrar(kToolFlashlight, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<FlashlightViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<FlashlightView*>(v) != nullptr; },
});

// A release faster than this counts as a flick. The slide switch then decides by direction alone,
// and both the switch and the strip snap in 0.1 s instead of 0.15 s.
constexpr double kFlickSpeed = 300;  // points per second
// Number of 0.1-second relighting attempts that resume makes in steady mode, so about two seconds
// in all.
constexpr int kRetryRequests = 20;

// Makes a transparent view that takes no touches, sized to its picture. A missing picture is
// logged and leaves a zero-size view instead of failing.
std::shared_ptr<ImageView> imageView(const char* name) {
    auto view = make<ImageView>(Rect());
    const ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Flashlight: image %s is missing", name);
    view->setImage(image);
    if (image) view->setFrame(Rect(Point(0, 0), image->size()));
    view->setBackgroundColor(Color::clear());
    view->setOpaque(false);
    view->setUserInteractionEnabled(false);
    return view;
}

// A button as wide as its two-state picture and half as high.
std::shared_ptr<Button> twoStateButton(const char* name) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Flashlight: image %s is missing", name);
    ::setBackgroundImage(*button, image);
    // The picture holds both button states stacked, so the button takes half its height. Without a
    // picture the button falls back to 44 by 44.
    const Size s = image ? Size(image->size().width, std::round(image->size().height / 2)) : Size(44, 44);
    button->setFrame(Rect(Point(0, 0), s));
    button->setShowsTouchWhenHighlighted(false);
    return button;
}

// (parent - child) / 2 in whole points.
double centred(double parent, double child) { return std::trunc((parent - child) / 2); }

}  // namespace

// ---- Creation ----

FlashlightView::~FlashlightView() {
    // Every timer is invalidated so none fires into a view being destroyed. The Morse engine is
    // shared, so it is stopped only while this view is still its delegate, leaving another owner's
    // transmission running.
    for (auto* t : {&mTimer, &mTryToTurnTorchOnTimer, &mAlertTimer})
        if (*t) (*t)->invalidate();
    if (mMorse && mMorse->delegate().get() == static_cast<MorseCodeDelegate*>(this)) mMorse->stop();
    // Detaches from both text views so they cannot call back into this object once it is gone.
    if (mMorseTextTextView) mMorseTextTextView->setDelegate(nullptr);
    if (mMorseCodeTextView) mMorseCodeTextView->setDelegate(nullptr);
}

// Works only once the view is owned by a shared_ptr; initWithFrame needs it to hand itself to the
// Morse engine.
std::shared_ptr<FlashlightView> FlashlightView::self() {
    return std::static_pointer_cast<FlashlightView>(shared_from_this());
}

// Fields get their starting values before initSubviews, because building the head calls
// setStrobeConfig with mStrobe. The knob is placed before the first relayout lays everything out.
bool FlashlightView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setBackgroundFile("clear");
    setBackgroundColor(Color::rgb255(32, 32, 32));
    setOpaque(true);
    setTag(kToolViewTag);
    mViewOrientation = 1;
    mStrobe = kModeSteady;
    mTorchOn = false;
    mAllAngle = mDownAngle = mMoveAngle = 0;
    // Asked once here; the switch logic relies on this flag, while the torch helpers below ask the
    // device each time.
    mTorchSupported = checkTorchSupported();
    mMorseOffset = 0;
    initNotifications();
    mMorse = MorseCode::sharedInstance();
    // The engine keeps only a weak reference, so it never keeps the view alive.
    mMorse->setDelegate(std::weak_ptr<MorseCodeDelegate>(self()));
    initSubviews();
    placeKnob();
    relayoutSubviews();
    prepareBannerAd();
    // Without a torch the user is told after 1.5 s. The timer is kept in mAlertTimer so the
    // destructor can cancel it.
    if (!mTorchSupported) {
        // Dropped when the flashlight is gone by then.
        std::weak_ptr<View> weak = weak_from_this();
        mAlertTimer = RunLoop::main().performAfter(1.5, [weak] {
            if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->showAlert();
        });
    }
    return true;
}

void FlashlightView::initNotifications() { registerInstrumentObservers(); }

void FlashlightView::initSubviews() {
    // The head is brought to the front after the drawer is built, so the drawer lies beneath it.
    // The body is added after both and so lies over them.
    createLayoutView();
    buildHead();
    buildDrawer();
    mLayoutView->bringSubviewToFront(mHeadView.get());
    buildBody();

    // The torch is round: its sides fall into shadow.
    mEdgeShadeView = make<EdgeShadeView>(mLayoutView->bounds());
    mLayoutView->addSubview(mEdgeShadeView);

    // The strip's pointer stays at the centre line, over the head's lower edge.
    mStrobePointerView = imageView("flashlight_strobe_pointer.png");
    mLayoutView->addSubview(mStrobePointerView);

    mMenuButton = makeMenuButton();
    mMenuButton->setBackgroundColor(Color::clear());
    mLayoutView->addSubview(mMenuButton);
    mInfoButton = makeSettingsButton();
    mLayoutView->addSubview(mInfoButton);

    // Brings the Morse text views and the transmit button into line with the starting mode before
    // any help is shown.
    updateTextViewState();
    updateTransmitButtonState();
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

void FlashlightView::buildHead() {
    const ImagePtr head = loadImageWithName("flashlight_head.png");
    if (!head) TR_LOG("Flashlight: image flashlight_head.png is missing");
    // The head's height comes from its picture, or 96 when the picture is missing. Each strip page
    // is one layout width wide and they sit side by side, so the head is two pages wide and can
    // wrap by a page.
    const double W = mLayoutView->bounds().width();
    const double h = head ? head->size().height : 96;
    mHeadView = make<View>(Rect(0, 0, W, h));
    mHeadView->setBackgroundColor(Color::clear());
    for (int i = 0; i < 2; ++i) {
        mPages[i] = make<StrobeConfigurationPageView>(Rect(0, 0, W, h));
        // Tags 1 and 2 tell the two pages apart.
        mPages[i]->setTag(i + 1);
        setX(*mPages[i], i * mPages[i]->bounds().width());
        mHeadView->addSubview(mPages[i]);
    }
    setWidth(*mHeadView, 2 * mPages[0]->bounds().width());
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->maximumNumberOfTouches = 1;
    std::weak_ptr<View> weak = weak_from_this();
    // Gesture and button targets capture the view weakly, so they never keep it alive and do
    // nothing once it is gone.
    pan->addTarget([weak](GestureRecognizer* g) {
        if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->panningHead(*static_cast<PanGestureRecognizer*>(g));
    });
    mHeadView->addGestureRecognizer(pan);
    mLayoutView->addSubview(mHeadView);
    // Places the strip on the starting mode without animation.
    setStrobeConfig(mStrobe, false);
}

void FlashlightView::buildBody() {
    View& layout = *mLayoutView;
    const double W = layout.bounds().width();
    const double headH = mHeadView->bounds().height();
    // The body fills the layout below the head, and its height is clamped so it is never negative.
    mBodyView = make<StretchedImageView>(Rect(0, headH, W, std::max(0.0, layout.bounds().height() - headH)));
    mBodyView->setImageName("flashlight_body.png");
    mBodyView->setUserInteractionEnabled(true);
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->maximumNumberOfTouches = 1;
    std::weak_ptr<View> weak = weak_from_this();
    pan->addTarget([weak](GestureRecognizer* g) {
        if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->panningBody(*static_cast<PanGestureRecognizer*>(g));
    });
    // Lets the body decide, touch by touch, whether its pan may begin. With the view gone, no
    // touch is taken.
    pan->shouldReceiveTouch = [weak](GestureRecognizer*, Touch* t) {
        auto v = std::static_pointer_cast<FlashlightView>(weak.lock());
        return v && v->shouldBodyReceiveTouch(t);
    };
    mBodyView->addGestureRecognizer(pan);
    layout.addSubview(mBodyView);

    // The grips down both sides, the right one mirrored.
    const ImagePtr top = loadImageWithName("flashlight_handle_top.png");
    const ImagePtr bottom = loadImageWithName("flashlight_handle_bottom.png");
    if (!top || !bottom) TR_LOG("Flashlight: the handle images are missing");
    for (int i = 0; i < 2; ++i) {
        mHandleViews[i] = imageView("flashlight_handle_top.png");
        // Both grips load the top picture; the right one then swaps to a horizontally mirrored
        // copy.
        if (i == 1 && top) mHandleViews[i]->setImage(imageByHFlipping(top));
        mBodyView->addSubview(mHandleViews[i]);
        // Each strip under a grip is as wide as the bottom picture and tiles it as a pattern, so
        // it can take any height; layoutControls sets that height.
        mHandleStrips[i] = make<View>(Rect(0, 0, bottom ? bottom->size().width : 0, 0));
        mHandleStrips[i]->setUserInteractionEnabled(false);
        mHandleStrips[i]->setOpaque(false);
        if (bottom) mHandleStrips[i]->setBackgroundColor(Color::patternImage(i == 1 ? imageByHFlipping(bottom) : bottom));
        mBodyView->addSubview(mHandleStrips[i]);
    }

    mArrowView = imageView("flashlight_arrow.png");
    mBodyView->addSubview(mArrowView);

    // The knob round the SOS button.
    mWheelBkgrView = imageView("flashlight_knob_bkg.png");
    // Touches are turned back on because imageView disables them, and a parent that takes no
    // touches would block the SOS button inside it.
    mWheelBkgrView->setUserInteractionEnabled(true);
    mBodyView->addSubview(mWheelBkgrView);
    mWheelView = imageView("flashlight_knob.png");
    mWheelBkgrView->addSubview(mWheelView);
    mSOSButton = twoStateButton("flashlight_button_sos.png");
    mSOSButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->onToggleSOS();
    });
    mWheelBkgrView->addSubview(mSOSButton);

    // The slide switch and its LED.
    mSwitchBackgroundView = imageView("flashlight_switch_bkg.png");
    // Touches are turned back on here for the same reason, so the switch knob inside can be tapped
    // and dragged.
    mSwitchBackgroundView->setUserInteractionEnabled(true);
    mBodyView->addSubview(mSwitchBackgroundView);
    mSwitchButton = Button::buttonWithType(ButtonType::Custom);
    const ImagePtr knob = loadImageWithName("flashlight_switch_button.png");
    if (!knob) TR_LOG("Flashlight: image flashlight_switch_button.png is missing");
    mSwitchButton->setBackgroundImage(knob);
    mSwitchButton->setBackgroundColor(Color::clear());
    mSwitchButton->setAdjustsImageWhenHighlighted(false);
    // Without its picture the knob falls back to 48 by 60.
    mSwitchButton->setFrame(Rect(Point(0, 0), knob ? knob->size() : Size(48, 60)));
    // A tap toggles the torch. A drag goes to panningSwitchButton, which may also toggle when the
    // finger lifts.
    mSwitchButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->onToggleTorch();
    });
    auto switchPan = std::make_shared<PanGestureRecognizer>();
    switchPan->maximumNumberOfTouches = 1;
    switchPan->addTarget([weak](GestureRecognizer* g) {
        if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock()))
            v->panningSwitchButton(*static_cast<PanGestureRecognizer*>(g));
    });
    mSwitchButton->addGestureRecognizer(switchPan);
    mSwitchBackgroundView->addSubview(mSwitchButton);
    // The LED is a child of the knob, so it moves with it.
    mStatusLed = imageView("flashlight_switch_led_off.png");
    mSwitchButton->addSubview(mStatusLed);
}

// ---- Torch ----

bool FlashlightView::checkTorchSupported() { return Torch::shared().hasTorch(); }

bool FlashlightView::isTorchOn() { return checkTorchSupported() && Torch::shared().isTorchOn(); }

// Flips whatever state the device reports, so strobe blinking follows the real torch rather than a
// stored flag. Does nothing without a torch.
void FlashlightView::toggleTorch() {
    Torch& torch = Torch::shared();
    if (!torch.hasTorch()) return;
    if (torch.isTorchOn())
        torch.setTorchModeOff();
    else
        torch.setTorchModeOn();
}

void FlashlightView::toggleTorch(bool on) {
    Torch& torch = Torch::shared();
    if (!torch.hasTorch()) return;
    if (on)
        torch.setTorchModeOn();
    else
        torch.setTorchModeOff();
}

void FlashlightView::setTorchToLevel(float level) {
    Torch& torch = Torch::shared();
    if (!torch.hasTorch() || !torch.isTorchOn()) return;
    double l = level;
    if (!std::isfinite(l) || l >= 1) l = Torch::kMaxTorchLevel;
    else if (l <= 0) l = kMinimumTorchLevel;
    torch.setTorchModeOnWithLevel(l);
}

// Straight to the stored level: lighting at the maximum first would flash the LED at full power.
void FlashlightView::lightSteady() {
    Torch& torch = Torch::shared();
    if (!torch.hasTorch()) return;
    // Uses the same kind of clamp as setTorchToLevel, but turns the torch on instead of needing it
    // on. A level of 0 or below gives kMinimumTorchLevel, and anything above 1 gives 1.
    const float b = storedBrightness();
    torch.setTorchModeOnWithLevel(b <= 0 ? kMinimumTorchLevel : std::min(1.0f, b));
}

// ---- The mode switch ----

void FlashlightView::cancelRetry() {
    if (mTryToTurnTorchOnTimer) mTryToTurnTorchOnTimer->invalidate();
    mTryToTurnTorchOnTimer.reset();
}

void FlashlightView::cancelStrobe() {
    if (mTimer && mTimer->isValid()) mTimer->invalidate();
    mTimer.reset();
}

void FlashlightView::stopMorse() {
    if (mMorse) mMorse->stop();
    stopMorseSound(1);
}

// True only while resume's relighting attempts are still running.
bool FlashlightView::retryPending() const { return mTryToTurnTorchOnTimer && mTryToTurnTorchOnTimer->isValid(); }

bool FlashlightView::strobeRunning() const { return mTimer && mTimer->isValid(); }

// Every mode change and every on/off goes through here. It always clears the retry timer, the
// strobe timer and any Morse transmission first. It then starts only what the current mode needs,
// and finally brings the slide switch and LED into line with mTorchOn.
void FlashlightView::toggleSwitch(bool on) {
    // Whatever asked, the user's latest choice wins over the requests of a resume.
    cancelRetry();
    // Without a torch the switch stays off and nothing starts.
    if (on && !mTorchSupported) on = false;
    mTorchOn = on;
    cancelStrobe();
    stopMorse();
    // For a negative mode value, the torch is turned off before that mode's own branch runs.
    if (mStrobe < 0) toggleTorch(false);
    if (mStrobe == kModeSOS) {
        if (on) {
            // SOS always loops at the stored speed, whatever the looping setting says, and sends a
            // one-character text.
            mMorse->setLooping(true);
            mMorse->setWPM(storedMorseSpeed());
            std::string prosign;
            prosign += "\xE2\x90\x80";  // U+2400
            mMorse->setText(prosign);
            mMorse->start();
        } else {
            mMorse->stop();
            toggleTorch(false);
            stopMorseSound(1);
        }
    } else if (mStrobe == kModeMorse) {
        updateTextViewState();
        if (on) {
            // Morse mode follows the stored looping setting and sends the drawer's text. With no
            // text view it sends an empty string.
            mMorse->setLooping(gSettings[kSettingFlashlightMorseTransmissionLoop].boolValue());
            mMorse->setWPM(storedMorseSpeed());
            mMorse->setText(mMorseTextTextView ? mMorseTextTextView->text() : std::string());
            mMorse->start();
        } else {
            mMorse->stop();
            toggleTorch(false);
            stopMorseSound(1);
            // Turning off clears the lit part of both text views and the progress, so the next
            // send starts again from the beginning.
            if (mMorseCodeTextView) mMorseCodeTextView->setLitLength(0);
            if (mMorseTextTextView) mMorseTextTextView->setLitLength(0);
            resetMorseProgress();
        }
        updateTransmitButtonState();
    } else if (mStrobe == kModeSteady) {
        if (on)
            lightSteady();
        else
            toggleTorch(false);
    } else if (on) {
        toggleTorch(true);
        std::weak_ptr<View> weak = weak_from_this();
        mTimer = Timer::scheduled(1.0 / mStrobe, true, [weak](Timer&) {
            if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->onBlink();
        });
    } else {
        toggleTorch(false);
    }
    updateSwitchButtonState();
}

// The LED follows the device's real state on every tick.
void FlashlightView::onBlink() {
    toggleTorch();
    updateStatusLed(isTorchOn());
}

void FlashlightView::showUnavailableAlert() {
    if (auto alert = makeWith<AlertView>(&AlertView::initWithTitle, LocalizedString("Warning!"),
                                         LocalizedString("Flashlight is currently unavailable!"), LocalizedString("Close"),
                                         std::vector<std::string>{}))
        alert->show();
}

// Flips the stored choice only when the device has a torch and it is available right now.
// Otherwise it shows the matching alert and puts the switch back at the unchanged mTorchOn. That
// also undoes a drag that moved the knob.
void FlashlightView::onToggleTorch() {
    if (mTorchSupported && Torch::shared().isTorchAvailable()) {
        mTorchOn = !mTorchOn;
        toggleSwitch(mTorchOn);
        return;
    }
    if (mTorchSupported)
        showUnavailableAlert();
    else
        showAlert();
    updateSwitchButtonState();
}

// Shows the matching alert and returns false when the torch is missing or currently unavailable.
bool FlashlightView::userMayLight() {
    if (!mTorchSupported) {
        showAlert();
        return false;
    }
    if (!Torch::shared().isTorchAvailable()) {
        showUnavailableAlert();
        return false;
    }
    return true;
}

// In SOS mode this button acts as the on/off switch. From any other mode it calls
// openMorseMode(false) over 0.25 s, enters SOS and lights at once if it may, then scrolls the
// strip to SOS with a click.
void FlashlightView::onToggleSOS() {
    if (mStrobe == kModeSOS) {
        onToggleTorch();
        return;
    }
    openMorseMode(false, 0.25);
    mStrobe = kModeSOS;
    if (userMayLight()) {
        mTorchOn = true;
        toggleSwitch(true);
    } else {
        // Even when lighting is refused, toggleSwitch(false) still stops whatever the previous
        // mode had started and resets the switch.
        toggleSwitch(false);
    }
    setStrobeConfig(kModeSOS, true);
}

// ---- Slide switch and LED ----

void FlashlightView::updateStatusLed(bool on) {
    // The flag is kept even before the LED view exists.
    mStatusLedOn = on;
    if (!mStatusLed) return;
    const char* name = on ? "flashlight_switch_led_on.png" : "flashlight_switch_led_off.png";
    const ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Flashlight: image %s is missing", name);
    mStatusLed->setImage(image);
}

// The knob's on rest is twice the side margin below the slot's top, and switchOffY mirrors this at
// the bottom. Example: a slot 60 wide and a knob 48 wide give a margin of 6, so on is y 12. With a
// slot 200 high and a knob 60 high, off is 200 - 12 - 60 = 128.
double FlashlightView::switchOnY() const {
    const double m = centred(mSwitchBackgroundView->bounds().width(), mSwitchButton->bounds().width());
    return 2 * m;
}

double FlashlightView::switchOffY() const {
    const double m = centred(mSwitchBackgroundView->bounds().width(), mSwitchButton->bounds().width());
    return mSwitchBackgroundView->bounds().height() - 2 * m - mSwitchButton->bounds().height();
}

void FlashlightView::moveSwitchButton(bool on, double duration) {
    if (!mSwitchButton || !mSwitchBackgroundView) return;
    const double y = on ? switchOnY() : switchOffY();
    // With no window there is nothing to animate, so the knob jumps straight to its rest. The
    // animation holds the button only weakly.
    if (duration <= 0 || !window()) {
        setY(*mSwitchButton, y);
    } else {
        std::weak_ptr<View> button = mSwitchButton;
        View::animate(duration, [button, y] {
            if (auto b = button.lock()) setY(*b, y);
        });
    }
    // The knob's bubble follows it (once shown: the first relayout shows the help).
    if (window()) refreshHelp();
}

// The LED and the knob follow mTorchOn, not the device. They keep showing the user's choice while
// a strobe or a Morse pause has the torch dark.
void FlashlightView::updateSwitchButtonState() {
    updateStatusLed(mTorchOn);
    moveSwitchButton(mTorchOn, 0.15);
}

void FlashlightView::panningSwitchButton(PanGestureRecognizer& pan) {
    if (!mSwitchButton) return;
    // The translation is measured from where the drag began. On each change it is added to the
    // knob's starting y and clamped between the on and off rests.
    const double dy = pan.translationInView(mSwitchBackgroundView.get()).y;
    const double top = switchOnY(), bottom = switchOffY();
    switch (pan.state()) {
    case GestureState::Began:
        // mStartPos is also used by panningHead for the strip.
        mStartPos = mSwitchButton->frame().y();
        break;
    case GestureState::Changed:
        setY(*mSwitchButton, std::clamp(mStartPos + dy, top, bottom));
        break;
    case GestureState::Ended:
    case GestureState::Cancelled: {
        // On release, a flick decides by direction alone: up means on. A slow drag means on only
        // if it moved up more than a third of the travel. Example: with top 12 and bottom 128 the
        // travel is 116, so a slow drag must end above -38.7. If the result differs from mTorchOn,
        // onToggleTorch runs, and it may refuse and move the knob back.
        const double v = pan.velocityInView(mSwitchBackgroundView.get()).y;
        const bool fast = std::fabs(v) > kFlickSpeed;
        const double travel = bottom - top;
        const bool on = fast ? dy < 0 : dy < -travel / 3;
        moveSwitchButton(on, fast ? 0.1 : 0.15);
        if (on != mTorchOn) onToggleTorch();
        break;
    }
    default: break;
    }
}

// ---- Shell ----

void FlashlightView::pause() {
    // Stops everything that drives the torch and turns the torch off. mTorchOn is kept, so resume
    // can restart the chosen mode, and the switch still shows on.
    cancelRetry();
    cancelStrobe();
    if (mMorse) mMorse->stop();
    toggleTorch(false);
    stopMorseSound(1);
    updateSwitchButtonState();
}

// Non-steady modes restart through toggleSwitch. Steady mode asks again repeatedly instead of
// once.
void FlashlightView::resume() {
    if (!mTorchOn) return;
    if (mStrobe != kModeSteady) {
        toggleSwitch(true);
        return;
    }
    // The torch may still be held by whatever had it: ask again for two seconds.
    cancelRetry();
    // The counter is a shared int captured by the timer's closure, so every tick sees the same
    // count. After kRetryRequests ticks the timer stops itself and clears the field; each tick
    // before that calls lightSteady again.
    auto count = std::make_shared<int>(0);
    std::weak_ptr<View> weak = weak_from_this();
    mTryToTurnTorchOnTimer = Timer::scheduled(0.1, true, [weak, count](Timer& timer) {
        auto v = std::static_pointer_cast<FlashlightView>(weak.lock());
        if (!v) {
            timer.invalidate();
            return;
        }
        ++*count;
        if (*count <= kRetryRequests) {
            v->lightSteady();
        } else {
            timer.invalidate();
            v->mTryToTurnTorchOnTimer.reset();
        }
    });
}

void FlashlightView::showAlert() {
    if (auto alert = CustomAlertView::alertWith(LocalizedString("Your device has no flashlight!"), {LocalizedString("Close")}))
        alert->show();
}

// Clicks only when interface sounds are enabled and the output volume is above zero.
void FlashlightView::playClick() {
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playClickSound(1.0f);
}

// ---- Strobe strip ----

StrobeConfigurationPageView* FlashlightView::stripPage() const { return mPages[0].get(); }

// Shifts the head so the chosen mode's mark on the first page sits at the screen's centre. It then
// wraps by one page width so the two pages still cover the screen. Example: W 320, page 320, head
// 640, mark at 100 gives g = 60 > 0, so g becomes -260.
void FlashlightView::setStrobeConfig(int value, bool animated) {
    if (!mHeadView || !mPages[0]) return;
    const double W = bounds().width(), P = mPages[0]->bounds().width();
    double g = W / 2 - mPages[0]->getPositionOfStrobe(value);
    if (g > 0) g -= P;
    if (g < -(mHeadView->bounds().width() - W)) g += P;
    // Without animation, or with no window, the head jumps and no click plays.
    if (!animated || !window()) {
        setX(*mHeadView, g);
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    ViewPtr head = mHeadView;
    View::animate(0.15, 0, AnimationOption::CurveLinear, [head, g] { setX(*head, g); },
                  [weak](bool) {
                      if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->playClick();
                  });
}

void FlashlightView::panningHead(PanGestureRecognizer& pan) {
    if (!mHeadView || !mPages[0]) return;
    const double W = bounds().width(), P = mPages[0]->bounds().width();
    const double span = mHeadView->bounds().width() - W;
    if (pan.state() == GestureState::Began) {
        mStartPos = mHeadView->frame().x();
        // Remembers the starting x and the mode last clicked for, so the click plays once per mode
        // crossed, not on every frame.
        mPanningStrobe = mStrobe;
    }
    // The two pages always cover the screen: the strip wraps by a page.
    double a = mStartPos + pan.translationInView(this).x;
    // Same one-page wrap as setStrobeConfig, applied to the live drag position.
    if (a > 0) a -= P;
    if (a < -span) a += P;
    switch (pan.state()) {
    case GestureState::Began:
    case GestureState::Changed: {
        setX(*mHeadView, a);
        // W / 2 - a is the page position under the centre pointer.
        const int v = mPages[0]->getNearestStrobeWithPosition(W / 2 - a);
        if (v != mPanningStrobe) {
            mPanningStrobe = v;
            playClick();
        }
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        setX(*mHeadView, a);
        // On release the strip snaps to the nearest mark; a flick only shortens the snap.
        const double target = mPages[0]->getNearestPositionWithPosition(W / 2 - a);
        const bool fast = std::fabs(pan.velocityInView(this).x) > kFlickSpeed;
        std::weak_ptr<View> weak = weak_from_this();
        ViewPtr head = mHeadView;
        const double x = W / 2 - target;
        View::animate(fast ? 0.1 : 0.15, 0, AnimationOption::CurveEaseOut, [head, x] { setX(*head, x); },
                      [weak](bool) {
                          if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->playClick();
                      });
        // The mode is read from where the finger left the strip, before the snap animation moves
        // it.
        const int value = mPages[0]->getNearestStrobeWithPosition(W / 2 - a);
        if (value != mStrobe) {
            // Only a real change of mode restarts anything. SOS lights at once when it may. Morse
            // always starts off and waits for its own transmit. Other modes keep the switch's
            // current on/off choice.
            openMorseMode(value == kModeMorse, 0.25);
            mStrobe = value;
            if (value == kModeSOS) {
                if (userMayLight()) {
                    mTorchOn = true;
                    toggleSwitch(true);
                } else {
                    toggleSwitch(false);
                }
            } else if (value == kModeMorse) {
                mTorchOn = false;
                toggleSwitch(false);
            } else {
                toggleSwitch(mTorchOn);
            }
        }
        break;
    }
    default: break;
    }
}

// ---- Layout ----

View* FlashlightView::bodyView() const { return mBodyView.get(); }

void FlashlightView::relayoutSubviews() {
    // A small screen keeps the whole height: the banner is never shown there.
    if (UIDeviceHardware::isSmallScreen()) {
        if (mLayoutView) mLayoutView->setFrame(Rect(Point(0, 0), bounds().size));
        layoutControls();
        if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
        return;
    }
    BaseView::relayoutSubviews();
}

// Ads are ignored on small screens, matching relayoutSubviews, which never makes room for a banner
// there.
void FlashlightView::didReceiveAd() {
    if (UIDeviceHardware::isSmallScreen()) return;
    BaseView::didReceiveAd();
}

void FlashlightView::layoutControls() {
    if (!mLayoutView || !mBodyView || !mHeadView) return;
    const double W = mLayoutView->bounds().width(), H = mLayoutView->bounds().height();
    const double headH = mHeadView->bounds().height();
    const bool open = isMorseDrawerOpen();

    // The drawer is laid out first. While it is open the body starts at mMorseOffset instead of
    // under the head, with its height unchanged, so it slides rather than shrinks.
    layoutDrawer();
    const double bodyTop = open ? mMorseOffset : headH;
    const double bodyH = std::max(0.0, H - headH);
    mBodyView->setFrame(Rect(0, bodyTop, W, bodyH));
    mEdgeShadeView->setFrame(mLayoutView->bounds());
    // The pointer is centred with its bottom on the head's lower edge.
    if (mStrobePointerView)
        setPos(*mStrobePointerView, Point(centred(W, mStrobePointerView->bounds().width()),
                                          headH - mStrobePointerView->bounds().height()));

    // Grips from y 80 to the bottom, the right one against the right edge.
    for (int i = 0; i < 2; ++i) {
        View& top = *mHandleViews[i];
        const double x = i == 0 ? 0 : W - top.bounds().width();
        setPos(top, Point(x, 80));
        View& strip = *mHandleStrips[i];
        const double sw = strip.bounds().width();
        // Each strip runs from the bottom of its grip to the bottom of the body. Its height is
        // zero when the grip reaches past that.
        strip.setFrame(Rect(i == 0 ? 0 : W - sw, top.frame().maxY(), sw, std::max(0.0, bodyH - top.frame().maxY())));
    }

    setPos(*mArrowView, Point(centred(W, mArrowView->bounds().width()), 5));
    const double t = mArrowView->frame().maxY();
    const double r = dimenInt("FLASHLIGHT_BODY_BOTTOM_SPACE");
    const Size knob = mWheelBkgrView->bounds().size, slot = mSwitchBackgroundView->bounds().size;
    // The height left below the arrow, after the bottom space and both controls, is split into
    // three gaps; a negative remainder gives zero gaps. Example: body 400, arrow bottom 40, space
    // 20, knob 150, slot 120 give a gap of 70 / 3 ≈ 23.3. The knob goes at y 63 and the slot at
    // round(213 + 23.3) = 236.
    const double gap = std::max(0.0, (bodyH - r - t - knob.height - slot.height) / 3);
    setPos(*mWheelBkgrView, Point(centred(W, knob.width), std::round(t + gap)));
    setPos(*mSwitchBackgroundView, Point(centred(W, slot.width), std::round(mWheelBkgrView->frame().maxY() + gap)));
    // The knob turns about its centre: placed by its centre, never by a frame.
    mWheelView->setCenter(Point(knob.width / 2, knob.height / 2));
    setPos(*mSOSButton, Point(centred(knob.width, mSOSButton->bounds().width()), centred(knob.height, mSOSButton->bounds().height())));
    mKnobCenter = Point(knob.width / 2, knob.height / 2);
    rotateKnob();
    setX(*mSwitchButton, centred(slot.width, mSwitchButton->bounds().width()));
    // Snaps the switch knob to the rest that matches mTorchOn, with no animation.
    moveSwitchButton(mTorchOn, 0);
    setPos(*mStatusLed, Point(centred(mSwitchButton->bounds().width(), mStatusLed->bounds().width()), 0));

    // The settings button left, the menu button right, on the body's lower edge.
    const double m = dimenInt("FLASHLIGHT_INFO_BUTTON_MARGIN");
    setX(*mInfoButton, m);
    setRight(*mMenuButton, W - m);
    relayoutComponents();
    // Raised last so the shade lies over the body and drawer, and the pointer and both buttons lie
    // above the shade, whatever relayoutComponents added or moved.
    mLayoutView->bringSubviewToFront(mEdgeShadeView.get());
    mLayoutView->bringSubviewToFront(mStrobePointerView.get());
    mLayoutView->bringSubviewToFront(mMenuButton.get());
    mLayoutView->bringSubviewToFront(mInfoButton.get());
}

// ---- Help ----

std::vector<BaseView::HelpTip> FlashlightView::helpTips() {
    // Returns no tips until every view it measures exists. Frames of nested views are converted
    // into layout coordinates, so all anchors share one space.
    std::vector<HelpTip> tips;
    if (!mLayoutView || !mHeadView || !mInfoButton || !mSwitchBackgroundView || !mWheelBkgrView) return tips;
    View* layout = mLayoutView.get();
    const double W = layout->bounds().width();
    const Rect head = mHeadView->frame();
    const Rect info = mInfoButton->frame();
    const Rect slot = mSwitchBackgroundView->convertRect(mSwitchBackgroundView->bounds(), layout);
    const Rect knob = mWheelBkgrView->convertRect(mWheelBkgrView->bounds(), layout);
    tips.push_back({LocalizedString("Slide to change strobe"), 4, 0.5f, Point(W / 2, head.midY())});
    tips.push_back({LocalizedString("Tap for info & settings"), 4, 0.45f, Point(info.midX(), info.minY())});
    // The switch's knob is what a tap turns the light on or off with (the slot beside it takes no
    // tap): it stands at the slot's top while the light is on, at its bottom while off.
    const Rect key = mSwitchButton ? mSwitchButton->convertRect(mSwitchButton->bounds(), layout) : slot;
    tips.push_back({LocalizedString("Tap or slide to turn on/off"), 1, 0.5f, Point(key.maxX(), key.midY()), true, key});
    // Pointing onto the knob's rim; with no room below, the bubble turns to another side of it.
    tips.push_back({LocalizedString("Rotate to change brightness"), 2, 0.5f, Point(knob.midX(), knob.maxY() - 0.2 * knob.height()),
                    true, knob});
    // The Morse hint is only shown while the drawer is closed.
    tips.push_back({LocalizedString("Slide down to open Morse mode"), 2, 0.5f,
                    Point((W + knob.maxX()) / 2 - 10, knob.minY() + 0.15 * knob.height()), !isMorseDrawerOpen()});
    return tips;
}

// Records the body's top at the moment the bubbles are placed; relayoutHelp measures movement from
// this value.
void FlashlightView::showHelp() {
    BaseView::showHelp();
    mHelpBodyTop = mBodyView ? mBodyView->frame().y() : 0;
}

void FlashlightView::relayoutHelp() {
    if (!mLayoutView || !mBodyView || !mHeadView) return;
    // Come to rest, open or closed, the body is given its bubbles afresh (open, the Morse hint
    // has gone). On the way the body's bubbles (all but the strip's) move with it, each on the
    // side and at the place it was given; one carried off the screen hides until then.
    const double top = mBodyView->frame().y();
    // Within half a point of either rest counts as at rest: the closed rest under the head, or the
    // open rest at mMorseOffset.
    const bool atRest = std::fabs(top - mHeadView->frame().maxY()) <= 0.5 || std::fabs(top - mMorseOffset) <= 0.5;
    // Rebuilding only when the top has really changed stops repeated calls at rest from recreating
    // the bubbles.
    if (atRest && gSettings[kGeneralShowHelp].boolValue() && top != mHelpBodyTop) {
        showHelp();
        return;
    }
    // Otherwise each bubble is shifted by how far the body moved since the last call. Example: a
    // body top of 96 before and 150 now moves every body bubble's anchor down 54 points.
    const double dy = top - mHelpBodyTop;
    mHelpBodyTop = top;
    // Starts one past the first tag, leaving the strip's bubble where it is.
    for (int tag = kHelpTooltipFirstTag + 1; tag <= kHelpTooltipLastTag; ++tag) {
        auto* tip = dynamic_cast<TooltipView*>(mLayoutView->viewWithTag(tag));
        if (!tip) continue;
        const Point at = tip->getAnchorPosition();
        tip->setAnchorPosition(Point(at.x, at.y + dy));
    }
    updateHelpVisibility();
}
