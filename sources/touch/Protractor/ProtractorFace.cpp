/*
 * Builds the protractor's face image. createProtractorFace renders the background half-disc into
 * an off-screen context, then an outer and an inner scale for the chosen angle units.
 * protractorFaceScale turns a unit and a side into ticks (angle, from-radius, to-radius) and
 * labels; protractorDrawScale strokes all the ticks in one call and lays out each label glyph by
 * glyph along its arc. createProtractorFace stores the background width in
 * gProtractorBackgroundWidth before it reads ProtractorFaceMetrics::current, which derives the
 * outer radius from that width, so metrics read before the first face is built see a width of
 * zero.
 */
#include "touch/Protractor/ProtractorFace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Window.h"

// Set by createProtractorFace from the background image's width; 0 until then, and 0 again when
// the image is missing.
float gProtractorBackgroundWidth = 0;

namespace {
const Color kTickColor(122 / 255.0, 122 / 255.0, 122 / 255.0, 1);
const Color kLabelColor(200 / 255.0, 200 / 255.0, 200 / 255.0, 1);
constexpr const char* kFaceFont = "EurostileLT";

// The long (10), middle (5) and short ticks of a tenfold scale.
double tenfold(int k, double unit) { return k % 10 == 0 ? 2 * unit : k % 5 == 0 ? unit : 0; }
// Every fourth tick long, the second of four middle.
double fourfold(int k, double unit) { return k % 4 == 0 ? 2 * unit : k % 4 == 2 ? unit : 0; }
}  // namespace

ProtractorFaceMetrics ProtractorFaceMetrics::current() {
    ProtractorFaceMetrics m;
    m.tablet = gIsIpad;
    // For a background 600 wide and a margin of 10, the outer radius is 290.
    m.outerRadius = gProtractorBackgroundWidth / 2.0 - dimenInt("PROTRACTOR_SPACE_BTW_OUTER_EDGE_AND_LINE");
    m.innerRadius = dimenInt("PROTRACTOR_INNER_EDGE_RADIUS");
    return m;
}

// GCD by repeated subtraction. If one argument is zero, the other's magnitude is returned, and 0
// if both are zero. For (16, 288), b loses 16 seventeen times to reach 16, and 16 is returned.
int protractorGcd(int a, int b) {
    a = std::abs(a);
    b = std::abs(b);
    if (a == 0 || b == 0) return a + b;
    while (a != b) {
        if (a > b) a -= b;
        else b -= a;
    }
    return a;
}

void protractorReduceFraction(int& n, int& d) {
    const int g = protractorGcd(n, d);
    // g is zero only when both values are zero; they are then left as they are, so there is no
    // division by zero.
    if (g == 0) return;
    n /= g;
    d /= g;
}

std::string protractorReducedFractionText(int n, int d) {
    protractorReduceFraction(n, d);
    // For example, (16, 288) gives "1/18".
    return stringWithFormat("%d/%d", n, d);
}

