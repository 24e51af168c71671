/*
 * Draws the barometer dial. drawRect paints the face picture, then drawFace adds arcs, ticks,
 * scale values and the unit caption for the unit that BarometerUnits reports as stored. The unit's
 * scale row sets the number of intervals, the start value, the step and the value format. Angles
 * run from 150 to 390 degrees, so each of the 240 degrees is shared out evenly among the
 * intervals. Nothing is cached: every draw reads the stored unit again and is counted in
 * mDrawCount.
 */
#include "field/Barometer/BarometerFaceView.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "field/Barometer/BarometerUnits.h"
#include "platform/foundation/Log.h"
#include "rhythm/Metronome/MetronomeWheelView.h"

namespace {
constexpr const char* kFaceImage = "barometer_face.png";
constexpr const char* kFaceFont = "EurostileLT";

Color readoutBlue() { return Color::rgb255(109, 160, 226); }

// The point at the given radius and angle in degrees around c.
Point polar(Point c, double radius, double degrees) {
    const double a = degreesToRadians(static_cast<float>(degrees));
    return Point(c.x + radius * std::cos(a), c.y + radius * std::sin(a));
}

// printf formats of the scale table ("%.0f", "%.1f", "%.2f") in the C locale.
std::string scaleValue(const char* format, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
    // snprintf follows LC_NUMERIC: the dial reads the same in every locale.
    for (char* p = buf; *p; ++p)
        if (*p == ',') *p = '.';
    return buf;
}
}  // namespace

bool BarometerFaceView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    const ImagePtr face = loadImageWithName(kFaceImage);
    if (!face) TR_LOG("Barometer: image %s is missing", kFaceImage);
    // A missing picture falls back to 280×280. The origin of the passed frame is kept and only the
    // size is replaced.
    const Size size = face ? face->size() : Size(280, 280);
    setFrame(Rect(frame.origin, size));
    return true;
}

void BarometerFaceView::drawRect(Canvas& canvas, const Rect&) {
    ++mDrawCount;
    if (const ImagePtr face = loadImageWithName(kFaceImage)) canvas.drawImage(face, Point(0, 0));
    drawFace(canvas);
}

void BarometerFaceView::drawFace(Canvas& canvas) {
    const double W = bounds().width(), H = bounds().height();
    const Point c(W / 2, H / 2);
    const int unit = BarometerUnits::storedUnit();
    const BarometerUnits::Scale scale = BarometerUnits::scale(unit);

    canvas.save();
    // Lines are two points wide on iPad, one elsewhere.
    canvas.setLineWidth(gIsIpad ? 2 : 1);
    canvas.setFillColor(readoutBlue());
    canvas.setStrokeColor(readoutBlue());

    // Major ticks run from r1 to r3 and minor ticks from r2 to r3; both r2 and r3 lie outside r1.
    const double r1 = 0.4 * W;
    const double r2 = r1 + dimenFloat("BAROMETER_SPACE_BTW_R1_R2");
    const double r3 = r2 + dimenFloat("BAROMETER_SPACE_BTW_R2_R3");
    for (double r : {r1, r2, r3}) {
        Path arc;
        arc.addArc(c, r, degreesToRadians(150.0f), degreesToRadians(30.0f), false);
        canvas.strokePath(arc);
    }

    const Font valueFont = Font::named(kFaceFont, dimenFloat("BAROMETER_FACE_VALUE_FONT_SIZE"));
    const int n = scale.intervals;
    // Degrees per interval: for hPa, 240/12 gives 20, so minor ticks fall every 2 degrees.
    const double s = 240.0 / n;
    std::vector<Point> ticks;
    // Reserves the exact count: two points for each of the n+1 major ticks and twenty for each
    // interval's ten minor ticks.
    ticks.reserve(static_cast<size_t>(2 * (n + 1) + 20 * n));
    for (int i = 0; i <= n; ++i) {
        // For hPa, i = 3 gives a tick at 210 degrees labelled 990.
        const double a = 150 + i * s;
        ticks.push_back(polar(c, r1, a));
        ticks.push_back(polar(c, r3, a));
        if (i < n) {
            for (int j = 0; j < 10; ++j) {
                const double m = a + j * s / 10;
                ticks.push_back(polar(c, r2, m));
                ticks.push_back(polar(c, r3, m));
            }
        }
        const std::string text = scaleValue(scale.valueFormat, scale.start + static_cast<float>(i) * scale.step);
        const double th = valueFont.measure(text).height;
        canvas.save();
        canvas.translate(c.x, c.y);
        // The value is written along a ±45 degree span centred on its tick, at r1 minus the text
        // height, inside the inner arc, with the origin moved to the dial centre.
        MetronomeWheelView::drawString(text, canvas, degreesToRadians(static_cast<float>(a - 45)),
                                       degreesToRadians(static_cast<float>(a + 45)), static_cast<float>(r1 - th), true, 1,
                                       valueFont);
        canvas.restore();
    }
    // All ticks are stroked in one call, with consecutive points forming each segment.
    canvas.strokeLineSegments(ticks);

    const Font captionFont = Font::named(kFaceFont, dimenFloat("BAROMETER_FACE_UNIT_FONT_SIZE"));
    const std::string caption = BarometerUnits::name(unit);
    const Size ts = captionFont.measure(caption);
    // sin 150° is 0.5, so the caption's top sits at c.y + r1/2.
    const double y = c.y + r1 * std::sin(degreesToRadians(150.0f));
    canvas.drawText(caption, Rect(c.x - ts.width / 2, y, std::ceil(ts.width) + 1, std::ceil(ts.height)), captionFont,
                    readoutBlue(), LineBreak::WordWrap, TextAlignment::Center);
    canvas.restore();
}
