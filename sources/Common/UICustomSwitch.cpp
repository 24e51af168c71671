/*
 * Builds the settings switch as a control clipped by a mask image, holding an image view whose
 * strip slides horizontally. initWithFrame sizes the switch to the mask and wires touch-up to
 * touchUp. It then runs initInfo, initImages and initSubviews in that order. setOn stores the
 * state and moves the strip to stripX, animated only on request. An animated move calls
 * transitionDidStop when it ends, which sends ValueChanged and may play a click.
 */
#include "Common/UICustomSwitch.h"

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"

bool UICustomSwitch::initWithFrame(const Rect& frame) {
    const ImagePtr mask = loadImageWithName(kMaskImage);
    // A missing mask gives a zero size.
    const Size size = mask ? mask->size() : Size();
    if (!Control::initWithFrame(Rect(frame.origin, size))) return false;
    setClipsToBounds(true);
    setBackgroundColor(Color::clear());
    setOpaque(false);
    std::weak_ptr<View> weak = weak_from_this();
    addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<UICustomSwitch>(weak.lock())) self->touchUp();
    });
    // initInfo must run before initSubviews, which reads mIsOn to place the strip.
    initInfo();
    initImages();
    initSubviews();
    return true;
}

void UICustomSwitch::initInfo() {
    mIsOn = false;
    mSwitchView.reset();
}

void UICustomSwitch::initSubviews() {
    const ImagePtr strip = loadImageWithName(kStripImage);
    mSwitchView = make<ImageView>(Rect(0, 0, strip ? strip->size().width : 0, strip ? strip->size().height : 0));
    mSwitchView->setImage(strip);
    // The switch takes the touches, not the strip.
    mSwitchView->setUserInteractionEnabled(false);
    if (const ImagePtr mask = loadImageWithName(kMaskImage)) layer().setMask(mask, Rect(Point(), mask->size()));
    addSubview(mSwitchView);
    // The strip shows the state from the start (off: its right end).
    setX(*mSwitchView, stripX(mIsOn));
}

double UICustomSwitch::stripX(bool on) const {
    if (on || !mSwitchView) return 0;
    // Off lines the strip's right edge up with the switch's right edge: a switch 50 wide with a
    // strip 80 wide gives x = -30.
    return bounds().width() - mSwitchView->bounds().width();
}

void UICustomSwitch::setOn(bool on) { setOn(on, false); }

void UICustomSwitch::setOn(bool on, bool animated) {
    mIsOn = on;
    if (!mSwitchView) return;
    if (!animated) {
        setX(*mSwitchView, stripX(on));
        return;
    }
    // shared_from_this needs the switch to be owned by a shared_ptr.
    auto self = std::static_pointer_cast<UICustomSwitch>(shared_from_this());
    std::weak_ptr<UICustomSwitch> weak = self;
    View::beginAnimations();
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(kToggleDuration);
    View::setAnimationDelegate(self);
    View::setAnimationDidStopHandler([weak](const std::string&, bool finished, void*) {
        if (auto sw = weak.lock()) sw->transitionDidStop(finished);
    });
    setX(*mSwitchView, stripX(on));
    View::commitAnimations();
}

void UICustomSwitch::touchUp() { setOn(!mIsOn, true); }

void UICustomSwitch::transitionDidStop(bool finished) {
    // Every toggle reports once, an interrupted one too.
    sendActionsForControlEvents(ControlEvent::ValueChanged);
    // The click plays only when the sound setting is on and the output volume is above zero.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playClickSound(1.0f);
}
