/*
 * Builds a modal overlay that covers a host view, takes its touches and draws a translucent
 * rounded box in its middle holding an indicator (a drawn spinner or a caller's custom view), a
 * bold label and a wrapping details label. boxRect sizes the box from whichever of these are
 * present, layoutSubviews stacks them in the same order with the same 4-point gaps, and drawRect
 * fills that same rectangle, so the three must change together. show and hide fade the alpha, and
 * a generation counter lets a late hide completion see that a newer show or hide happened. done
 * hides the overlay, detaches it if asked and runs completionBlock.
 */
#include "platform/services/ProgressHUD.h"

#include <cmath>
#include "platform/graphics/Canvas.h"

namespace {
// Twelve spokes fading round; turned by a layer animation while shown.
class Spinner : public View {
public:
    bool hasCustomDrawing() const override { return true; }
    // Each spoke runs from half to nine tenths of the radius, one every 30 degrees (π/6). Alpha
    // rises from 0.25 on spoke 0 to 1.0 on spoke 11, so turning the layer leaves a fading trail.
    // For the 37-point spinner, r = 18.5 and the line width is about 4.
    void drawRect(Canvas& c, const Rect&) override {
        Rect b = bounds();
        Point mid = b.center();
        double r = std::min(b.width(), b.height()) / 2;
        c.setAntialias(true);
        c.setLineWidth(r * 0.22);
        c.setLineCap(LineCap::Round);
        for (int i = 0; i < 12; ++i) {
            double a = i * M_PI / 6;
            c.setStrokeColor(Color(1, 1, 1, 0.25 + 0.75 * i / 11.0));
            c.strokeLine(Point(mid.x + std::cos(a) * r * 0.5, mid.y + std::sin(a) * r * 0.5),
                         Point(mid.x + std::cos(a) * r * 0.9, mid.y + std::sin(a) * r * 0.9));
        }
    }
};
// The spinner's fixed frame; boxRect reads it from the indicator's bounds, so it adds 37 to both
// the box's width and its height.
constexpr double kSpinnerSize = 37;
}  // namespace

ProgressHUD::~ProgressHUD() {
    if (mHideTimer) mHideTimer->invalidate();
}

// Returns null for a null view or a failed init. The overlay takes the host's bounds and is set to
// detach itself when hidden.
std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View* view, bool animated) {
    if (!view) return nullptr;
    auto hud = std::make_shared<ProgressHUD>();
    if (!hud->initWithView(view)) return nullptr;
    hud->removeFromSuperViewOnHide = true;
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}

// Scans the subviews from last to first, so the most recently added overlay wins when several are
// stacked.
ProgressHUD* ProgressHUD::HUDForView(View* view) {
    if (!view) return nullptr;
    const auto& subs = view->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto* h = dynamic_cast<ProgressHUD*>(it->get())) return h;
    return nullptr;
}

// Forces detaching on hide, even for an overlay that was not made by showHUDAddedTo.
bool ProgressHUD::hideHUDForView(View* view, bool animated) {
    ProgressHUD* h = HUDForView(view);
    if (!h) return false;
    h->removeFromSuperViewOnHide = true;
    h->hide(animated);
    return true;
}

bool ProgressHUD::initWithView(View* view) { return initWithFrame(view ? view->bounds() : Rect()); }

bool ProgressHUD::initWithFrame(const Rect& frame) {
    // The origin is reset to 0,0 because the overlay sits over its superview's bounds, not its
    // frame. Autoresizing keeps it matching the host, and alpha 0 lets show fade it in.
    if (!View::initWithFrame(Rect(0, 0, frame.width(), frame.height()))) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setHoldsTouches(true);
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    setAlpha(0);
    mLabel = make<Label>(Rect());
    mLabel->setFont(Font::boldSystem(16));
    mLabel->setTextColor(Color::whiteColor());
    mLabel->setBackgroundColor(Color::clear());
    mLabel->setTextAlignment(TextAlignment::Center);
    mDetails = make<Label>(Rect());
    mDetails->setFont(Font::boldSystem(12));
    mDetails->setTextColor(Color::whiteColor());
    mDetails->setBackgroundColor(Color::clear());
    mDetails->setTextAlignment(TextAlignment::Center);
    mDetails->setNumberOfLines(0);
    addSubview(mLabel);
    addSubview(mDetails);
    // Builds the spinner for the default Indeterminate mode. It does not turn yet, because
    // mShowing is still false.
    updateIndicator();
    return true;
}

