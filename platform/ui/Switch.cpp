/*
 * Draws a pill-shaped track, filled with the on tint when on or white with a grey outline when
 * off, with a circular knob subview that sits at one end or the other. Touch-down highlights the
 * control. A release inside the bounds, grown by the drag tolerance, flips the state with an
 * animation and then sends value-changed.
 */
#include "platform/ui/Switch.h"

#include "platform/graphics/Canvas.h"

namespace {
class SwitchKnob : public View {
public:
    bool hasCustomDrawing() const override { return true; }
    void drawRect(Canvas& c, const Rect&) override {
        Rect b = bounds().insetBy(1.5, 1.5);
        c.setAntialias(true);
        c.setShadow(Point(0, 1), 2, Color(0, 0, 0, 0.3));
        c.setFillColor(Color::whiteColor());
        c.fillEllipse(b);
        c.clearShadow();
    }
};
}  // namespace

bool Switch::initWithFrame(const Rect& frame) {
    // The requested size is ignored and the switch is always kWidth by kHeight at the given
    // origin.
    if (!Control::initWithFrame(Rect(frame.origin, Size(kWidth, kHeight)))) return false;
    setBackgroundColor(Color::clear());
    mKnob = make<SwitchKnob>(knobFrame(false));
    // The knob takes no touches, so they reach the switch itself.
    mKnob->setUserInteractionEnabled(false);
    mKnob->setBackgroundColor(Color::clear());
    addSubview(mKnob);
    return true;
}

Rect Switch::knobFrame(bool on) const {
    // The knob is a square with side kHeight, at x 0 when off and at kWidth minus kHeight when on.
    double d = kHeight;
    return Rect(on ? kWidth - d : 0, 0, d, d);
}

// Reads the presentation frame, so mid-animation it gives where the knob is drawn; without a knob
// it gives 0.
double Switch::knobPosition() const { return mKnob ? mKnob->presentationFrame().x() : 0; }

void Switch::setOn(bool on, bool animated) {
    // Setting the same state returns early, with no redraw or animation.
    if (on == mOn) return;
    mOn = on;
    setNeedsDisplay();
    if (!mKnob) return;
    Rect f = knobFrame(on);
    if (animated) {
        View* knob = mKnob.get();
        View::animate(kToggleDuration, 0, AnimationOption::BeginFromCurrentState, [knob, f] { knob->setFrame(f); });
    } else {
        mKnob->setFrame(f);
    }
}

bool Switch::beginTrackingWithTouch(Touch*, Event*) {
    setHighlighted(true);
    return true;
}

void Switch::endTrackingWithTouch(Touch* touch, Event*) {
    setHighlighted(false);
    if (!touch) return;
    Point p = touch->locationInView(this);
    // A release beyond the tolerance margin ends tracking with no toggle and no event.
    if (!bounds().insetBy(-kDragTolerance, -kDragTolerance).contains(p)) return;
    setOn(!mOn, true);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::layoutSubviews() {
    if (mKnob) mKnob->setFrame(knobFrame(mOn));  // the model frame; an animation shows the way there
}

void Switch::drawRect(Canvas& c, const Rect&) {
    Rect b = bounds().insetBy(0.5, 0.5);
    c.setAntialias(true);
    Path p = Path::roundedRect(b, b.height() / 2);
    // A disabled switch is drawn at half alpha.
    if (!isEnabled()) c.setAlpha(0.5);
    if (mOn) {
        c.setFillColor(mOnTint);
        c.fillPath(p);
    } else {
        c.setFillColor(Color::whiteColor());
        c.fillPath(p);
        c.setStrokeColor(Color::white(0.85));
        c.setLineWidth(1.5);
        c.strokePath(p);
    }
}
