/*
 * Draws the ruler strip: a cached plate image (a nine-patch background, a centred groove and two
 * rows of hole tiles), then two scales, the primary unit along the top edge and the secondary
 * along the bottom. Each scale is painted through a Scale helper. It collects tick segments, draws
 * numbers as they come, holds the unit word back until the first number's position is known, and
 * strokes all ticks at once in finish(). A page is one screen height further along the ruler. Each
 * draw function therefore offsets its ticks by page × screen height and begins at the last whole
 * major division at or before that offset. A refresh notification triggers a redraw, and two small
 * reference bitmaps of millimetre and inch ticks are built here too.
 */
#include "touch/Ruler/RulerImageView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "touch/Ruler/RulerUnits.h"

namespace {

const Color kTickColor(122 / 255.0, 122 / 255.0, 122 / 255.0, 1);
const Color kLabelColor(200 / 255.0, 200 / 255.0, 200 / 255.0, 1);

// Picks one of three fonts built on first use: 20 and above gives 20 points, 17 up to 20 gives 17,
// anything smaller gives 15; e.g. a size of 18 gives the 17-point font.
const Font& numberFont(double size) {
    static const Font f15("EurostileLT", 15), f17("EurostileLT", 17), f20("EurostileLT", 20);
    return size >= 20 ? f20 : size >= 17 ? f17 : f15;
}
const Font& wordFont() {
    static const Font phone("EurostileLT-Demi", 15), tablet("EurostileLT-Demi", 20);
    return gIsIpad ? tablet : phone;
}

}  // namespace

// Steps the word font down by 0.5 points while the word is wider than room. The phone's 15 points
// can reach exactly 10. The tablet's 20 points stops at 13.5, because one more step would be 13,
// below 13.33. If the word never fits, that smallest font is returned anyway.
Font unitWordFont(const std::string& word, double room) {
    Font font = wordFont();
    // Half a point at a time, down to two thirds of the size.
    const double smallest = font.pointSize() * 2 / 3;
    while (font.measure(word).width > room && font.pointSize() - 0.5 >= smallest) font = font.withSize(font.pointSize() - 0.5);
    return font;
}

namespace {

// How far the hole rows reach from the strip's middle (the rows the plate draws).
double holeRowsReach() {
    // Cached after the first successful load; if the tile is missing it stays 0, is retried next
    // call, and the reach is just the stripe offset.
    static double tileHeight = 0;
    if (tileHeight <= 0)
        if (const ImagePtr hole = loadImageWithName("tile_hole.png")) tileHeight = hole->size().height;
    // Matches plateImage, which paints each hole row starting s from the middle and 2 × tile
    // height tall, truncated to int the same way.
    return dimenInt("RULER_STRIPE_OFFSET_FROM_CENTER") + static_cast<int>(2 * tileHeight);
}

// What one painter pass draws: ticks collected, labels drawn as they come.
// Where the unit word starts, from the zero end.
constexpr double kWordX = 5;

// Built by brace initialisers in the member order c, H, B, e, vflip, hflip, ticks; holes is
// computed from B and vflip, which are declared before it and so already set.
struct Scale {
    Canvas& c;
    double H;       // page width for mirroring
    double B;       // strip height
    double e;       // edge margin
    // vflip puts the scale on the bottom edge, with ticks reaching up from B − e; hflip runs x
    // from the far end through mirror().
    bool vflip, hflip;
    // Pairs of points, each pair one segment, stroked together so a scale is a single stroke call.
    std::vector<Point> ticks;
    struct FirstNumber {
        double left, size;  // its text box's left edge from the zero end, its font size
    };
    // Set by the first label only, with its unmirrored left edge, so the deferred word can size
    // itself to fit before it.
    std::optional<FirstNumber> firstNumber{};
    struct Word {
        const char* text;
        double topY, majorLength, a;
    };
    std::optional<Word> pendingWord{};
    // The inner edge of the hole row on this painter's side.
    double holes = vflip ? std::round(B / 2) + holeRowsReach() : std::round(B / 2) - holeRowsReach();