void ProgressHUD::setMode(ProgressHUDMode m) {
    if (m == mMode) return;
    mMode = m;
    updateIndicator();
}

void ProgressHUD::setCustomView(ViewPtr v) {
    if (mCustomView) mCustomView->removeFromSuperview();
    mCustomView = v;
    updateIndicator();
}

// Discards the spinner and builds a fresh one in Indeterminate mode. The rotation is added only
// while showing, which is why show calls this again.
void ProgressHUD::updateIndicator() {
    if (mSpinner) {
        mSpinner->layer().removeAllAnimations();
        mSpinner->removeFromSuperview();
        mSpinner.reset();
    }
    if (mCustomView) mCustomView->removeFromSuperview();
    if (mMode == ProgressHUDMode::Indeterminate) {
        mSpinner = make<Spinner>(Rect(0, 0, kSpinnerSize, kSpinnerSize));
        mSpinner->setBackgroundColor(Color::clear());
        mSpinner->setUserInteractionEnabled(false);
        addSubview(mSpinner);
        if (mShowing) {
            auto spin = BasicAnimation::withKeyPath("transform.rotation.z");
            spin->setFromValue(0.0);
            spin->setToValue(2 * M_PI);
            spin->duration = 1;
            // One full turn per second, repeated without end.
            spin->repeatCount = HUGE_VAL;
            mSpinner->layer().addAnimation(spin, "spin");
        }
    } else if (mMode == ProgressHUDMode::CustomView && mCustomView) {
        addSubview(mCustomView);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHUD::setLabelText(const std::string& t) {
    mLabel->setText(t);
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHUD::setDetailsLabelText(const std::string& t) {
    mDetails->setText(t);
    setNeedsLayout();
    setNeedsDisplay();
}

// Worked example: bounds 320×480 with kMargin 20 give maxW 240. A 37×37 spinner and a label
// measuring 80×19 give w 80 and h 37+4+19 = 60. Adding the margins makes that 120×100, and the box
// is placed at (100,190).
Rect ProgressHUD::boxRect() const {
    Rect b = bounds();
    double maxW = std::max(0.0, b.width() - 4 * kMargin);
    double w = 0, h = 0;
    View* indicator = mMode == ProgressHUDMode::Indeterminate ? mSpinner.get()
                    : mMode == ProgressHUDMode::CustomView    ? mCustomView.get()
                                                              : nullptr;
    if (indicator) {
        Size s = indicator->bounds().size;
        w = s.width;
        h = s.height;
    }
    if (!mLabel->text().empty()) {
        Size s = mLabel->font().measure(mLabel->text());
        w = std::max(w, std::min(s.width, maxW));
        // The 4-point gap goes only between items that are present.
        h += (h > 0 ? 4 : 0) + s.height;
    }
    if (!mDetails->text().empty()) {
        Size s = mDetails->font().measure(mDetails->text(), maxW);
        w = std::max(w, s.width);
        h += (h > 0 ? 4 : 0) + s.height;
    }
    w += 2 * kMargin;
    h += 2 * kMargin;
    w = std::max(w, h);  // never narrower than tall
    return Rect(std::round(b.midX() - w / 2), std::round(b.midY() - h / 2), w, h);
}

// Follows boxRect's order and gaps. The label takes the full inner width, so its centred text
// stays centred when boxRect has widened the box. An empty label gets zero height, so the details
// start right under the indicator.
void ProgressHUD::layoutSubviews() {
    Rect box = boxRect();
    double y = box.y() + kMargin;
    View* indicator = mMode == ProgressHUDMode::Indeterminate ? mSpinner.get()
                    : mMode == ProgressHUDMode::CustomView    ? mCustomView.get()
                                                              : nullptr;
    if (indicator) {
        Size s = indicator->bounds().size;
        indicator->setFrame(Rect(std::round(box.midX() - s.width / 2), y, s.width, s.height));
        y += s.height + 4;
    }
    double w = box.width() - 2 * kMargin;
    if (!mLabel->text().empty()) {
        double h = mLabel->font().measure(mLabel->text()).height;
        mLabel->setFrame(Rect(box.x() + kMargin, y, w, h));
        y += h + 4;
    } else {
        mLabel->setFrame(Rect(box.x() + kMargin, y, w, 0));
    }
    double dh = mDetails->text().empty() ? 0 : mDetails->font().measure(mDetails->text(), w).height;
    mDetails->setFrame(Rect(box.x() + kMargin, y, w, dh));
}

// Only the box is filled. The rest of the overlay stays clear but still takes touches.
void ProgressHUD::drawRect(Canvas& c, const Rect&) {
    c.setAntialias(true);
    c.setFillColor(boxColor);
    c.fillPath(Path::roundedRect(boxRect(), 10));
}

// Returns itself for any inside point without descending into its subviews, so neither its own
// subviews nor the covered view receive touches. The empty touch handlers absorb them.
View* ProgressHUD::hitTest(Point p, const Event* event) {
    if (isHidden() || !isUserInteractionEnabled() || !pointInside(p, event)) return nullptr;
    return this;
}

// Cancels a pending delayed hide and bumps the generation, so a hide fade still running will not
// call done. BeginFromCurrentState lets a fade-in start from a partly faded alpha.
void ProgressHUD::show(bool animated) {
    if (mHideTimer) mHideTimer->invalidate();
    mHideTimer.reset();
    ++mGeneration;
    mShowing = true;
    setHidden(false);
    updateIndicator();
    if (animated) View::animate(kFade, 0, AnimationOption::BeginFromCurrentState, [this] { setAlpha(1); });
    else setAlpha(1);
}

void ProgressHUD::hide(bool animated) {
    if (mHideTimer) mHideTimer->invalidate();
    mHideTimer.reset();
    // An overlay already hidden returns here, so done and completionBlock run at most once per
    // show.
    if (!mShowing) return;
    mShowing = false;
    unsigned gen = ++mGeneration;
    std::weak_ptr<View> weak = weak_from_this();
    if (!animated) {
        setAlpha(0);
        done();
        return;
    }
    // Example: hide(true) sets the generation to 5, and a show within 0.3 s makes it 6. The
    // completion then sees 6 ≠ 5 and leaves the overlay alone.
    View::animate(kFade, 0, AnimationOption::BeginFromCurrentState, [this] { setAlpha(0); }, [weak, gen](bool) {
        auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
        if (self && self->mGeneration == gen) self->done();
    });
}

void ProgressHUD::hide(bool animated, double delay) {
    if (mHideTimer) mHideTimer->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    // A negative delay becomes 0. The callback clears mHideTimer before hiding, so hide does not
    // invalidate the timer that is already firing.
    mHideTimer = RunLoop::main().performAfter(std::max(0.0, delay), [weak, animated] {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock())) {
            self->mHideTimer.reset();
            self->hide(animated);
        }
    }, RunLoopMode::Common);
}

// Stops the spinner's rotation before hiding. completionBlock is copied before the call, so the
// block may clear or replace it while it runs.
void ProgressHUD::done() {
    // Keep ourselves alive through the removal and the completion.
    auto keep = shared_from_this();
    if (mSpinner) mSpinner->layer().removeAllAnimations();
    setHidden(true);
    if (removeFromSuperViewOnHide) removeFromSuperview();
    if (auto fn = completionBlock) fn();
}
