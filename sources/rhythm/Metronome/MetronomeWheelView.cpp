/*
 * Draws and turns the metronome's tempo wheel. A rotating subview carries the knob picture, while
 * this view draws the still dial around it: the white ring, the blue range arcs, the ticks, the
 * tempo numbers and the curved range names. A finger drag, or the tap-finished notification, turns
 * the knob. Drags and the last step of any turn to a tempo go through snapWithRad, which writes
 * the snapped tempo and angle to the settings. Between moves, mAllAngle holds the unsnapped angle
 * in radians, and mDownAngle, mMoveAngle and mRotatedCircle follow the finger.
 */
#include "rhythm/Metronome/MetronomeWheelView.h"

#include <cmath>

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "platform/foundation/Log.h"
#include "rhythm/Metronome/MetronomeSettings.h"
#include "rhythm/Metronome/MetronomeWheelGeometry.h"

namespace {

namespace WG = MetronomeWheelGeometry;

constexpr float kPi = static_cast<float>(M_PI);
// Animation times scale with the fraction of a turn: a half turn (pi radians) takes 0.35 s.
constexpr double kTurnSeconds = 0.7;   // a whole turn of the knob by itself

double rad(double degrees) { return degrees * M_PI / 180.0; }

// The 41 ring labels, one per 9 degrees from the left going down; 10 and 40 are empty.
const std::vector<std::string>& ringLabels() {
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> out;
        const std::string all = "58 56 54 52 50 48 46 44 42 40  208 200 192 184 176 168 160 152 144 138 132 126 120 116 "
                                "112 108 104 100 96 92 86 84 80 76 72 69 66 63 60 ";
        // Splitting at each single space turns the double space after 40 and the trailing space
        // into empty entries, giving 41 in all.
        size_t start = 0;
        for (;;) {
            const size_t at = all.find(' ', start);
            out.push_back(all.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) break;
            start = at + 1;
        }
        return out;
    }();
    return labels;
}

Color arcBlue() { return Color(0.5216, 0.6471, 0.8, 1); }

}  // namespace

// ---- Curved text ----

float MetronomeWheelView::stringSpan(const std::string& text, float radius, const Font& font) {
    // Each glyph's advance is a chord of the circle, subtending 2 * atan(advance / 2 / radius). An
    // advance of 10 at radius 100 gives about 0.0999 rad. A radius that is not positive or not
    // finite gives 0.
    if (!(radius > 0) || !std::isfinite(radius)) return 0;
    float span = 0;
    for (const Font::Glyph& g : font.glyphs(text)) span += static_cast<float>(2.0 * std::atan(g.advance * 0.5 / radius));
    return span;
}

void MetronomeWheelView::drawString(const std::string& text, Canvas& context, float beginAngle, float endAngle,
                                    float radius, bool clockwise, int alignment, const Font& font) {
    // No circle to write on (or no sensible angles): nothing to draw.
    if (text.empty() || !(radius > 0) || !std::isfinite(radius) || !std::isfinite(beginAngle) ||
        !std::isfinite(endAngle))
        return;
    const float span = stringSpan(text, radius, font);
    float angle;
    // Alignment 0 starts at beginAngle, 2 ends at endAngle, and anything else centres the span
    // between them. When writing counterclockwise the angle decreases, so the span is added
    // instead of subtracted.
    if (alignment == 0) angle = beginAngle;
    else if (alignment == 2) angle = clockwise ? endAngle - span : endAngle + span;
    else angle = clockwise ? (beginAngle + endAngle - span) / 2 : (beginAngle + endAngle + span) / 2;

    context.save();
    for (const Font::Glyph& g : font.glyphs(text)) {
        // Each glyph's translate and rotate are undone before the next glyph, so every placement
        // starts from the circle's centre.
        context.save();
        context.translate(radius * std::cos(static_cast<double>(angle)), radius * std::sin(static_cast<double>(angle)));
        // The quarter turn lays the glyph's baseline along the tangent, facing the direction of
        // writing.
        context.rotate(clockwise ? angle + M_PI / 2 : angle - M_PI / 2);
        context.drawGlyphAtBaseline(g.text, Point(0, 0), font);
        context.restore();
        // This is the same step stringSpan sums, so a centred string really fills the span it was
        // centred on.
        const float step = static_cast<float>(2.0 * std::atan(g.advance * 0.5 / radius));
        angle = clockwise ? angle + step : angle - step;
    }
    context.restore();
}