    // On a narrow strip (the small phones) a label's ink keeps off the hole row: it moves
    // towards the edge, as far as the end of its tick, which is shortened to stay clear of it.
    // Digits stand on the baseline; a word ("px", "pica") may hang below it.
    double clearOfHoles(const Font& font, double y, bool onTick, bool word = false) {
        constexpr double kGap = 2;
        const double below = word ? -font.descender() : 0;
        const double inkTop = y + font.ascender() - font.capHeight(), inkBottom = y + font.ascender() + below;
        // Top scale: if the ink's bottom comes within kGap of the hole row, the label moves up by
        // the overlap. It never moves above the edge margin plus kGap. E.g. holes 100, ink
        // 80..105, e 15: the overlap is 7 and the room is 63, so y moves up 7.
        if (!vflip && inkBottom > holes - kGap) {
            const double room = std::max(0.0, inkTop - (e + kGap));
            y -= std::min(inkBottom - (holes - kGap), room);
            const double top = y + font.ascender() - font.capHeight();
            // The last pushed point is the inner end of the tick drawn just before this label; it
            // is cut back to stop kGap short of the moved ink.
            if (onTick && !ticks.empty() && ticks.back().y > top - kGap) ticks.back().y = top - kGap;
        } else if (vflip && inkTop < holes + kGap) {
            const double room = std::max(0.0, (B - e - kGap) - inkBottom);
            y += std::min(holes + kGap - inkTop, room);
            const double bottom = y + font.ascender() + below;
            if (onTick && !ticks.empty() && ticks.back().y < bottom + kGap) ticks.back().y = bottom + kGap;
        }
        return y;
    }

    double mirror(double x) const { return hflip ? H - x : x; }
    // Both ends are measured from the edge margin inward, so length is how far the tick reaches
    // into the strip.
    void tick(double x, double length) {
        const double X = mirror(x);
        if (vflip) {
            ticks.push_back(Point(X, B - e));
            ticks.push_back(Point(X, B - e - length));
        } else {
            ticks.push_back(Point(X, e));
            ticks.push_back(Point(X, e + length));
        }
    }
    // A number centred on its tick; top y or, at the bottom, standing on the major tick.
    void label(const std::string& text, const Font& font, double x, double topY, double majorLength, double a) {
        const Size s = font.measure(text);
        // On the bottom scale the text box's bottom is placed at the major tick's inner end,
        // shifted by a; the top scale uses topY as given.
        const double y = clearOfHoles(font, vflip ? B - e - majorLength - s.height + a : topY, true);
        c.drawText(text, Point(mirror(x) - s.width / 2, y), font, kLabelColor);
        if (!firstNumber) firstNumber = FirstNumber{x - s.width / 2, font.pointSize()};
    }
    // The unit word at the zero end of page 0, drawn once the first number is known.
    void word(const char* text, double topY, double majorLength, double a) { pendingWord = Word{text, topY, majorLength, a}; }
    void drawWord(const char* text, double topY, double majorLength, double a) {
        const Font& font = wordFont();
        const Size s = font.measure(text);
        const double y = clearOfHoles(font, vflip ? B - e - majorLength - s.height + a : topY, false, true);
        // Where the first number comes close (the tablet's centimetres), the word is made
        // smaller, on the same baseline, so that half the numbers' size stays clear between them.
        const Font shown = unitWordFont(text, firstNumber ? firstNumber->left - firstNumber->size / 2 - kWordX : 1e9);
        const double w = shown.measure(text).width;
        // Adding the full font's ascender and subtracting the shrunk one's keeps both on the same
        // baseline; when mirrored the word is right-aligned at kWordX from H.
        c.drawText(text, Point(hflip ? H - kWordX - w : kWordX, y + font.ascender() - shown.ascender()), shown, kLabelColor);
    }
    // Draws the word, then the ticks.
    void finish() {
        if (pendingWord) drawWord(pendingWord->text, pendingWord->topY, pendingWord->majorLength, pendingWord->a);
        pendingWord.reset();
        strokeTicks();
    }
    void strokeTicks() {
        c.setStrokeColor(kTickColor);
        c.setLineWidth(1);
        // Antialiasing is off so one-point ticks land on whole pixels.
        c.setAntialias(false);
        c.strokeLineSegments(ticks);
        ticks.clear();
    }
    // The lines across the page at the edge and at two distances from it.
    void lines(std::initializer_list<double> fromEdge) {
        for (double d : fromEdge) {
            const double y = vflip ? B - e - d : e + d;
            ticks.push_back(Point(0, y));
            ticks.push_back(Point(H, y));
        }
    }
};

// The strip's plate, groove and holes for a page size: the same for every page, so it is made
// once and drawn as one image (the nine-patch and the hole rows take thousands of small tiles).
ImagePtr plateImage(const ImagePtr& background, Size size, double scale) {
    // One cached entry keyed by the background's address, size, scale and stripe offset; any
    // change rebuilds it and replaces the entry.
    struct Cached {
        const Image* background = nullptr;
        Size size;
        double scale = 0;
        int stripeOffset = 0;
        ImagePtr image;
    };
    static Cached cache;
    const int s = dimenInt("RULER_STRIPE_OFFSET_FROM_CENTER");
    if (cache.image && cache.background == background.get() && cache.size == size && cache.scale == scale &&
        cache.stripeOffset == s)
        return cache.image;
    ImageContext ctx(size, scale);
    Canvas& c = ctx.canvas();
    const Rect b(Point(0, 0), size);
    drawWith9PatchBitmap(c, background, b);
    if (const ImagePtr ditch = loadImageWithName("tile_ditch.png")) {
        const double h = ditch->size().height;
        // The groove is centred vertically, its top rounded to a whole point.
        c.drawImage(ditch, Rect(0, std::round((b.height() - h) / 2), b.width(), h));
    }
    if (const ImagePtr hole = loadImageWithName("tile_hole.png")) {
        const int h2 = static_cast<int>(2 * hole->size().height);
        const double m = std::round(b.height() / 2);
        // One hole row ends s above the rounded middle and the other starts s below it, leaving
        // the groove between them.
        drawWithPatternBitmap(c, hole, Rect(0, m - s - h2, b.width(), h2));
        drawWithPatternBitmap(c, hole, Rect(0, m + s, b.width(), h2));
    }
    cache = {background.get(), size, scale, s, ctx.image()};
    return cache.image;
}

}  // namespace