ProtractorFaceScale protractorFaceScale(int unit, bool outside, const ProtractorFaceMetrics& m) {
    ProtractorFaceScale s;
    const bool tab = m.tablet;
    // b is the base length of every tick; a tick's extra length is added to it.
    const double b = tab ? 40 : 20;
    const double unitLength = tab ? 20 : 10;  // a middle tick's extra length; long ones are twice it
    const double Ro = m.outerRadius, Ri = m.innerRadius;
    const double labelSize = tab ? 20 : 13;
    auto tick = [&](float angle, double extra) {
        // Outer ticks run inward from the outer radius. Inner ticks start b inside the inner
        // radius and run out to the inner radius plus the extra length.
        if (outside) s.ticks.push_back({angle, Ro, Ro - b - extra});
        else s.ticks.push_back({angle, Ri - b, Ri + extra});
    };
    auto label = [&](std::string text, float angle, double radius, double shift = 0, double size = 0) {
        // A size of 0 means the device's default label size.
        s.labels.push_back({std::move(text), angle, radius, shift, size > 0 ? size : labelSize});
    };
    // Outer labels sit 52 points (phone) or 102 points (tablet) inside the outer radius.
    const double outerLabel = tab ? Ro - 102 : Ro - 52;

    switch (unit) {
    case kAngleUnitDegree:
    case kAngleUnitGradian: {
        const bool deg = unit == kAngleUnitDegree;
        auto toRadians = deg ? degreesToRadians : gradiansToRadians;
        if (outside) {
            const int last = deg ? 180 : 200;
            // Degrees give 181 ticks, one per degree, with labels 10 to 170 every ten and none at
            // the ends. Gradians give 201 ticks, with labels at 10, 30, … 190.
            for (int k = 0; k <= last; ++k) {
                const float a = toRadians(static_cast<float>(k));
                tick(a, tenfold(k, unitLength));
                const bool labelled = deg ? (k % 10 == 0 && k > 0 && k < 180) : k % 20 == 10;
                if (labelled) label(stringWithFormat("%d", k), a, outerLabel);
            }
        } else {
            // The inner scale steps by 2.5 units: 73 ticks up to 180 degrees or 81 up to 200
            // gradians. Labels come every 20 units without the ends: 20 to 160 degrees, 20 to 180
            // gradians.
            const int last = deg ? 72 : 80;
            for (int k = 0; k <= last; ++k) {
                const float a = toRadians(static_cast<float>(2.5 * k));
                tick(a, fourfold(k, unitLength));
                if (k % 8 == 0 && k > 0 && k < last)
                    label(stringWithFormat("%.0f", 2.5 * k), a, tab ? Ri + 45 : Ri + 25);
            }
        }
        break;
    }
    case kAngleUnitRadian:
        if (outside) {
            // Steps of 0.02 radian up to 3.14, just under π. Long ticks fall every 0.2 and middle
            // ones every 0.1, with labels 0.2 to 3.0.
            for (int k = 0; k <= 157; ++k) {
                const float a = static_cast<float>(0.02 * k);
                tick(a, tenfold(k, unitLength));
                if (k % 10 == 0 && k > 0 && k <= 150) label(stringWithFormat("%.1f", 0.02 * k), a, outerLabel);
            }
        } else {
            // Steps of 0.05 radian up to 3.10, with a fixed extra length on every even step.
            // Labels are at 0.2, 0.6, 1.0 … 3.0 (k = 4, 12, … 60).
            for (int k = 0; k <= 62; ++k) {
                const float a = static_cast<float>(0.05 * k);
                tick(a, k % 2 == 0 ? (tab ? 30 : 20) : 0);
                if (k % 8 == 4) label(stringWithFormat("%.1f", 0.05 * k), a, tab ? Ri + 40 : Ri + 25);
            }
        }
        break;
    case kAngleUnitRevolution:
        // 144 steps over the half turn, each 1/288 of a turn; the inner side uses only the even
        // steps. Labels come every 8 steps outside and every 16 inside. For k = 72 the label is
        // 72/288, reduced to 1/4.
        for (int k = 0; k <= 144; ++k) {
            if (!outside && k % 2 == 1) continue;
            const float a = static_cast<float>(k * anglemath::kPi / 144);
            tick(a, k % 8 == 0 ? 2 * unitLength : k % 4 == 0 ? unitLength : 0);
            const bool labelled = k > 0 && k < 144 && (outside ? k % 8 == 0 : k % 16 == 0);
            if (!labelled) continue;
            int n = k, d = 288;
            protractorReduceFraction(n, d);
            const double digits = tab ? 18 : 9, slash = tab ? 30 : 13;
            if (outside) {
                label("/", a, tab ? Ro - 118 : Ro - 59, 0, slash);
                // The numerator is farther out and moved back along the reading direction, the
                // denominator nearer the centre and moved forward, with the slash between them, so
                // the three read as a slanted fraction.
                label(stringWithFormat("%d", n), a, tab ? Ro - 100 : Ro - 50, tab ? -8 : -4, digits);
                label(stringWithFormat("%d", d), a, tab ? Ro - 120 : Ro - 62, tab ? 15 : 7, digits);
            } else {
                label("/", a, tab ? Ri + 57 : Ri + 30, 0, slash);
                label(stringWithFormat("%d", n), a, tab ? Ri + 72 : Ri + 37, -3.5, digits);
                label(stringWithFormat("%d", d), a, tab ? Ri + 45 : Ri + 25, 5, digits);
            }
        }
        break;
    // An unknown unit gives an empty scale.
    default:
        break;
    }
    return s;
}

