/*
 * Holds the geometry and drawing behind the photo stamp and the crop editor. stillCropRect maps
 * the on-screen square viewfinder back into a camera still; cropLayout gives the editor's starting
 * layout and cropRect turns its scroll offset and zoom into photo pixels. fonts, fitted and
 * timeLine size the text, layout places the band and its texts for each of the three styles, and
 * render draws photo, band, texts and signature into a new image at one pixel a point.
 */
#include "sound/Phonoshot/PhotoStamp.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/StringExtensions.h"
#include "Common/Globals.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/graphics/Canvas.h"

namespace PhotoStamp {

// Any zero, negative or NaN size yields an empty Rect. E.g. a 3000×4000 still on a 375×667 screen:
// k 0.16675, the scaled still is 500.25×667, ox 62.6, so x rounds to 376 and side floors to 2248.
Rect stillCropRect(Size still, Size screen, double viewfinderTop) {
    if (!(still.width > 0) || !(still.height > 0) || !(screen.width > 0) || !(screen.height > 0)) return Rect();
    // The preview scales the still by k to cover the screen and centres it.
    const double k = std::max(screen.width / still.width, screen.height / still.height);
    const double ox = (still.width * k - screen.width) / 2, oy = (still.height * k - screen.height) / 2;
    double side = std::min({screen.width / k, still.width, still.height});
    double x = ox / k, y = (viewfinderTop + oy) / k;
    // Clamping keeps the square inside the still when the viewfinder reaches past the picture.
    x = std::clamp(x, 0.0, still.width - side);
    y = std::clamp(y, 0.0, still.height - side);
    return Rect(std::round(x), std::round(y), std::floor(side), std::floor(side));
}

// The shorter photo side fills the window at zoom 1, so maximumZoom is that side in pixels over
// the window width, at least 1; e.g. a 3000×4000 photo in a 320-wide editor gets a 320×426 image
// view and maximum zoom 9.375.
CropLayout cropLayout(Size editor, Size photo) {
    CropLayout l;
    const double W = editor.width, H = editor.height;
    const double w = std::floor(W);
    l.windowSide = w;
    l.windowY = std::trunc((H - w) / 2);
    double startX = 0, spare = 0;
    if (photo.height > photo.width) {
        l.imageView = Size(w, std::trunc(w * photo.height / photo.width));
        l.maximumZoom = photo.width / w;
        spare = H - l.imageView.height;
    } else {
        l.imageView = Size(w * photo.width / photo.height, w);
        l.maximumZoom = photo.height / w;
        // A landscape photo is centred across: 4000×3000 at 320 gives a 426.67-wide view and
        // startX −53.3, so the start offset x is 53.3.
        startX = (W - l.imageView.width) / 2;
        spare = H - W;
    }
    l.maximumZoom = std::max(1.0, l.maximumZoom);
    // The offset is measured from the window, which sits windowY below the editor's top; e.g. 426
    // tall in a 568 editor gives spare 142 and offset y 124 − 71 = 53, centring the image in the
    // editor.
    l.startOffset = Point(-startX, l.windowY - std::trunc(spare / 2));
    return l;
}

// k turns window points at the current zoom into photo pixels, one to one at maximum zoom; e.g.
// maximum 9.375, zoom 1, width 320 and offset (0, 53) give side 3000 and y 497.
Rect cropRect(Point offset, double maximumZoom, double zoom, double editorWidth, Size photo) {
    // A zero, negative or NaN zoom counts as 1.
    if (!(zoom > 0)) zoom = 1;
    const double k = maximumZoom / zoom;
    // A zoom a hair off a whole side (a product of steps) still gets that side.
    double side = std::trunc(k * editorWidth + 1e-6);
    // The side never exceeds the photo's shorter side.
    side = std::min({side, std::floor(photo.width), std::floor(photo.height)});
    // Where the editor moved the photo past its edge, the cut stays inside it.
    const double x = std::clamp(std::round(offset.x * k), 0.0, std::max(0.0, photo.width - side));
    const double y = std::clamp(std::round(offset.y * k), 0.0, std::max(0.0, photo.height - side));
    return Rect(x, y, side, side);
}

// k0 scales every size from the dimension resources, each font at least 1 point; f is the margin
// that layout uses.
Fonts fonts(double k0) {
    Fonts f;
    f.f = k0 * dimenFloat("PHONOSHOT_INFO_VIEW_MARGIN");
    auto font = [&](const char* family, const char* key) { return Font(family, std::max(1.0, k0 * dimenFloat(key))); };
    f.big = font("OstrichSans-Bold", "PHONOSHOT_INFO_BIG_VALUE_FONT_SIZE");
    f.unit = font("OstrichSans-Medium", "PHONOSHOT_INFO_UNIT_FONT_SIZE");
    f.small = font("OstrichSans-Medium", "PHONOSHOT_INFO_SMALL_VALUE_FONT_SIZE");
    f.time = font("iCielSimplifica", "PHONOSHOT_INFO_TIME_FONT_SIZE");
    f.date = font("iCielSimplifica", "PHONOSHOT_INFO_DATE_FONT_SIZE");
    f.signature = font("OstrichSans-Black", "PHONOSHOT_INFO_COPYRIGHT_FONT_SIZE");
    return f;
}

std::string signature() {
    std::string s = LocalizedString("created with %@");
    replaceString(s, "%@", "Phonoshot");
    return s;
}

// Returns the text whole if it fits, else truncated to one point under the floored width, or empty
// when even that is too wide, so callers can drop it.
std::string fitted(const std::string& text, const Font& font, double width) {
    // Whole points, as the lines are measured.
    if (sizeWithFont(text, font).width <= width) return text;
    std::string cut = font.truncate(text, std::max(0.0, std::floor(width) - 1));
    return sizeWithFont(cut, font).width <= width ? cut : std::string();
}

// With no place only the time shows; otherwise "place, time", and when too wide only the place is
// shortened to fit beside ", time", falling back to the time alone.
std::string timeLine(const std::string& place, const std::string& time, const Font& font, double width) {
    if (place.empty()) return time;
    const std::string tail = ", " + time;
    const std::string whole = place + tail;
    if (sizeWithFont(whole, font).width <= width) return whole;
    const std::string shortPlace = fitted(place, font, width - font.advance(tail) - 1);
    return shortPlace.empty() ? time : shortPlace + tail;
}

namespace {
double h(const std::string& t, const Font& font) { return sizeWithFont(t, font).height; }
double w(const std::string& t, const Font& font) { return sizeWithFont(t, font).width; }
std::string num(int v) { return std::to_string(v); }
}  // namespace

// g and k are the heights of the big value and a small value plus their fonts' descenders; each
// band spans the photo's width at the top, its height the margins plus its lines.
Layout layout(int style, Size photo, const PhonoshotSnapshot& s, const std::string& place, double k0) {
    const Fonts F = fonts(k0);
    const double f = F.f, W = photo.width, H = photo.height;
    const std::string v = num(s.current);
    const double g = h(v, F.big) + F.big.descender();
    const double wv = w(v, F.big), wu = w("dB", F.unit);
    const double k = h("8", F.small) + F.small.descender();
    Layout l;
    const std::string sig = signature();
    l.signature = Point(W - w(sig, F.signature), H - h(sig, F.signature));
    if (style == 0 || style == 1) {
        l.timeText = timeLine(s.place, s.time, F.time, W - 2 * f);
        l.dateText = fitted(s.date, F.date, W - 2 * f);
    }
    if (style == 0) {
        const double o = h("8", F.time) + F.time.descender();
        const double d = h("8", F.date) + F.date.descender();
        l.band = Rect(0, 0, W, 5 * f + g + o + d);
        l.level = Point(f, f);
        l.unit = Point(f + wv, f);
        l.separator = Rect(f, 2 * f + g, W - 2 * f, 2);
        // The values column sits past the width of "88" below 100 and "888" from 100 up, so its
        // position depends only on that split.
        const double w2 = w(s.current < 100 ? "88" : "888", F.big);
        // The three values are spaced (g − k)/2 apart from the big value's top, so the last ends
        // level with its foot.
        for (int i = 0; i < 3; ++i) l.values[i] = Point(2 * f + wu + w2, f + i * ((g - k) / 2));
        l.time = Point(f, 3 * f + g);
        l.date = Point(f, 4 * f + g + o);
    } else if (style == 1) {
        const double o = h(l.timeText, F.time) + F.time.descender();
        const double wt = w(l.timeText, F.time), wd = w(l.dateText, F.date);
        const double d = h(l.dateText, F.date) + F.date.descender();
        l.band = Rect(0, 0, W, 4 * f + g + o + d);
        // Style 1 aligns level, unit, time and date to the right margin.
        l.level = Point(W - f - wu - wv, f);
        l.unit = Point(W - f - wu, f);
        l.time = Point(W - f - wt, 2 * f + g);
        l.date = Point(W - f - wd, 3 * f + g + o);
    } else {
        l.band = Rect(0, 0, W, 2 * f + g);
        l.level = Point(f, f);
        l.unit = Point(f + wv, f);
        // Between the unit (and a margin) and the right margin.
        l.placeText = fitted(place, F.time, W - f - (f + wv + wu + f));
        if (!l.placeText.empty())
            l.place = Point(W - f - w(l.placeText, F.time), f + g - (h("8", F.time) + F.time.descender()));
    }
    return l;
}

// A null photo gives null. The context is the photo's size rounded, at least 1×1, at scale 1, so
// layout's coordinates are pixels; the signature is drawn in half-transparent white.
ImagePtr render(int style, const ImagePtr& photo, const PhonoshotSnapshot& s, const std::string& place, double k0) {
    if (!photo) return nullptr;
    const Size size = photo->size();
    const Size px(std::max(1.0, std::round(size.width)), std::max(1.0, std::round(size.height)));
    ImageContext ctx(px, 1.0, false);
    Canvas& c = ctx.canvas();
    c.drawImage(photo, Rect(Point(0, 0), px));
    const Fonts F = fonts(k0);
    const Layout l = layout(style, px, s, place, k0);
    c.fillRect(l.band, Color(0, 0, 0, 0.5));
    c.setFillColor(Color::whiteColor());
    drawAtPoint(c, num(s.current), l.level, F.big);
    drawAtPoint(c, "dB", l.unit, F.unit);
    if (style == 0) {
        c.fillRect(l.separator, Color::whiteColor());
        const std::string lines[3] = {"AVG: " + num(s.average), "PEAK: " + num(s.peak), "MAX: " + num(s.max)};
        for (int i = 0; i < 3; ++i) drawAtPoint(c, lines[i], l.values[i], F.small);
    }
    if (style == 0 || style == 1) {
        drawAtPoint(c, l.timeText, l.time, F.time);
        drawAtPoint(c, l.dateText, l.date, F.date);
    }
    if (style == 2 && !l.placeText.empty()) drawAtPoint(c, l.placeText, l.place, F.time);
    c.setFillColor(Color(1, 1, 1, 0.5));
    drawAtPoint(c, signature(), l.signature, F.signature);
    return ctx.image();
}

}  // namespace PhotoStamp