bool RulerImageView::initWithFrame(const Rect& frame, ImagePtr background, ImagePtr millimeter, ImagePtr inch) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    mRulerPage = 0;
    mBackgroundImage = std::move(background);
    mMillimeterRulerImage = std::move(millimeter);
    mInchRulerImage = std::move(inch);
    std::weak_ptr<View> weak = weak_from_this();
    // The weak capture means the observer never keeps the view alive; once the view is gone the
    // callback does nothing.
    mObservers.observe(kNotifyRefreshRuler, [weak](const Notification&) {
        if (auto self = weak.lock()) self->setNeedsDisplay();
    });
    return true;
}

void RulerImageView::setRulerPage(int page) {
    mRulerPage = page;
    setNeedsDisplay();
}

void RulerImageView::drawRect(Canvas& c, const Rect&) {
    // Nothing is drawn until all three images are set.
    if (!mBackgroundImage || !mMillimeterRulerImage || !mInchRulerImage) return;
    const Rect b = bounds();
    c.drawImage(plateImage(mBackgroundImage, b.size, c.scale()), b);

    const bool flipped = gSettings[kSettingRulerHFlipped].boolValue();
    // Unit values other than centimetre, inch and pica all paint the pixel scale.
    auto paint = [&](int unit, bool vflip) {
        switch (unit) {
        case RulerUnitCentimeter: drawMillimeterRuler(c, vflip, flipped); break;
        case RulerUnitInch: drawInchRuler(c, vflip, flipped); break;
        case RulerUnitPica: drawPicaRuler(c, vflip, flipped); break;
        default: drawPixelRuler(c, vflip, flipped); break;
        }
    };
    c.save();
    // Primary on the top edge, secondary mirrored to the bottom edge; both share the same
    // horizontal flip setting.
    paint(static_cast<int>(gSettings[kSettingRulerPrimaryUnit].intValue()), false);
    paint(static_cast<int>(gSettings[kSettingRulerSecondaryUnit].intValue()), true);
    c.restore();
}