// ---- Creation ----

MetronomeWheelView::~MetronomeWheelView() = default;

bool MetronomeWheelView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    // The observer holds only a weak pointer, so it does not keep the view alive. When the tap pad
    // finishes, the knob turns to the stored tempo.
    std::weak_ptr<View> weak = weak_from_this();
    mTapObserver = NotificationCenter::defaultCenter().addObserver(kNotifyTapFinished, [weak](const Notification&) {
        if (auto self = std::static_pointer_cast<MetronomeWheelView>(weak.lock())) self->animationWheel();
    });
    mScaleFixForiPhone4 = designSizeFactor();
    for (int t : WG::kTempoList) mTempoArray.push_back(std::to_string(t));

    // The stored angle is in degrees. For example, 180 falls in the gap, so it is replaced by the
    // angle of the stored tempo, and the replacement is written back.
    double a = gSettings[kSettingMetronomeLastAngleOfWheel].doubleValue();
    const int bpm = MetronomeSettings::bpm();
    // An angle the wheel can never show (the gap, or no number) is put back on the tempo.
    if (!std::isfinite(a) || (WG::normalizeDegrees(a) > WG::kStopAngleMax && WG::normalizeDegrees(a) < WG::kStopAngleMin)) {
        TR_LOG("Metronome: the stored wheel angle cannot be shown; the wheel turns to the tempo %d", bpm);
        a = WG::angleFromBPM(bpm);
        gSettings.set(kSettingMetronomeLastAngleOfWheel, Value(static_cast<float>(a)));
    }
    // All three angles start at the stored angle. mLastUseAngle gives the first rotation in
    // initSubviews.
    mLastUseAngle = mAllAngle = mLastAngle = static_cast<float>(rad(a));
    mDownAngle = mMoveAngle = 0;
    mPreBPM = bpm;
    // initInfo must run before initSubviews, because placeKnob centres the knob on mCenterX and
    // mCenterY.
    initInfo();
    initSubviews();
    return true;
}

void MetronomeWheelView::initInfo() {
    mCenterX = static_cast<float>(bounds().midX());
    mCenterY = static_cast<float>(bounds().midY());
}

void MetronomeWheelView::initSubviews() {
    // Only this subview rotates. The knob turns with it, while the dial that drawRect paints on
    // the outer view stays still.
    mSubView = make<View>(bounds());
    mSubView->setBackgroundColor(Color::clear());
    mSubView->setOpaque(false);
    mSubView->setLayerTransform(Transform3D::rotation(mLastUseAngle, 0, 0, 1));
    addSubview(mSubView);
    mCircleView = make<ImageView>(Rect());
    // With the knob ignoring touches, they land on mSubView, which is the view touchesBegan and
    // touchesMoved check for.
    mCircleView->setUserInteractionEnabled(false);
    mSubView->addSubview(mCircleView);
    placeKnob();
}

float MetronomeWheelView::designSizeFactor() { return UIDeviceHardware::isSmallScreen() ? 0.8f : gIsIpad ? 0.85f : 1.0f; }

Size MetronomeWheelView::knobSize(float factor) const {
    const ImagePtr knob = loadImageWithName("metronome_tempo_wheel.png");
    // Without the picture, the knob is taken as a square 0.66 of the view's width.
    if (!knob) return Size(bounds().width() * 0.66, bounds().width() * 0.66);
    return Size(std::round(knob->size().width * factor), std::round(knob->size().height * factor));
}

