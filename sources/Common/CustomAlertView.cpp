/*
 * Shows a modal alert with a message and a column of buttons over a dimmed root view in the host
 * window's overlay. initWithMessage builds the root view and subviews, adds one button per title
 * with tags counting up from kFirstButtonTag, and lays them out. show holds the alert alive
 * through mSelfHold and animates it in. A button tap calls dismiss, which tells the delegate and
 * fades the root out. When the "dismissed" animation stops, alertDidFadeOut tells the delegate
 * again, removes the view, runs mFadedOut and releases the hold after the current event. mSelfHold
 * and mDismissing keep show and dismiss from running twice.
 */
#include "Common/CustomAlertView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace {

// The main window (the key window when there is none): the alert stands in its front layer,
// before the stage and whatever comes over the stage later.
Window* hostWindow() {
    Window* window = gAppDelegate ? gAppDelegate->getMainWindow() : nullptr;
    return window ? window : Window::keyWindow();
}

}  // namespace

std::shared_ptr<CustomAlertView> CustomAlertView::alertWith(const std::string& message,
                                                            const std::vector<std::string>& buttonTitles) {
    return makeWith<CustomAlertView>(&CustomAlertView::initWithMessage, message, buttonTitles);
}

namespace {

// The dimmed layer. An alert keeps itself alive while shown; if its window goes away under it
// (the program closing) nothing will ever dismiss it, so it lets go then.
class AlertRootView : public View {
public:
    std::weak_ptr<CustomAlertView> owner;
    void didMoveToWindow() override {
        // Being moved into a window is ignored; only leaving every window releases the alert.
        if (window()) return;
        if (auto alert = owner.lock()) alert->windowGone();
    }
};

}  // namespace

void CustomAlertView::windowGone() {
    if (mDismissing) return;  // the fade-out removes the view itself and releases afterwards
    // Drops the alert's hold on itself so it can be freed.
    mSelfHold.reset();
}

bool CustomAlertView::initWithMessage(const std::string& message, const std::vector<std::string>& buttonTitles) {
    if (!init()) return false;
    auto root = make<AlertRootView>(Rect());
    // Weak, so the root view does not keep the alert alive.
    root->owner = std::static_pointer_cast<CustomAlertView>(shared_from_this());
    root->setBackgroundColor(Color::white(0, 0.4));
    root->setOpaque(false);
    root->setHoldsTouches(true);
    // Hidden until show.
    root->setHidden(true);
    setView(root);
    initSubviews();

    ImagePtr image = loadImageWithName("button_general.png");
    Size imageSize;
    if (image) {
        imageSize = image->size();
        // Caps of half the image on each side, so only the middle stretches.
        image = image->stretchable(static_cast<int>(imageSize.width / 2), static_cast<int>(imageSize.height / 2));
    }
    const double k = mAlertView->getCornerCapSize();
    // Buttons span the border view minus its two corner caps: width 280 with cap 10 gives 260.
    const int buttonWidth = static_cast<int>(mAlertView->bounds().width() - 2 * k);
    // Without an image this is -2; it is clamped to 0 when the button is made.
    const int buttonHeight = static_cast<int>(imageSize.height - 2);
    const int fontSize = dimenInt("ALERT_VIEW_BUTTON_FONT_SIZE");
    // Weak, so a button's handler does not keep the alert alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    for (size_t i = 0; i < buttonTitles.size(); ++i) {
        auto button = make<Button>(Rect(0, 0, buttonWidth, std::max(0, buttonHeight)));
        // Consecutive tags are what layoutSubviews walks and what dismiss turns into an index.
        button->setTag(kFirstButtonTag + static_cast<int>(i));
        if (image) button->setBackgroundImage(image, ControlState::Normal);
        button->setTitle(buttonTitles[i], ControlState::Normal);
        button->setBackgroundColor(Color::clear());
        button->setTitleColor(Color::whiteColor(), ControlState::Normal);
        button->titleLabel()->setFont(Font::boldSystem(fontSize > 0 ? fontSize : 16));
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control* sender) {
            if (auto self = std::static_pointer_cast<CustomAlertView>(weak.lock()))
                self->dismiss(static_cast<Button*>(sender));
        });
        mAlertView->addSubview(button);
    }
    mMessageLabel->setText(message);
    layoutSubviews();
    return true;
}

void CustomAlertView::initSubviews() {
    View* root = view();
    if (Window* window = hostWindow()) {
        // Without a window mHost stays empty and show refuses to show the alert.
        window->addOverlay(viewPtr());
        root->setFrame(window->bounds());
        mHost = window->sharedFromThis();
    } else {
        TR_LOG("CustomAlertView: no window to show the alert in");
    }
    // The height is only a start; layoutSubviews sets the real one.
    mAlertView = make<UIBorderView>(Rect(0, 0, dimenInt("GENERAL_PICKER_WIDTH"), 1),
                                    static_cast<int>(UIBorderView::kAnchorNone), 0.0f);
    mAlertView->setUserInteractionEnabled(true);
    root->addSubview(mAlertView);

    const int fontSize = dimenInt("ALERT_VIEW_MESSAGE_FONT_SIZE");
    mMessageLabel = make<Label>(Rect());
    mMessageLabel->setBackgroundColor(Color::clear());
    mMessageLabel->setFont(Font::boldSystem(fontSize > 0 ? fontSize : 15));
    mMessageLabel->setTextColor(Color::whiteColor());
    mMessageLabel->setNumberOfLines(0);
    mMessageLabel->setLineBreakMode(LineBreak::WordWrap);
    mMessageLabel->setTextAlignment(TextAlignment::Center);
    mAlertView->addSubview(mMessageLabel);
}