void RulerImageView::drawMillimeterRuler(Canvas& c, bool vflip, bool hflip) {
    const bool pad = gIsIpad;
    Scale sc{c, static_cast<double>(gScreenHeight), static_cast<double>(gRulerBandHeight), pad ? 30.0 : 15.0, vflip, hflip, {}};
    const float ppmm = static_cast<float>(static_cast<double>(gRulerPointsPerInch) / 25.4);
    // The page offset is computed in 64 bits so height × page cannot overflow int.
    const float P = static_cast<float>(static_cast<int64_t>(gScreenHeight) * mRulerPage);
    const float Pmm = P / ppmm;
    // start is the whole centimetres before the page's start, and d the distance from that
    // centimetre to the page's start. E.g. 160 ppi at 568 height, page 1: Pmm ≈ 90.17, start 9, d
    // ≈ 1.07, so the tick labelled 9 sits at x ≈ −1.07.
    const long start = static_cast<long>(std::floor(static_cast<double>(Pmm) / 10.0));
    const float d = ppmm * (Pmm - 10.0f * static_cast<float>(start));
    // Ticks continue 100 points past the view's width, so a label centred just beyond the edge
    // still shows its visible part.
    const int limit = static_cast<int>(bounds().width() + 100);
    const double major = pad ? 90 : 45;
    const double topY = sc.e + major + 10;
    const double a = pad ? -5 : 3;
    long n = start;
    for (long j = 0;; ++j) {
        const float x = ppmm * static_cast<float>(j) - d;
        if (x > limit) break;
        if (j % 10 == 0) {
            sc.tick(x, major);
            // The zero of page 0 shows the word "cm" instead of a 0.
            if (mRulerPage == 0 && j == 0) {
                sc.word("cm", topY, major, a);
            } else if (n <= 10000 || j % 20 == 0) {
                const double size = pad ? (n < 1000 ? 20 : 17) : 15;
                sc.label(NumberFormat::integer(n), numberFont(size), x, topY, major, a);
            }
            ++n;
        } else {
            // Half-centimetre ticks are longer than millimetre ticks.
            sc.tick(x, j % 5 == 0 ? (pad ? 60 : 30) : (pad ? 40 : 20));
        }
    }
    sc.finish();
}

void RulerImageView::drawInchRuler(Canvas& c, bool vflip, bool hflip) {
    const bool pad = gIsIpad;
    Scale sc{c, static_cast<double>(gScreenHeight), static_cast<double>(gRulerBandHeight), pad ? 30.0 : 15.0, vflip, hflip, {}};
    // p16 is a sixteenth of an inch in points; start is the whole inches before the page offset,
    // and d the offset from that inch.
    const float p16 = gRulerPointsPerInch * 0.0625f;
    const float P = static_cast<float>(static_cast<int64_t>(gScreenHeight) * mRulerPage);
    const long start = static_cast<long>(std::floor(P / p16 * 0.0625f));
    const float d = p16 * (P / p16 - 16.0f * static_cast<float>(start));
    const int limit = static_cast<int>(bounds().width() + 100);
    const double major = pad ? 100 : 50;
    // On the phone the number's top sits 10 points lower when the scale is mirrored.
    const double topY = pad ? sc.e + 100 + 15 : (hflip ? sc.e + 50 + 15 : sc.e + 50 + 5);
    const double a = pad ? -10 : 3;
    const Font& font = numberFont(pad ? 20 : 15);
    long n = start;
    for (long i = 0;; ++i) {
        const float x = p16 * static_cast<float>(i) - d;
        if (x > limit) break;
        if (i % 16 == 0) {
            sc.tick(x, major);
            if (mRulerPage == 0 && i == 0) sc.word("inch", topY, major, a);
            else sc.label(NumberFormat::integer(n), font, x, topY, major, a);
            ++n;
        } else if (i % 8 == 0) {
            sc.tick(x, pad ? 80 : 40);
        } else if (i % 2 == 1) {
            sc.tick(x, pad ? 32 : 16);
        } else {
            sc.tick(x, pad ? 50 : 25);
        }
    }
    // Lines are drawn at the edge and at the lengths of the two shortest ticks.
    sc.lines({0.0, pad ? 32.0 : 16.0, pad ? 50.0 : 25.0});
    sc.finish();
}

void RulerImageView::drawPixelRuler(Canvas& c, bool vflip, bool hflip) {
    const bool pad = gIsIpad;
    Scale sc{c, static_cast<double>(gScreenHeight), static_cast<double>(gRulerBandHeight), 15.0, vflip, hflip, {}};
    const long P = static_cast<long>(gScreenHeight) * mRulerPage;
    // This scale works in whole points, 2 per step. start counts whole hundreds before the offset
    // and shift is the remainder; e.g. P = 568 gives start 5, shift 68, so "500" sits at x = −68.
    const long start = static_cast<long>(std::floor(P * 0.5 / 50));
    const long shift = P - 100 * start;
    const int limit = static_cast<int>(bounds().width() + 100);
    const double major = pad ? 90 : 45;
    const double topY = pad ? 90 + 25 : 45 + 20;
    const double a = pad ? -8 : 3;
    const Font& font = numberFont(pad ? 20 : 15);
    long n = start;
    for (long i = 0;; ++i) {
        const double x = 2.0 * i - shift;
        if (x > limit) break;
        if (i % 50 == 0) {
            sc.tick(x, major);
            if (mRulerPage == 0 && i == 0) sc.word("px", topY, major, a);
            else sc.label(NumberFormat::integer(n * 100), font, x, topY, major, a);
            ++n;
        } else if (i % 25 == 0) {
            sc.tick(x, major);
        } else if (i % 5 == 0) {
            sc.tick(x, pad ? 60 : 30);
        } else {
            sc.tick(x, pad ? 30 : 15);
        }
    }
    sc.finish();
}