void MetronomeWheelView::placeKnob() {
    ImagePtr knob = loadImageWithName("metronome_tempo_wheel.png");
    if (!knob) TR_LOG("Metronome: image metronome_tempo_wheel.png is missing");
    const Size ks = knobSize(mScaleFixForiPhone4);
    // The picture is rescaled only when the factor differs from 1.
    if (knob && mScaleFixForiPhone4 != 1.0f) knob = imageByScalingToSize(knob, ks);
    mCircleView->setFrame(Rect(mCenterX - ks.width / 2, mCenterY - ks.height / 2, ks.width, ks.height));
    mCircleView->setImage(knob);
}

void MetronomeWheelView::setSizeFactor(float factor) {
    // A factor that is not positive (or NaN), or is unchanged, does nothing. Otherwise the knob is
    // replaced and the dial is redrawn, since every dial radius depends on the factor.
    if (!(factor > 0) || factor == mScaleFixForiPhone4) return;
    mScaleFixForiPhone4 = factor;
    if (mCircleView) placeKnob();
    setNeedsDisplay();
}

// ---- Dial ----

MetronomeWheelView::Dial MetronomeWheelView::dial(float factor) const {
    // The radii stack outward from the knob. For example, with a 200-point knob, f 1, W 10, V 8
    // and S 4: the white ring is 220 wide, r1 is 110, r2 is 118 and rho is 122.
    const double f = factor;
    const double W = dimenInt("METRONOME_HAND_AND_WHITE_CIRCLE_SPACE"), V = dimenInt("METRONOME_WHEEL_VALUE_LINE_LENGTH"),
                 S = dimenInt("METRONOME_WHEEL_VALUE_LINE_AND_VALUE_NAME_SPACE"),
                 F1 = dimenInt("METRONOME_WHEEL_TEMPO_VALUE_FONT_SIZE");
    Dial d;
    const Size ks = knobSize(factor);
    d.knob = Rect(mCenterX - ks.width / 2, mCenterY - ks.height / 2, ks.width, ks.height);
    d.white = d.knob.insetBy(-W * f, -W * f);
    d.r1 = d.white.width() / 2;
    d.r2 = d.r1 + V * f;
    d.rho = d.r2 + S * f;
    d.labelFont = Font::named("EurostileLT", F1 * f);
    return d;
}

std::vector<Rect> MetronomeWheelView::numeralBoxes(float factor) const {
    const Dial d = dial(factor);
    const double cx = mCenterX, cy = mCenterY;
    std::vector<Rect> boxes;
    const auto& labels = ringLabels();
    for (size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].empty()) continue;
        const Size s = d.labelFont.measure(labels[i]);
        const double t = rad(9.0 * double(i));
        // Each box sits on a ray 9 * i degrees from the left, turning downward. Its centre is
        // pushed out by rho plus half the box's extent along that axis. Label 0 therefore sits
        // left of the centre.
        boxes.push_back(Rect(cx - std::cos(t) * (d.rho + s.width / 2) - s.width / 2,
                             cy + std::sin(t) * (d.rho + s.height / 2) - s.height / 2, s.width, s.height));
    }
    return boxes;
}

std::vector<Rect> MetronomeWheelView::numeralFrames(float factor) const {
    // The digits stand on the baseline and reach the capital height: the rest of the text box
    // is empty.
    const Font font = dial(factor).labelFont;
    // The offset skips the part of the box above the capital height.
    const double top = font.ascender() - font.capHeight();
    std::vector<Rect> frames = numeralBoxes(factor);
    for (Rect& r : frames) r = Rect(r.x(), r.y() + top, r.width(), font.capHeight());
    return frames;
}

std::vector<Rect> MetronomeWheelView::numeralFrames() const { return numeralFrames(mScaleFixForiPhone4); }

