#pragma once
// The metronome's tempo wheel: a dial of tempo numbers, ticks, blue tempo-range arcs and their
// names written along the arcs, around a knob the finger turns. The knob snaps to whole beats
// per minute, ticks, stores the tempo and tells the metronome; when the tempo is set another
// way (tap pad, keypad, preset) the knob turns to it by itself.
//
// The class operation drawString writes a string along a circle; other dials (the barometer's)
// use it without a wheel.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MetronomeWheelView : public View {
public:
    // Posted (no object) at every drag step and by the tap pad: the metronome shows the tempo.
    static constexpr const char* kNotifyTempoChanged = "Update when finish rotate Wheel";
    // Posted by the tap pad and the keypad: the wheel turns to the stored tempo.
    static constexpr const char* kNotifyTapFinished = "Tap finished";

    ~MetronomeWheelView() override;
    bool initWithFrame(const Rect& frame) override;
    void initInfo();
    void initSubviews();

    // Draws `text` glyph by glyph along a circle whose centre is the canvas's current origin.
    // Angles are radians, 0 along +x and increasing clockwise on screen. Alignment 0 starts at
    // `beginAngle`; 2 ends at `endAngle`; any other value centres the text between the two.
    // Clockwise text runs with increasing angle and stands with its tops away from the centre;
    // anticlockwise text runs the other way with its tops towards the centre. Each glyph's
    // baseline starts on the circle and runs along the tangent; the next one starts
    // 2 atan(advance / 2 radius) further on. `font` measures and draws.
    static void drawString(const std::string& text, Canvas& context, float beginAngle, float endAngle,
                           float radius, bool clockwise, int alignment, const Font& font);
    // The angle (radians) the text covers on a circle of `radius`, summed as drawString steps.
    static float stringSpan(const std::string& text, float radius, const Font& font);

    // The static dial.
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

    // Snaps a raw angle (radians) to a whole tempo, stores tempo and angle (writing the file only
    // when they changed), ticks when the tempo changed and `playSound`; returns the snapped angle.
    float snapWithRad(float rad, bool playSound);
    float snapWithRad(float rad);
    static float getAngleFromBPM(int bpm);
    // Radians in [0, 2 pi) clockwise from straight up about the centre; NaN at the centre.
    float getAngleFromPoint(Point p) const;
    // Turns the knob to the stored tempo (one or two steps, never through the unused gap).
    void animationWheel();
    void phase2();

    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>&, Event*) override {}
    void touchesCancelled(const std::vector<Touch*>&, Event*) override {}

    // Read by tests and the screen.
    float allAngle() const { return mAllAngle; }
    float shownAngle() const;   // the knob's rotation now (radians)
    View* knobView() const { return mSubView.get(); }
    ImageView* circleView() const { return mCircleView.get(); }
    float sizeFactor() const { return mScaleFixForiPhone4; }

    // The dial's size factor for the device class: 0.8 on the small phones, 0.85 on a tablet,
    // 1 on the other phones. The screen may ask for a smaller one so the dial fits its face.
    static float designSizeFactor();
    void setSizeFactor(float factor);
    // Where the ring's tempo numbers stand (their digits: the text's width, from the baseline
    // to the capital height; in this view's coordinates), at the present size factor or at
    // another one.
    std::vector<Rect> numeralFrames() const;
    std::vector<Rect> numeralFrames(float factor) const;
    bool canTouch() const { return mCanTouch; }
    // The ring of touch that turns the knob (points from the centre).
    static double minTouchRadius();
    static double maxTouchRadius();

private:
    // The dial's rings for a size factor: the knob, the white circle, the ticks' inner and outer
    // radii and the numbers' radius and font.
    struct Dial {
        Rect knob, white;
        double r1 = 0, r2 = 0, rho = 0;
        Font labelFont;
    };
    Dial dial(float factor) const;
    // The numbers' text boxes, where they are drawn.
    std::vector<Rect> numeralBoxes(float factor) const;
    Size knobSize(float factor) const;
    void placeKnob();
    int getMoveType(Point previous, Point current);
    void turnKnob(float radians, double duration, bool linear, const std::string& animationId);

    float mLastAngle = 0;
    bool mIsTwoPhases = false;
    float mPhase2Duration = 0;
    std::shared_ptr<ImageView> mCircleView;
    float mCenterX = 0, mCenterY = 0;
    bool mCanTouch = false;
    int mRotatedCircle = 0;
    ViewPtr mSubView;
    std::vector<std::string> mTempoArray;
    float mLastUseAngle = 0;
    float mAllAngle = 0;
    float mDownAngle = 0;
    float mMoveAngle = 0;
    int mPreBPM = 0;
    float mScaleFixForiPhone4 = 1;
    ObserverToken mTapObserver;
};