void protractorDrawScale(Canvas& c, const ProtractorFaceScale& scale, Point centre, bool tablet) {
    c.save();
    c.setAntialias(true);
    c.setStrokeColor(kTickColor);
    c.setLineWidth(tablet ? 2 : 1);
    std::vector<Point> segments;
    segments.reserve(scale.ticks.size() * 2);
    for (const ProtractorFaceTick& t : scale.ticks) {
        const double ca = std::cos(static_cast<double>(t.angle)), sa = std::sin(static_cast<double>(t.angle));
        // Points are the centre minus radius × (cos, sin): angle 0 lies left of the centre and π/2
        // straight above it, so a scale runs from the left over the top to the right.
        segments.push_back(Point(centre.x - t.from * ca, centre.y - t.from * sa));
        segments.push_back(Point(centre.x - t.to * ca, centre.y - t.to * sa));
    }
    // All ticks are stroked in a single call.
    c.strokeLineSegments(segments);

    c.setFillColor(kLabelColor);
    double fontSize = -1;
    Font font = Font::named(kFaceFont, 13);
    for (const ProtractorFaceLabel& l : scale.labels) {
        // The font is rebuilt only when the size changes from one label to the next.
        if (l.fontSize != fontSize) {
            fontSize = l.fontSize;
            font = Font::named(kFaceFont, fontSize);
        }
        // Glyph by glyph along the arc's tangent, tops away from the centre.
        const std::vector<Font::Glyph> glyphs = font.glyphs(l.text);
        double width = 0;
        for (const Font::Glyph& g : glyphs) width += g.advance;
        const double a = l.angle;
        const double ca = std::cos(a), sa = std::sin(a);
        const Point across(centre.x - l.radius * ca, centre.y - l.radius * sa);
        // Centres the text on its angle, then moves it by the label's shift.
        const double along = l.shift - width / 2;  // reading direction: (sin a, -cos a)
        c.save();
        c.translate(across.x + along * sa, across.y - along * ca);
        // Rotates the baseline onto the tangent. At the top (a = π/2) there is no rotation and the
        // text reads left to right, matching the direction (1, 0).
        c.rotate(a - anglemath::kHalfPi);
        double x = 0;
        for (const Font::Glyph& g : glyphs) {
            c.drawGlyphAtBaseline(g.text, Point(x, 0), font);
            x += g.advance;
        }
        c.restore();
    }
    c.restore();
}

namespace {
double fitScale(Size screen, Size background) {
    // Any non-positive size gives a scale of 1.
    if (background.width <= 0 || background.height <= 0 || screen.width <= 0 || screen.height <= 0) return 1;
    // Never enlarges; only shrinks until the background fits both sides of the screen.
    return std::min({1.0, screen.width / background.width, screen.height / background.height});
}
}  // namespace

double protractorFitScale() {
    const ImagePtr background = loadImageWithName("protractor_background.png");
    // Passes the same (gScreenHeight, gScreenWidth) size as createProtractorFace, so both agree on
    // the scale.
    return fitScale(Size(gScreenHeight, gScreenWidth), background ? background->size() : Size(0, 0));
}

ImagePtr createProtractorFace(int outerUnit, int innerUnit) {
    const Size size(gScreenHeight, gScreenWidth);
    // An empty screen size gives no image.
    if (size.width <= 0 || size.height <= 0) return nullptr;
    ImageContext ctx(size, Screen::main().scale());
    Canvas& c = ctx.canvas();
    const ImagePtr background = loadImageWithName("protractor_background.png");
    if (!background) TR_LOG("Protractor: image protractor_background.png is missing");
    const Size bg = background ? background->size() : Size(0, 0);
    gProtractorBackgroundWidth = static_cast<float>(bg.width);
    // The pivot is centred horizontally, truncated to a whole point, on the bottom edge of the
    // image.
    const Point centre(std::trunc(gScreenHeight / 2.0), gScreenWidth);
    // Shrunk about the pivot on a screen the half-disc does not fit; scales and labels with it.
    const double k = fitScale(size, bg);
    if (k < 1) {
        // Scales about the pivot: move it to the origin, scale, and move it back, so with k = 0.8
        // the pivot stays put while everything else draws closer to it.
        c.translate(centre.x, centre.y);
        c.scaleBy(k, k);
        c.translate(-centre.x, -centre.y);
    }
    if (background)
        c.drawImage(background, Point(std::round((size.width - bg.width) / 2), size.height - bg.height));
    // Read after the background width was stored above, so the outer radius follows this
    // background.
    const ProtractorFaceMetrics m = ProtractorFaceMetrics::current();
    protractorDrawScale(c, protractorFaceScale(outerUnit, true, m), centre, m.tablet);
    protractorDrawScale(c, protractorFaceScale(innerUnit, false, m), centre, m.tablet);
    return ctx.finishedImage();
}