void MetronomeWheelView::drawRect(Canvas& canvas, const Rect& rect) {
    if (!mCircleView) return;
    const double f = mScaleFixForiPhone4;
    const double B = dimenInt("METRONOME_HAND_AND_BLUE_CIRCLE_SPACE"), L = dimenInt("METRONOME_WHEEL_LINE_WIDTH"),
                 F2 = dimenInt("METRONOME_TEMPO_NAME_FONT_SIZE");
    const double cx = mCenterX, cy = mCenterY;
    const Dial d = dial(mScaleFixForiPhone4);
    const Rect knob = mCircleView->frame();

    // 1. The white circle round the knob.
    const Rect white = d.white;
    canvas.setStrokeColor(Color(0.9, 0.9, 0.9, 0.9));
    canvas.setLineWidth(std::max(1.0, L * f));
    canvas.strokeEllipse(white);

    // 2. The blue arcs of the tempo ranges, each a degree short of its ends.
    const double rb = knob.height() / 2 - B * f;
    canvas.setStrokeColor(arcBlue());
    canvas.setLineWidth(std::max(1.0, L * f));
    canvas.setLineCap(LineCap::Round);
    // Angles above 360 wrap around, so 405 is 45. Drawing each arc from one degree after its start
    // to one degree before its end leaves a 2-degree gap between neighbouring arcs.
    static const double zones[8][2] = {{405, 432}, {432, 441}, {99, 189}, {234, 306},
                                       {306, 333}, {333, 405}, {189, 207}, {207, 234}};
    for (const auto& z : zones) {
        Path arc;
        arc.addArc(Point(cx, cy), rb, rad(z[0] + 1), rad(z[1] - 1), true);
        canvas.strokePath(arc);
    }
    canvas.setLineCap(LineCap::Butt);

    // 3. Ticks every 9 degrees.
    const double r1 = d.r1, r2 = d.r2;
    canvas.setStrokeColor(Color(0.9, 0.9, 0.9, 0.9));
    canvas.setLineWidth(2);
    // The ticks fall on the same 9-degree rays as the ring labels.
    for (int i = 0; i <= 40; ++i) {
        const double t = rad(9.0 * i);
        canvas.strokeLine(Point(cx - r1 * std::cos(t), cy - r1 * std::sin(t)), Point(cx - r2 * std::cos(t), cy - r2 * std::sin(t)));
    }

    // 4. The tempo numbers round the ticks.
    const Color labelColor(1, 1, 0.9, 0.9);
    const auto& labels = ringLabels();
    const std::vector<Rect> frames = numeralBoxes(mScaleFixForiPhone4);
    // k advances only on non-empty labels, matching numeralBoxes, which makes no box for empty
    // ones.
    for (size_t i = 0, k = 0; i < labels.size(); ++i) {
        if (labels[i].empty()) continue;
        canvas.drawText(labels[i], frames[k++].origin, d.labelFont, labelColor);
    }

    // 5. The names of the ranges along the arcs.
    const Font nameFont = Font::named("Arial Rounded MT Bold", F2 * f);
    // The name radii step in or out from rb by a line height H, offset by the descender D.
    const double H = nameFont.measure("ABCDEF").height;
    const double D = nameFont.descender();
    struct Name {
        const char* text;
        double begin, end, radius;
        bool clockwise;
        int alignment;
    };
    // Entries whose begin is greater than their end are written counterclockwise.
    const Name names[] = {{"PRESTO", 432, 405, rb + H + D, false, 1},   {"PRESTISSIMO", 441, 396, rb + D, false, 0},
                          {"LARGO", 189, 99, rb + H + D, false, 1},     {"ANDANTE", 234, 306, rb - D, true, 1},
                          {"MODERATO", 306, 333, rb - D, true, 1},      {"ALLEGRO", 333, 405, rb - H - D, true, 1},
                          {"LARGHETTO", 189, 207, rb - H - D, true, 1}, {"ADAGIO", 207, 234, rb - D, true, 1}};
    canvas.save();
    // drawString places glyphs relative to the origin, so the origin is moved to the centre first.
    canvas.translate(bounds().midX(), bounds().midY());
    canvas.setFillColor(arcBlue());
    for (const Name& n : names)
        drawString(n.text, canvas, static_cast<float>(rad(n.begin)), static_cast<float>(rad(n.end)), static_cast<float>(n.radius),
                   n.clockwise, n.alignment, nameFont);
    canvas.restore();
}

// ---- Snapping ----

float MetronomeWheelView::getAngleFromBPM(int bpm) { return WG::angleFromBPM(bpm); }