void CustomAlertView::layoutSubviews() {
    const double W = mAlertView->bounds().width();
    const double T = dimenInt("ALERT_VIEW_TOP_MARGIN");
    const double M = dimenInt("ALERT_VIEW_MESSAGE_AND_BUTTON_SPACE");
    const double B = dimenInt("ALERT_VIEW_BUTTON_AND_BUTTON_SPACE");

    mMessageLabel->setFrame(Rect(0, T, W - 2 * M, 999));
    mMessageLabel->sizeToFit();
    setX(*mMessageLabel, std::round((W - mMessageLabel->bounds().width()) / 2));
    const double labelBottom = getMaxY(*mMessageLabel);

    int n = 0;
    double buttonHeight = 0;
    // Stops at the first missing tag, so buttons are stacked in tag order.
    while (View* button = mAlertView->viewWithTag(kFirstButtonTag + n)) {
        const Size s = button->bounds().size;
        buttonHeight = s.height;
        // With M 10, labelBottom 60, B 8 and height 40, button 0 sits at y 70 and button 1 at 118.
        setPos(*button, Point(std::round((W - s.width) / 2), std::trunc(M + labelBottom) + n * (B + s.height)));
        ++n;
    }
    // The same numbers with two buttons give 10 + 60 + 10 + 2 * 48 - 8 = 168.
    double height = M + labelBottom + M + n * (B + buttonHeight) - B;
    if (gIsIpad) height += 5;
    setHeight(*mAlertView, height);

    const Size vs = view()->bounds().size;
    // Centred in the root view, which fills the window.
    setPos(*mAlertView, Point(std::round((vs.width - W) / 2), std::round((vs.height - height) / 2)));
}

void CustomAlertView::show() {
    // An alert already shown or fading out is left as it is.
    if (mSelfHold || mDismissing) return;
    if (mHost.expired()) {
        TR_LOG("CustomAlertView: not shown, it has no window");
        return;
    }
    mSelfHold = std::static_pointer_cast<CustomAlertView>(shared_from_this());
    // In front of the alerts made before it, also those shown meanwhile.
    auto* window = dynamic_cast<Window*>(mHost.lock().get());
    // Adding it again raises the alert above overlays added since it was built.
    if (window && view()->superview() == window) window->addOverlay(viewPtr());
    view()->setHidden(false);
    // Static, so the delegate outlives the animation that points at it.
    static const AnimationDelegateBlocks kPopIn{{}, [](bool) {}};
    doPopInAnimationWithDelegate(*mAlertView, &kPopIn);
    doFadeInAnimation(*view());
}

void CustomAlertView::dismiss(Button* button) {
    // A second tap while fading out must neither report again nor release twice.
    if (!button || mDismissing || !mSelfHold) return;
    mDismissing = true;
    mClickedIndex = button->tag() - kFirstButtonTag;
    // Keeps the alert alive through the delegate call.
    auto self = std::static_pointer_cast<CustomAlertView>(shared_from_this());
    // The delegate hears about the tap now and again from alertDidFadeOut after the fade.
    if (mDelegate) mDelegate->alertViewClickedButton(this, mClickedIndex);
    std::weak_ptr<CustomAlertView> weak = self;
    View::beginAnimations("dismissed");
    View::setAnimationDelegate(self);
    // Weak; mSelfHold is what keeps the alert alive until the fade ends.
    View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void*) {
        if (auto alert = weak.lock()) alert->animationStopped(id, finished);
    });
    View::setAnimationBeginsFromCurrentState(true);
    view()->setAlpha(0);
    View::commitAnimations();
}

void CustomAlertView::animationStopped(const std::string& animationId, bool finished) {
    // Only the "dismissed" animation leads to teardown.
    if (animationId == "dismissed") alertDidFadeOut();
}

void CustomAlertView::alertDidFadeOut() {
    // Stops a second run, or a run after windowGone already let go.
    if (!mSelfHold) return;
    if (mDelegate) mDelegate->alertView(this, mClickedIndex);
    view()->removeFromSuperview();
    // Moved out first, so the callback runs at most once.
    if (auto fadedOut = std::move(mFadedOut)) fadedOut();
    // Released after the current event, so the caller's stack is not pulled away.
    std::shared_ptr<CustomAlertView> hold = std::move(mSelfHold);
    RunLoop::main().performLater([hold]() mutable { hold.reset(); });
}
