/*
 * Builds and runs a modal alert: a dimmed view the size of the key window holding a centred box
 * with a title, a message and buttons. show puts the alert in a static list that keeps it alive,
 * lays out the box and adds it as an overlay. A tap calls the clicked handler and then dismisses.
 * Dismissal calls willDismiss, fades out when animations are on, then removes the overlay, calls
 * didDismiss and drops the alert from the list. Any change to the title, message or buttons while
 * the alert is shown rebuilds the whole box.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {
// Alerts on screen are kept alive by the platform, as their callers expect.
std::vector<std::shared_ptr<AlertView>>& alive() {
    // Holds each alert from show until finishDismiss; visibleAlerts reads this list, and an alert
    // that is still fading out is in it with mVisible already false.
    static std::vector<std::shared_ptr<AlertView>> v;
    return v;
}

// With a width of 284 and margins of 16, labels and buttons get an inner width of 252.
constexpr double kBoxWidth = 284;
constexpr double kButtonHeight = 43;
constexpr double kMargin = 16;

class AlertBox : public View {
public:
    void drawRect(Canvas& c, const Rect&) override {
        // A stroke is centred on its path, so insetting by 1 keeps the 2-point border inside the
        // bounds.
        Rect b = bounds().insetBy(1, 1);
        Path p = Path::roundedRect(b, 10);
        c.save();
        c.clipToPath(p);
        c.fillLinearGradient(b, Color(0.16, 0.22, 0.38, 0.94), Color(0.05, 0.09, 0.2, 0.94), false);
        c.restore();
        c.setStrokeColor(Color::white(1, 0.85));
        c.setLineWidth(2);
        c.strokePath(p);
    }
};

class AlertButton : public Button {
public:
    void drawRect(Canvas& c, const Rect& r) override {
        Rect b = bounds().insetBy(0.5, 0.5);
        Path p = Path::roundedRect(b, 6);
        c.save();
        c.clipToPath(p);
        Color top = isHighlighted() ? Color(0.35, 0.45, 0.7, 1) : Color(0.55, 0.6, 0.72, 0.7);
        Color bottom = isHighlighted() ? Color(0.2, 0.28, 0.5, 1) : Color(0.25, 0.3, 0.45, 0.7);
        c.fillLinearGradient(b, top, bottom, false);
        c.restore();
        c.setStrokeColor(Color::white(0, 0.6));
        c.setLineWidth(1);
        c.strokePath(p);
        // The base button draws its title after the gradient, so the title stays on top.
        Button::drawRect(c, r);
    }
};
}  // namespace

bool AlertView::initWithTitle(const std::string& title, const std::string& message, const std::string& cancel,
                              const std::vector<std::string>& others) {
    mTitle = title;
    mMessage = message;
    mButtons.clear();
    // -1 means the alert has no cancel button.
    mCancelIndex = -1;
    if (!cancel.empty()) {
        mCancelIndex = 0;
        mButtons.push_back(cancel);
    }
    for (auto& b : others) mButtons.push_back(b);
    // Starts at the screen's size; show resizes it to the key window's bounds.
    return initWithFrame(Screen::main().bounds());
}

bool AlertView::initWithFrame(const Rect& f) {
    if (!View::initWithFrame(f)) return false;
    // A half-transparent black fill dims whatever lies behind the box.
    setBackgroundColor(Color::white(0, 0.45));
    setHoldsTouches(true);
    return true;
}

void AlertView::setTitle(const std::string& t) {
    mTitle = t;
    // While hidden only the text is stored; show builds the box from it.
    if (mVisible) buildBox();
}

void AlertView::setMessage(const std::string& m) {
    mMessage = m;
    if (mVisible) buildBox();
}

int AlertView::addButtonWithTitle(const std::string& t) {
    mButtons.push_back(t);
    if (mVisible) buildBox();
    // With a cancel button at 0, the first added button gets index 1.
    return int(mButtons.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int i) const {
    // Any index out of range yields an empty title.
    return i >= 0 && i < int(mButtons.size()) ? mButtons[i] : "";
}

// With a cancel button at 0 and two others this is 1; with no buttons or only the cancel button it
// is -1.
int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < int(mButtons.size()); ++i)
        if (i != mCancelIndex) return i;
    return -1;
}

void AlertView::buildBox() {
    // The old box is removed so a rebuild does not stack boxes.
    if (mBox) mBox->removeFromSuperview();
    mButtonViews.clear();
    Rect screen = bounds();
    double inner = kBoxWidth - 2 * kMargin;
    // The height of 100 is a placeholder; the real height is set at the end from y.
    auto box = make<AlertBox>(Rect(0, 0, kBoxWidth, 100));
    double y = kMargin;
    auto addLabel = [&](const std::string& text, const Font& font) {
        if (text.empty()) return;
        auto l = make<Label>(Rect(kMargin, y, inner, 10));
        l->setText(text);
        l->setFont(font);
        l->setTextColor(Color::whiteColor());
        l->setTextAlignment(TextAlignment::Center);
        l->setNumberOfLines(0);
        l->setLineBreakMode(LineBreak::WordWrap);
        // Measures the wrapped text at the inner width so the label is exactly as tall as its
        // lines.
        Size s = font.measure(text, inner, LineBreak::WordWrap);
        l->setFrame(Rect(kMargin, y, inner, s.height));
        box->addSubview(l);
        y += s.height + 8;
    };
    addLabel(mTitle, Font::boldSystem(18));
    addLabel(mMessage, Font::system(16));
    y += 6;
    // Two buttons side by side (cancel on the left), otherwise one above the other with cancel last.
    std::vector<int> order;
    for (int i = 0; i < int(mButtons.size()); ++i)
        if (i != mCancelIndex) order.push_back(i);
    // Exactly two buttons sit side by side, cancel first: cancel 0 and "Yes" 1 give the order [0,
    // 1]. Otherwise they stack, so cancel 0 with others 1 and 2 gives [1, 2, 0].
    bool sideBySide = mButtons.size() == 2;
    if (mCancelIndex >= 0) {
        if (sideBySide) order.insert(order.begin(), mCancelIndex);
        else order.push_back(mCancelIndex);
    }
    for (size_t k = 0; k < order.size(); ++k) {
        int index = order[k];
        // Side by side, each button is 122 wide, at x 16 and 146, so the second ends at 268, one
        // margin from the box's edge.
        Rect f = sideBySide ? Rect(kMargin + k * (inner / 2 + 4), y, inner / 2 - 4, kButtonHeight)
                            : Rect(kMargin, y, inner, kButtonHeight);
        auto b = make<AlertButton>(f);
        b->setTitle(mButtons[index]);
        b->titleLabel()->setFont(index == mCancelIndex ? Font::boldSystem(17) : Font::system(17));
        b->setTitleColor(Color::whiteColor());
        // Tags start at 1, so button index 0 still gets a tag other than zero.
        b->setTag(index + 1);
        // The handler holds the alert weakly, so a button does not keep a dismissed alert alive,
        // and a tap on a destroyed alert does nothing.
        std::weak_ptr<View> weak = sharedFromThis();
        b->addTarget(ControlEvent::TouchUpInside, [weak, index](Control*) {
            if (auto self = weak.lock()) static_cast<AlertView*>(self.get())->tapped(index);
        });
        box->addSubview(b);
        mButtonViews.push_back(b);
        // In a side-by-side row y moves down only after the last button.
        if (!sideBySide || k + 1 == order.size()) y += kButtonHeight + 8;
    }
    // Swaps the last 8-point gap for the bottom margin of 16.
    y += kMargin - 8;
    // Centres the box on the alert's bounds, rounded to whole points.
    box->setFrame(Rect(std::round((screen.width() - kBoxWidth) / 2), std::round((screen.height() - y) / 2), kBoxWidth, y));
    mBox = box;
    addSubview(box);
}

void AlertView::show() {
    // A second show while visible is ignored.
    if (mVisible) return;
    Window* w = Window::keyWindow();
    if (!w) {
        TR_LOG("AlertView: no window to show \"%s\"", mTitle.c_str());
        return;
    }
    auto self = std::static_pointer_cast<AlertView>(sharedFromThis());
    alive().push_back(self);
    setFrame(w->bounds());
    buildBox();
    // willPresent runs before the alert is on screen; didPresent runs later on the main run loop,
    // and only if the alert is still visible then.
    if (onWillPresent) onWillPresent(this);
    mVisible = true;
    w->addOverlay(self);
    std::weak_ptr<AlertView> weak = self;
    RunLoop::main().performLater([weak] {
        if (auto a = weak.lock(); a && a->mVisible && a->onDidPresent) a->onDidPresent(a.get());
    });
}

void AlertView::tapped(int index) {
    if (!mVisible) return;
    // Keeps the alert alive while the handlers run, even if one of them drops the last other
    // reference.
    auto keep = sharedFromThis();
    if (onClickedButtonAtIndex) onClickedButtonAtIndex(this, index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!mVisible) return;
    auto keep = sharedFromThis();
    // Cleared first so further taps and repeated dismisses return early.
    mVisible = false;
    if (onWillDismissWithButtonIndex) onWillDismissWithButtonIndex(this, index);
    // Touches are refused while the alert fades.
    setUserInteractionEnabled(false);
    if (animated && View::areAnimationsEnabled()) {
        std::weak_ptr<View> weak = keep;
        View::beginAnimations("alertDismiss");
        View::setAnimationDuration(0.2);
        // Fades to alpha 0 over 0.2 s and finishes when the animation stops; with animations off
        // it finishes at once.
        View::setAnimationDidStopHandler([weak, index](const std::string&, bool, void*) {
            if (auto s = weak.lock()) static_cast<AlertView*>(s.get())->finishDismiss(index);
        });
        setAlpha(0);
        View::commitAnimations();
    } else {
        finishDismiss(index);
    }
}

void AlertView::finishDismiss(int index) {
    auto keep = sharedFromThis();
    if (Window* w = window()) w->removeOverlay(this);
    removeFromSuperview();
    // Alpha and interaction are restored so the same alert can be shown again.
    setAlpha(1);
    setUserInteractionEnabled(true);
    if (onDidDismissWithButtonIndex) onDidDismissWithButtonIndex(this, index);
    auto& list = alive();
    // Dropped from the list last; `keep` holds it until this method returns.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& a) { return a.get() == this; }), list.end());
}

std::vector<AlertView*> AlertView::visibleAlerts() {
    std::vector<AlertView*> out;
    for (auto& a : alive())
        if (a->mVisible) out.push_back(a.get());
    return out;
}

void AlertView::layoutSubviews() {
    if (mBox) {
        Rect b = bounds(), f = mBox->frame();
        // Re-centres the box when the alert's size changes, keeping the box's own size.
        mBox->setFrame(Rect(std::round((b.width() - f.width()) / 2), std::round((b.height() - f.height()) / 2), f.width(),
                            f.height()));
    }
}

// Draws nothing itself; the box and its buttons are subviews.
void AlertView::drawRect(Canvas&, const Rect&) {}

std::vector<View*> AlertView::buttonViews() const {
    std::vector<View*> out;
    for (auto& b : mButtonViews) out.push_back(b.get());
    return out;
}