// For example, 8.5 degrees sits in the 92 sector, whose 4 steps are 2.25 degrees each. It is past
// the last half step, so it snaps to the next sector: tempo 96 at 8.98 degrees. Similarly, 10
// degrees snaps to 96 at 9.
float MetronomeWheelView::snapWithRad(float r, bool playSound) {
    const WG::Snap s = WG::snapDegrees(radiansToDegrees(r));
    const float angle = static_cast<float>(s.angle);
    // A step that changes nothing writes nothing: a drag keeps its frame rate.
    const bool changed = gSettings[kSettingMetronomeBPM].type() != Value::Type::Integer ||
                         gSettings[kSettingMetronomeBPM].intValue() != s.tempo ||
                         gSettings[kSettingMetronomeLastAngleOfWheel].floatValue() != angle;
    if (changed) {
        gSettings.set(kSettingMetronomeBPM, Value(s.tempo));
        gSettings.set(kSettingMetronomeLastAngleOfWheel, Value(angle));
        MetronomeSettings::save();
    }
    // The tick follows the tempo last seen by this view, separately from the settings check above.
    if (s.tempo != mPreBPM) {
        if (playSound) playTickSound(0.1f);
        mPreBPM = s.tempo;
    }
    // The result is the snapped angle in radians, ready for the rotation transform.
    return static_cast<float>(rad(s.angle));
}

// This overload plays the tick only when the general sound setting is on.
float MetronomeWheelView::snapWithRad(float r) { return snapWithRad(r, gSettings[kGeneralSoundEnable].boolValue()); }

float MetronomeWheelView::getAngleFromPoint(Point p) const {
    const auto a = WG::angleFromPoint(p, Point(mCenterX, mCenterY));
    // NaN at the centre, which the callers reject with isfinite.
    return a ? *a : std::nanf("");
}

float MetronomeWheelView::shownAngle() const {
    if (!mSubView) return 0;
    // Reads the on-screen rotation, which mid-animation lies between the start and the target.
    return static_cast<float>(mSubView->presentationTransform().rotationZ());
}

// A touch counts only between these two radii, so it must land on the ring around the knob.
double MetronomeWheelView::minTouchRadius() { return gIsIpad ? 75 : 40; }
double MetronomeWheelView::maxTouchRadius() { return gIsIpad ? 222 : 112; }

// ---- Turning to a tempo ----

void MetronomeWheelView::turnKnob(float radians, double duration, bool linear, const std::string& animationId) {
    if (!mSubView) return;
    View::beginAnimations(animationId, nullptr);
    View::setAnimationDuration(duration);
    if (linear) View::setAnimationCurve(AnimationCurve::Linear);
    ViewPtr keep = sharedFromThis();
    View::setAnimationDelegate(keep);
    // Only the first phase gets a stop handler, which starts the second. The weak pointer lets the
    // view go away before the animation ends.
    if (animationId == "wheelPhase1") {
        std::weak_ptr<View> weak = keep;
        View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void*) {
            if (auto self = std::static_pointer_cast<MetronomeWheelView>(weak.lock())) self->phase2();
        });
    }
    mSubView->setLayerTransform(Transform3D::rotation(radians, 0, 0, 1));
    View::commitAnimations();
}

void MetronomeWheelView::animationWheel() {
    mLastAngle = mAllAngle;
    mAllAngle = static_cast<float>(rad(getAngleFromBPM(MetronomeSettings::bpm())));
    // Angles from pi upward map to negatives. For example, 40 (189 degrees) becomes -2.98 rad, and
    // 120 (63 degrees) stays 1.10 rad.
    auto mapped = [](float x) { return x < kPi ? x : x - 2 * kPi; };
    const float oldA = mapped(mLastAngle), newA = mapped(mAllAngle);
    // Opposite signs mean the turn would cross the gap, so it goes to 0 first. From 40 to 120, the
    // first phase takes 2.98 / 2pi * 0.7, about 0.33 s, and the second 1.10 / 2pi * 0.7, about
    // 0.12 s. A zero at either end takes the single turn.
    if (oldA * newA < 0) {
        // Through the top, never through the unused gap at the bottom.
        mIsTwoPhases = true;
        mPhase2Duration = std::fabs(newA) * float(kTurnSeconds) / (2 * kPi);
        turnKnob(0, std::fabs(oldA) * kTurnSeconds / (2 * M_PI), true, "wheelPhase1");
    } else {
        mIsTwoPhases = false;
        mPhase2Duration = 0;
        turnKnob(snapWithRad(mAllAngle, false), std::fabs(newA - oldA) * kTurnSeconds / (2 * M_PI), true, "wheelTurn");
    }
}

