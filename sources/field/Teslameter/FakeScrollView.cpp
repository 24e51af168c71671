/*
 * Draws the teslameter's ruler tapes and moves them under a fixed pointer. TapeGeometry gives the
 * per-device scale and holds magnitudes at the tape's ends. Each MeterView draws its ticks and
 * keeps 21 labels that follow its middle value and the unit setting. FakeScrollView puts two
 * MeterViews inside a zero-width origin view. danceWithValue reads the shared current and previous
 * magnitudes, then either animates the visible tape or relabels the spare, moves both and swaps
 * them in viewsArray, shifting mMinLevel and mMaxLevel with it.
 */
#include "field/Teslameter/FakeScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "field/Teslameter/TeslameterData.h"
#include "platform/graphics/Canvas.h"

namespace {
Color tickColor() { return Color::rgb255(84, 143, 239); }
constexpr double kSlideDuration = 0.25;
}  // namespace

TapeGeometry TapeGeometry::current() {
    if (gIsIpad) return {20, 4000, 166, 17.3};
    return {10, 2000, 83, 14.0};
}

// A NaN shows at the low end instead of reaching frame positions; a reading of 250000 is held at
// 100000.
double TapeGeometry::held(double v) {
    if (std::isnan(v)) return kLowestMicrotesla;
    return std::clamp(v, kLowestMicrotesla, kHighestMicrotesla);
}

// ---- MeterView ----

bool MeterView::initWithMiddleValue(int middleValue) {
    if (!View::initWithFrame(Rect())) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    std::weak_ptr<View> weak = weak_from_this();
    // The observer captures only a weak pointer, so it does not keep the view alive and does
    // nothing once the view is gone.
    mUnitObserver = NotificationCenter::defaultCenter().addObserver(kNotifyUpdateSettingsChanged, [weak](const Notification&) {
        if (auto self = std::static_pointer_cast<MeterView>(weak.lock())) self->updateUnit();
    });
    // Set before the labels are built, because initIndexNumberLabels ends in updateUnit, which
    // reads it.
    mMiddleValue = middleValue;
    initIndexNumberLabels();
    return true;
}

void MeterView::initIndexNumberLabels() {
    const Font font = Font::named("EurostileLT", gIsIpad ? 20 : 12);
    for (int i = 0; i < kLabelCount; ++i) {
        auto label = make<Label>(Rect(0, 0, 80, 20));
        label->setFont(font);
        label->setTextColor(tickColor());
        label->setBackgroundColor(Color::clear());
        label->setOpaque(false);
        addSubview(label);
        mIndexNumberLabels[i] = label;
    }
    updateUnit();
}

void MeterView::updateUnit() {
    // A milligauss label reads ten times its microtesla value. With middle 100, label i reads i×10
    // (0..200) in µT or i×100 in mG; middle 260 gives 160..360 µT. mMiddleValue / 10 is integer
    // division.
    const int factor = TeslameterSettings::unit() == 1 ? 100 : 10;
    const double spacing = gIsIpad ? 200 : 100;
    const double y = gIsIpad ? 48 : 15;
    const double size = gIsIpad ? 20 : 12;
    for (int i = 0; i < kLabelCount; ++i) {
        Label& label = *mIndexNumberLabels[i];
        const std::string text = std::to_string((i + mMiddleValue / 10 - 10) * factor);
        label.setText(text);
        // Centred under its tick, measured as the design measured it (bold system font).
        const double half = std::round(Font::boldSystem(size).measure(text, 80).width / 2);
        // Label i sits under major tick i (the same spacing as the major ticks in drawRect), moved
        // left by half its measured width plus 2 points.
        label.setFrame(Rect(i * spacing - half - 2, y, 80, 20));
    }
}

void MeterView::setNewIndexWithMiddle(int m) {
    // m counts tens of µT, so m = 19 gives labels 90..290 µT.
    mMiddleValue = 10 * m;
    updateUnit();
}

void MeterView::drawRect(Canvas& canvas, const Rect& rect) {
    const bool pad = gIsIpad;
    canvas.setStrokeColor(tickColor());
    struct Ticks {
        double every, top, length, width;
        int count;
    };
    // On the phone, at 10 points per µT, the three kinds fall every 10, 5 and 1 µT. Each kind runs
    // from 0 to the full tape width: 21 majors every 100 points and 201 minors every 10 points
    // both end at 2000.
    const Ticks kinds[3] = {
        {pad ? 200.0 : 100.0, pad ? 70.0 : 33.0, pad ? 100.0 : 50.0, pad ? 8.0 : 4.0, 21},
        {pad ? 100.0 : 50.0, pad ? 110.0 : 53.0, pad ? 60.0 : 30.0, pad ? 8.0 : 4.0, 41},
        {pad ? 20.0 : 10.0, pad ? 130.0 : 63.0, pad ? 40.0 : 20.0, pad ? 4.0 : 2.0, 201},
    };
    for (const Ticks& t : kinds) {
        canvas.setLineWidth(t.width);
        std::vector<Point> segments;
        segments.reserve(static_cast<size_t>(t.count) * 2);
        for (int i = 0; i < t.count; ++i) {
            const double x = i * t.every;
            // Only ticks inside the dirty rect, widened by the line width, are stroked.
            if (x + t.width < rect.minX() || x - t.width > rect.maxX()) continue;
            segments.emplace_back(x, t.top);
            segments.emplace_back(x, t.top + t.length);
        }
        canvas.strokeLineSegments(segments);
    }
}