void RulerImageView::drawPicaRuler(Canvas& c, bool vflip, bool hflip) {
    const bool pad = gIsIpad;
    Scale sc{c, static_cast<double>(gScreenHeight), static_cast<double>(gRulerBandHeight), pad ? 30.0 : 15.0, vflip, hflip, {}};
    // u is one twelfth of an inch; majors fall every 20 steps and are labelled n × 10.
    const float u = static_cast<float>(static_cast<double>(gRulerPointsPerInch) / 12.0);
    const float P = static_cast<float>(static_cast<int64_t>(gScreenHeight) * mRulerPage);
    const long start = static_cast<long>(std::floor(P / u / 20.0f));
    const float d = u * (P / u - 20.0f * static_cast<float>(start));
    const int limit = static_cast<int>(bounds().width() + 100);
    const double major = pad ? 100 : 50;
    const double topY = sc.e + major + 10;
    const double a = pad ? -5 : 3;
    const Font& font = numberFont(pad ? 20 : 15);
    long n = start;
    for (long i = 0;; ++i) {
        const float x = u * static_cast<float>(i) - d;
        if (x > limit) break;
        if (i % 20 == 0) {
            sc.tick(x, major);
            if (mRulerPage == 0 && i == 0) sc.word("pica", topY, major, a);
            else sc.label(NumberFormat::integer(n * 10), font, x, topY, major, a);
            ++n;
        } else if (i % 10 == 0) {
            sc.tick(x, pad ? 80 : 40);
            // n has already been advanced past the previous major, so n × 10 − 5 is the midpoint;
            // from page 0 the labels run word, 5, 10, 15.
            sc.label(NumberFormat::integer(n * 10 - 5), font, x, topY, major, a);
        } else if (i % 2 == 1) {
            sc.tick(x, pad ? 32 : 16);
        } else {
            sc.tick(x, pad ? 50 : 25);
        }
    }
    sc.lines({0.0, pad ? 32.0 : 16.0, pad ? 50.0 : 25.0});
    sc.finish();
}

// ---- Reference bitmaps ----

ImagePtr createMillimeterRuler() {
    // 70 mm wide at scale 1: 46-point ticks every centimetre, 32 at each half centimetre, 20
    // otherwise; null when the resolution gives no width.
    const float ppmm = static_cast<float>(static_cast<double>(gRulerPointsPerInch) / 25.4);
    const int w = static_cast<int>(gRulerPointsPerInch / 25.4 * 70);
    if (w <= 0) return nullptr;
    ImageContext ctx(Size(w, 46), 1.0);
    Canvas& c = ctx.canvas();
    c.setAntialias(false);
    c.setStrokeColor(Color(0, 0, 0, 1));
    c.setLineWidth(1);
    std::vector<Point> seg;
    for (int i = 0; i <= 70; ++i) {
        const double x = i * ppmm;
        seg.push_back(Point(x, 0));
        seg.push_back(Point(x, i % 10 == 0 ? 46 : i % 5 == 0 ? 32 : 20));
    }
    c.strokeLineSegments(seg);
    return ctx.image();
}

ImagePtr createInchRuler() {
    // Two inches, 32 sixteenths, wide; ticks are 63 at each inch, 50 at the half, 17 on odd
    // sixteenths and 27 on the rest.
    const int w = static_cast<int>(gRulerPointsPerInch * 0.0625f * 32);
    if (w <= 0) return nullptr;
    ImageContext ctx(Size(w, 65), 1.0);
    Canvas& c = ctx.canvas();
    c.setAntialias(false);
    c.setStrokeColor(Color(0, 0, 0, 1));
    c.setLineWidth(1);
    std::vector<Point> seg;
    for (int i = 0; i <= 32; ++i) {
        const double x = i * gRulerPointsPerInch / 16;
        const double len = i % 16 == 0 ? 63 : i % 8 == 0 ? 50 : i % 2 == 1 ? 17 : 27;
        seg.push_back(Point(x, 0));
        seg.push_back(Point(x, len));
    }
    // Lines across at the top and at the two shortest tick lengths, as on the drawn inch scale.
    for (double y : {0.0, 17.0, 27.0}) {
        seg.push_back(Point(0, y));
        seg.push_back(Point(w, y));
    }
    c.strokeLineSegments(seg);
    return ctx.image();
}