void MetronomeWheelView::phase2() {
    // The flag is cleared here, so a repeated stop callback turns nothing a second time.
    if (!mIsTwoPhases) return;
    mIsTwoPhases = false;
    turnKnob(snapWithRad(mAllAngle, false), mPhase2Duration, true, "wheelPhase2");
}

// ---- Drag ----

void MetronomeWheelView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    // Every touch starts disarmed, with no turns counted; only a touch on the ring arms the drag.
    mRotatedCircle = 0;
    mCanTouch = false;
    if (touches.empty() || touches.front()->view() != mSubView.get()) return;
    const Point p = touches.front()->locationInView(this);
    const float a = getAngleFromPoint(p);
    if (!std::isfinite(a)) return;
    mDownAngle = a;
    const double r = std::hypot(p.x - mCenterX, p.y - mCenterY);
    mCanTouch = r >= minTouchRadius() && r <= maxTouchRadius();
}

int MetronomeWheelView::getMoveType(Point previous, Point current) {
    // A jump of more than pi between samples means the raw angle wrapped past the top. Type 1
    // marks a clockwise wrap and -1 a counterclockwise one.
    const float delta = mMoveAngle - mDownAngle;
    const int type = delta < -kPi ? 1 : delta > kPi ? -1 : 0;
    // Count the crossings of the line straight above the centre.
    if (previous.x < mCenterX && current.x >= mCenterX && current.y < mCenterY) ++mRotatedCircle;
    else if (previous.x >= mCenterX && current.x < mCenterX && current.y < mCenterY) --mRotatedCircle;
    return type;
}

void MetronomeWheelView::touchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (!mCanTouch || touches.empty() || touches.front()->view() != mSubView.get()) return;
    Touch* touch = touches.front();
    const Point p = touch->locationInView(this);
    const float a = getAngleFromPoint(p);
    // Over the exact centre there is no direction: this move turns nothing.
    if (!std::isfinite(a)) return;
    mMoveAngle = a;
    // Whole turns are added back on a wrap. For example, with the last angle at 6.2 rad and the
    // finger crossing to 0.1, the count becomes 1, so the angle becomes 0.1 + 2pi = 6.38 and the
    // step is 0.18.
    if (getMoveType(touch->previousLocationInView(this), p) != 0) mMoveAngle += float(mRotatedCircle) * 2 * kPi;
    const float delta = mMoveAngle - mDownAngle;
    const double f = WG::normalizeDegrees(radiansToDegrees(mAllAngle));
    const double d = radiansToDegrees(delta);
    // The knob stops at the gap's edges. For example, from 170 degrees a 3-degree clockwise step
    // sets the angle to 171, not 173.
    if (delta > 0 && f <= WG::kStopAngleMax && f + d >= WG::kStopAngleMax) mAllAngle = static_cast<float>(rad(WG::kStopAngleMax));
    else if (delta < 0 && f >= WG::kStopAngleMin && f + d <= WG::kStopAngleMin) mAllAngle = static_cast<float>(rad(WG::kStopAngleMin));
    else mAllAngle += delta;
    mDownAngle = mMoveAngle;
    // The knob shows the snapped angle, while mAllAngle keeps the raw sum so slow drags still
    // build up.
    turnKnob(snapWithRad(mAllAngle), 0.2, false, "wheelDrag");
    // Posted after snapWithRad has stored the new tempo.
    NotificationCenter::defaultCenter().post(kNotifyTempoChanged);
}