// ---- FakeScrollView ----

bool FakeScrollView::initWithFrame(const Rect& frame, double originX) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
    mOriginX = originX;
    initSubviews();
    return true;
}

void FakeScrollView::initSubviews() {
    const TapeGeometry g = TapeGeometry::current();
    // A zero-width view at mOriginX holds the tapes, so their frame x values are measured from it.
    mOrigin = make<View>(Rect(mOriginX, 0, 0, bounds().height()));
    mOrigin->setBackgroundColor(Color::clear());
    mOrigin->setOpaque(false);
    mOrigin->setUserInteractionEnabled(false);
    addSubview(mOrigin);
    const double y = bounds().height() - g.tapeHeight;
    // The first tape starts on 0..200 µT (middle 100), which matches mMinLevel 20 and mMaxLevel
    // 180 below.
    mFirstView = makeWith<MeterView>(&MeterView::initWithMiddleValue, 100);
    mSecondView = makeWith<MeterView>(&MeterView::initWithMiddleValue, 260);
    // If either tape failed, viewsArray stays empty and danceWithValue returns at once.
    if (!mFirstView || !mSecondView) return;
    mFirstView->setFrame(Rect(0, y, g.tapeWidth, g.tapeHeight));
    // The spare waits at x = -5000, out of sight, until its first jump.
    mSecondView->setFrame(Rect(-5000, y, g.tapeWidth, g.tapeHeight));
    mOrigin->addSubview(mFirstView);
    mOrigin->addSubview(mSecondView);
    viewsArray = {mFirstView, mSecondView};
    // The slide range keeps 20 µT inside each end of the 0..200 µT tape.
    mMinLevel = 20;
    mMaxLevel = 180;
}

double FakeScrollView::tapeX(const MeterView* tape) const { return tape ? tape->frame().x() : 0; }

void FakeScrollView::slide(MeterView* tape, double x) {
    if (!tape) return;
    const Rect f = tape->frame();
    tape->setFrame(Rect(x, f.y(), f.width(), f.height()));
}

void FakeScrollView::danceWithValue() {
    if (viewsArray.size() < 2) return;
    // A NaN current value leaves both tapes where they are.
    if (std::isnan(gTeslameterCurrentValue)) return;
    // Held at the tape's ends, so the labels and positions stay exact.
    const double v = TapeGeometry::held(gTeslameterCurrentValue);
    const double p = TapeGeometry::held(gTeslameterPreviousValue);
    const TapeGeometry g = TapeGeometry::current();
    const double k = g.pointsPerMicrotesla, off = g.pointerOffset, W = g.tapeWidth;
    // mMinLevel is set 20 above the visible tape's low label, so L is that label in µT.
    const int L = mMinLevel - 20;
    MeterView* shown = viewsArray[0].get();
    MeterView* spare = viewsArray[1].get();

    // Inside the range the tape slides so that v's mark lands under the pointer. Phone example
    // with L = 0 and v = 50: x = 10 × (0 + 14 − 50) = −360, which puts the 500-point mark (50 µT)
    // at 140, k × off.
    if (v >= mMinLevel && v <= mMaxLevel) {
        View::beginAnimations("slideTape");
        View::setAnimationBeginsFromCurrentState(true);
        View::setAnimationDuration(kSlideDuration);
        slide(shown, k * (L + off - v));
        View::commitAnimations();
        return;
    }
    // Out of range: the spare tape is relabelled around the value and comes in from the side
    // the value went to, where the previous value's place continues.
    const int m = static_cast<int>(v / 10);
    spare->setNewIndexWithMiddle(m);
    const int newLow = 10 * m - 100;
    const bool upwards = v > mMaxLevel;
    // This slide happens before the animation begins, so the spare jumps into place. Going up it
    // starts at 2000 + 10 × (14 − 175) = 390, just after the old tape's right end. Going down its
    // right end meets the old tape's left edge.
    slide(spare, upwards ? W + k * (L + off - p) : k * (L + off - p) - W);
    View::beginAnimations("jumpTape");
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(kSlideDuration);
    // The old tape leaves past the left edge whichever way the value went. The spare ends at 10 ×
    // (90 + 14 − 195) = −910, which puts 195 µT under the pointer.
    slide(shown, -(W + 100));
    slide(spare, k * (newLow + off - v));
    View::commitAnimations();
    // The spare becomes the visible tape, and in the example the range moves to 110..270 µT.
    std::swap(viewsArray[0], viewsArray[1]);
    mMinLevel = newLow + 20;
    mMaxLevel = newLow + 180;
}
