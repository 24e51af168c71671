/*
 * Implements Path as a wrapper over a QPainterPath, Canvas as a drawing layer over a QPainter it
 * borrows, and ImageContext, which owns a QImage with the painter and canvas that draw into it.
 * Canvas keeps its own State (colours, line style, alpha, blend, shadow, pattern phase) on a
 * save/restore stack that is paired with the painter's own save/restore. The pen and brush reach
 * the painter lazily through dirty flags. Every shape, image and text call ends in Impl::paint,
 * which first renders a blurred shadow layer when a shadow is set and then draws. ImageContext
 * makes its painter on the first canvas() call and ends it in finishedImage or its destructor.
 */
#include "platform/graphics/Canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QLinearGradient>
#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/graphics/FontImpl.h"
#include "platform/graphics/QtBridge.h"

using qtbridge::toQt;

// ---------------------------------------------------------------- Path

struct Path::Impl {
    // The geometry itself; each Path owns its own copy, so copies never share edits.
    QPainterPath path;
};

Path::Path() : mImpl(std::make_unique<Impl>()) {}
Path::Path(const Path& o) : mImpl(std::make_unique<Impl>(*o.mImpl)) {}
// Leaves o.mImpl null; PATH_IMPL below rebuilds an empty impl the next time o is drawn into.
Path::Path(Path&& o) noexcept : mImpl(std::move(o.mImpl)) {}
Path& Path::operator=(const Path& o) {
    if (this != &o) mImpl = std::make_unique<Impl>(*o.mImpl);
    return *this;
}
Path& Path::operator=(Path&& o) noexcept {
    mImpl = std::move(o.mImpl);
    return *this;
}
Path::~Path() = default;

// A moved-from path behaves as an empty one.
#define PATH_IMPL (mImpl ? *mImpl : (mImpl = std::make_unique<Impl>(), *mImpl))

// Starts a new subpath at p.
void Path::moveTo(Point p) { PATH_IMPL.path.moveTo(p.x, p.y); }
void Path::lineTo(Point p) {
    // An empty path has no current point, so its first point becomes a moveTo instead of a line.
    if (PATH_IMPL.path.elementCount() == 0) mImpl->path.moveTo(p.x, p.y);
    else mImpl->path.lineTo(p.x, p.y);
}

// The sweep is normalised first. When clockwise is false it is made non-negative and at most one
// turn; when true, non-positive and at least minus one turn. Example: start 0, end -π/2, clockwise
// false gives sweep -π/2, wrapped by fmod to 3π/2, so Qt receives start 0° and sweep -270°.
void Path::addArc(Point c, double radius, double start, double end, bool clockwise) {
    QPainterPath& path = PATH_IMPL.path;
    const double twoPi = 2 * M_PI;
    double sweep = end - start;
    if (!clockwise) {
        if (sweep < 0) sweep = std::fmod(sweep, twoPi) + twoPi;
        // A positive sweep is capped rather than wrapped: end - start = 7 radians draws one full
        // circle of 2π.
        if (sweep > twoPi) sweep = twoPi;
    } else {
        if (sweep > 0) sweep = std::fmod(sweep, twoPi) - twoPi;
        if (sweep < -twoPi) sweep = -twoPi;
    }
    // A negative radius is used as its magnitude.
    radius = std::fabs(radius);
    QRectF box(c.x - radius, c.y - radius, 2 * radius, 2 * radius);
    // Qt measures degrees counter-clockwise on a y-down device: the opposite sign.
    double qStart = -start * 180.0 / M_PI, qSweep = -sweep * 180.0 / M_PI;
    // On an empty path this places the current point on the arc's start; on a non-empty one arcTo
    // draws a line from the current point to that start.
    if (path.elementCount() == 0) path.arcMoveTo(box, qStart);
    path.arcTo(box, qStart, qSweep);
}

void Path::addCurveTo(Point a, Point b, Point e) { PATH_IMPL.path.cubicTo(a.x, a.y, b.x, b.y, e.x, e.y); }
void Path::addQuadCurve(Point a, Point e) { PATH_IMPL.path.quadTo(a.x, a.y, e.x, e.y); }
void Path::addRect(const Rect& r) { PATH_IMPL.path.addRect(toQt(r)); }
void Path::addEllipse(const Rect& r) { PATH_IMPL.path.addEllipse(toQt(r)); }
void Path::addRoundedRect(const Rect& r, double radius) {
    // The corner radius is limited to half the shorter side: a 10×4 rectangle asked for radius 5
    // gets 2.
    double rr = std::min({radius, std::fabs(r.width()) / 2, std::fabs(r.height()) / 2});
    PATH_IMPL.path.addRoundedRect(toQt(r), rr, rr);
}
// Opens a new subpath at the first point and joins the rest with lines; an empty list adds
// nothing.
void Path::addLines(const std::vector<Point>& pts) {
    if (pts.empty()) return;
    PATH_IMPL.path.moveTo(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) mImpl->path.lineTo(pts[i].x, pts[i].y);
}
void Path::addPath(const Path& o) {
    // A moved-from source has no impl and adds nothing.
    if (o.mImpl) PATH_IMPL.path.addPath(o.mImpl->path);
}
void Path::close() { PATH_IMPL.path.closeSubpath(); }
// A moved-from path counts as empty without rebuilding its impl, since this method is const.
bool Path::isEmpty() const { return !mImpl || mImpl->path.elementCount() == 0; }
Point Path::currentPoint() const { return mImpl ? qtbridge::fromQt(mImpl->path.currentPosition()) : Point(); }
Rect Path::boundingRect() const { return mImpl ? qtbridge::fromQt(mImpl->path.boundingRect()) : Rect(); }
bool Path::contains(Point p, bool evenOdd) const {
    if (!mImpl) return false;
    // Works on a copy so the fill rule chosen here leaves the stored path as it was.
    QPainterPath q = mImpl->path;
    q.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    return q.contains(toQt(p));
}
Path Path::transformed(const AffineTransform& t) const {
    Path out;
    // out was default-constructed, so its impl exists even when this path was moved from.
    if (mImpl) out.mImpl->path = toQt(t).map(mImpl->path);
    return out;
}

// ---------------------------------------------------------------- Canvas

namespace {

// Maps each BlendMode to a Qt composition mode: Copy becomes Source and PlusLighter becomes Plus.
// A value outside the enum falls back to source-over.
QPainter::CompositionMode toQt(BlendMode m) {
    switch (m) {
        case BlendMode::Normal: return QPainter::CompositionMode_SourceOver;
        case BlendMode::Multiply: return QPainter::CompositionMode_Multiply;
        case BlendMode::Screen: return QPainter::CompositionMode_Screen;
        case BlendMode::Overlay: return QPainter::CompositionMode_Overlay;
        case BlendMode::Darken: return QPainter::CompositionMode_Darken;
        case BlendMode::Lighten: return QPainter::CompositionMode_Lighten;
        case BlendMode::ColorDodge: return QPainter::CompositionMode_ColorDodge;
        case BlendMode::ColorBurn: return QPainter::CompositionMode_ColorBurn;
        case BlendMode::SoftLight: return QPainter::CompositionMode_SoftLight;
        case BlendMode::HardLight: return QPainter::CompositionMode_HardLight;
        case BlendMode::Difference: return QPainter::CompositionMode_Difference;
        case BlendMode::Exclusion: return QPainter::CompositionMode_Exclusion;
        case BlendMode::Clear: return QPainter::CompositionMode_Clear;
        case BlendMode::Copy: return QPainter::CompositionMode_Source;
        case BlendMode::SourceIn: return QPainter::CompositionMode_SourceIn;
        case BlendMode::SourceOut: return QPainter::CompositionMode_SourceOut;
        case BlendMode::SourceAtop: return QPainter::CompositionMode_SourceAtop;
        case BlendMode::DestinationOver: return QPainter::CompositionMode_DestinationOver;
        case BlendMode::DestinationIn: return QPainter::CompositionMode_DestinationIn;
        case BlendMode::DestinationOut: return QPainter::CompositionMode_DestinationOut;
        case BlendMode::DestinationAtop: return QPainter::CompositionMode_DestinationAtop;
        case BlendMode::Xor: return QPainter::CompositionMode_Xor;
        case BlendMode::PlusLighter: return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}

// The device's size in logical units (an image counts its pixels, a window its points).
QSizeF logicalSize(QPaintDevice* d) {
    // deviceIndependentSize is the pixel size divided by the image's device pixel ratio; other
    // devices report width and height as they stand.
    if (auto* img = dynamic_cast<QImage*>(d)) return img->deviceIndependentSize();
    return QSizeF(d->width(), d->height());
}

// A shadow as set by setShadow: offset and blur in points. `on` is true only when the colour had
// some alpha.
struct Shadow {
    Point offset;
    double blur = 0;
    Color color;
    bool on = false;
};

// The part of the canvas state that save/restore keep. Defaults: black fill and stroke, 1-unit
// butt-capped lines with miter joins, miter limit 10, no dashes, alpha 1, normal blend, no shadow.
struct State {
    Color fill = Color::black();
    Color stroke = Color::black();
    double lineWidth = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    // A ratio of miter length to line width; applyPen halves it for Qt, so 10 becomes 5.
    double miter = 10;
    double dashPhase = 0;
    std::vector<double> dashes;
    bool antialias = true;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    Shadow shadow;
    // Origin of the tiles of pattern colours, for both stroke and fill.
    Point patternPhase;
};

// A texture brush for a pattern image: tiles of the image's point size starting at `phase`.
QBrush patternBrush(const Image& img, Point phase) {
    // Qt would also honour the image's pixel ratio: drop it (a metadata-only copy) so the
    // brush transform alone maps pixels to points, and the tiles are not shrunk twice.
    QImage q = qtbridge::qImage(img);
    q.setDevicePixelRatio(1);
    QBrush b(q);
    QTransform t;
    t.translate(phase.x, phase.y);
    // Example: a 40×40-pixel image at scale 2 gives tiles of 20×20 points, the first with its
    // corner at phase.
    t.scale(1.0 / img.scale(), 1.0 / img.scale());
    b.setTransform(t);
    return b;
}

// Locations are clamped to [0, 1] and sorted stably, so stops sharing a location keep their given
// order and make a hard edge.
QGradientStops toStops(const Gradient& g) {
    QGradientStops stops;
    for (const auto& s : g.stops) stops.append({std::clamp(s.location, 0.0, 1.0), toQt(s.color)});
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return stops;
}

// Separable box blur of a premultiplied image, three passes approximating a gaussian.
void boxBlur(QImage& img, int radius) {
    if (radius < 1) return;
    // Channels are averaged separately; since each average of premultiplied colour stays at or
    // below the average of alpha, the result is still premultiplied.
    const int w = img.width(), h = img.height();
    // Raw rows: scanLine() per pixel would check for sharing every time.
    QRgb* bits = reinterpret_cast<QRgb*>(img.bits());
    const qsizetype stride = img.bytesPerLine() / qsizetype(sizeof(QRgb));
    // The line padded with `radius` transparent pixels each side, so the running sum needs no
    // bounds checks; division by the window is a fixed-point multiply.
    radius = std::min(radius, 127);  // keeps the rounded-up reciprocal from overflowing 255
    // t below points radius entries in, so t[-radius .. n + radius] lies inside tmp. The left
    // padding is never written and stays zero.
    std::vector<uint32_t> tmp(size_t(std::max(w, h) + 2 * radius + 1), 0);
    // The reciprocal of the window is rounded up. Example: radius 2 gives div 5 and inv 13108, and
    // five pixels of 255 sum to 1275, so (1275 × 13108) >> 16 = 255.
    const uint32_t div = uint32_t(2 * radius + 1), inv = ((1u << 16) + div - 1) / div;
    // One pass over every row (step 1) or every column (step stride), writing the blurred line
    // back in place.
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        const qsizetype step = horizontal ? 1 : stride;
        for (int l = 0; l < lines; ++l) {
            QRgb* line = horizontal ? bits + l * stride : bits + l;
            uint32_t* t = tmp.data() + radius;
            // The line is copied out first, so writing results into it cannot disturb the sums
            // still to come.
            for (int i = 0; i < n; ++i) t[i] = line[i * step];
            std::fill(t + n, t + n + radius + 1, 0u);  // a longer line may have left pixels here
            uint32_t a = 0, r = 0, g = 0, b = 0;
            // The first window is centred on pixel 0 and reaches radius pixels into the zero
            // padding on the left.
            for (int i = -radius; i <= radius; ++i) {
                const uint32_t p = t[i];
                a += qAlpha(p); r += qRed(p); g += qGreen(p); b += qBlue(p);
            }
            for (int i = 0; i < n; ++i) {
                line[i * step] = qRgba(int((r * inv) >> 16), int((g * inv) >> 16), int((b * inv) >> 16),
                                       int((a * inv) >> 16));
                // Slides the window one pixel on: it drops t[i - radius] and adds t[i + radius +
                // 1], which at most reaches t[n + radius], zeroed above.
                const uint32_t out = t[i - radius], in = t[i + radius + 1];
                a += qAlpha(in) - qAlpha(out); r += qRed(in) - qRed(out);
                g += qGreen(in) - qGreen(out); b += qBlue(in) - qBlue(out);
            }
        }
    };
    // Each round blurs rows and then columns; three rounds spread coverage smoothly.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

}  // namespace

// Canvas's private state. p is borrowed: Canvas never deletes it.
struct Canvas::Impl {
    QPainter* p = nullptr;
    // Pixels per point, used to size the shadow blur in pixels.
    double scale = 1;
    // Logical dpi passed to fontForDpi; stays 72 when the painter has no device.
    double dpi = 72;
    QTransform base;  // the painter's transform when the canvas began
    State st;
    std::vector<State> stack;
    // True when the painter's pen or brush may not match st. The setters raise them, and so do
    // draws that leave the painter with another pen or brush (NoPen, NoBrush, text pens).
    bool penDirty = true, brushDirty = true;

    // Rebuilds the painter's pen from st only when penDirty, so runs of strokes set the pen once.
    void applyPen() {
        if (!penDirty) return;
        QPen pen;
        if (st.stroke.pattern) pen.setBrush(patternBrush(*st.stroke.pattern, st.patternPhase));
        else pen.setColor(toQt(st.stroke));
        pen.setWidthF(st.lineWidth);
        pen.setCapStyle(st.cap == LineCap::Round ? Qt::RoundCap : st.cap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
        pen.setJoinStyle(st.join == LineJoin::Round ? Qt::RoundJoin : st.join == LineJoin::Bevel ? Qt::BevelJoin
                                                                                             : Qt::SvgMiterJoin);
        pen.setMiterLimit(st.miter / 2);  // Qt counts the limit in half line widths
        // Dashes are skipped at width 0, where the division into line widths below cannot be done.
        if (!st.dashes.empty() && st.lineWidth > 0) {
            // Qt dash lengths are in line widths.
            QList<qreal> pattern;
            // Example: width 2 and dashes {6, 2} become {3, 1}; a zero length becomes 1e-3 first.
            for (double d : st.dashes) pattern.append(std::max(d, 1e-3) / st.lineWidth);
            // Qt wants dash and gap pairs, so an odd list is repeated: {3} becomes {3, 3}.
            if (pattern.size() % 2) pattern.append(pattern);
            pen.setDashPattern(pattern);
            pen.setDashOffset(st.dashPhase / st.lineWidth);
        }
        p->setPen(pen);
        penDirty = false;
    }
    // Builds the fill brush without touching the painter. fillRect and fillPath hand it straight
    // to Qt and so leave brushDirty alone.
    QBrush fillBrush() const {
        if (st.fill.pattern) return patternBrush(*st.fill.pattern, st.patternPhase);
        return QBrush(toQt(st.fill));
    }
    void applyBrush() {
        if (!brushDirty) return;
        p->setBrush(fillBrush());
        brushDirty = false;
    }

    // Runs `draw` on the painter, first through the shadow when one is set. `userBounds` is
    // the area the drawing covers, in user space (for sizing the shadow layer).
    template <class F>
    void paint(const QRectF& userBounds, F&& draw) {
        // Nothing is shadowed when the shadow colour or the canvas alpha is fully transparent. The
        // shadow goes first so the drawing covers it.
        if (st.shadow.on && st.shadow.color.a > 0 && st.alpha > 0) drawShadow(userBounds, draw);
        draw(*p);
    }

    // Draws into an offscreen layer in device pixels, turns every covered pixel into the shadow
    // colour, blurs the layer, and lays it back at the shadow offset.
    template <class F>
    void drawShadow(const QRectF& userBounds, F& draw) {
        // The layer is in device pixels: user space -> logical device units -> pixels.
        const double dpr = p->device() ? p->device()->devicePixelRatio() : 1;
        const QTransform toPixels = p->worldTransform() * QTransform::fromScale(dpr, dpr);
        // Example: blur 6 points at scale 2 is 12 pixels, so the layer gets a 13-pixel margin each
        // side.
        const double pxBlur = st.shadow.blur * scale;
        const int spread = int(std::ceil(pxBlur)) + 1;
        // Shadow offsets are in the canvas's base space (not turned by the user transform), y down.
        QPointF off = (base.map(QPointF(st.shadow.offset.x, st.shadow.offset.y)) - base.map(QPointF(0, 0))) * dpr;
        QRectF pxBounds = toPixels.mapRect(userBounds).adjusted(-spread, -spread, spread, spread);
        if (p->device()) {
            QRectF deviceRect(QPointF(0, 0), logicalSize(p->device()) * dpr);
            // Shifted by the offset, the layer is cut to the device and shifted back, so only
            // pixels that can land on the device are rendered.
            pxBounds = pxBounds.translated(off).intersected(deviceRect).translated(-off);
        }
        QRect area = pxBounds.toAlignedRect();
        // An empty area or one over 64 million pixels gets no shadow; the drawing itself still
        // follows in paint.
        if (area.isEmpty() || area.width() * double(area.height()) > 64e6) return;
        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            // Render hints, pen, brush and font are copied so draw renders on the layer exactly as
            // on the canvas; whatever draw sets on lp stays on lp.
            lp.setRenderHints(p->renderHints());
            lp.setTransform(toPixels * QTransform::fromTranslate(-area.x(), -area.y()));
            lp.setPen(p->pen());
            lp.setBrush(p->brush());
            lp.setFont(p->font());
            draw(lp);
            // SourceIn keeps each pixel's coverage alpha and replaces its colour. The colour is
            // made opaque here because its alpha is applied later through the opacity.
            lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            lp.resetTransform();
            lp.fillRect(layer.rect(), toQt(st.shadow.color.withAlpha(1)));
        }
        // A blur of b points spreads the shadow about b/2 each side, like a gaussian of sigma b/2.
        boxBlur(layer, int(std::lround(pxBlur / 2 / 1.7)));
        p->save();
        p->resetTransform();
        // The painter's opacity already holds the canvas alpha, so the two multiply.
        p->setOpacity(p->opacity() * st.shadow.color.a);
        // With the ratio set, drawing at the logical position maps layer pixels one to one onto
        // device pixels under the reset transform.
        layer.setDevicePixelRatio(dpr);
        p->drawImage(QPointF((area.x() + off.x()) / dpr, (area.y() + off.y()) / dpr), layer);
        p->restore();
    }

    void drawCaps(const Image& img, const EdgeInsets& capsIn, const Rect& r);
};

// painter must not be null. base records the painter's transform so transform() reports only what
// the canvas adds. A non-positive scale becomes 1, and the hints, composition and opacity are set
// to match State's defaults.
Canvas::Canvas(QPainter* painter, double scale) : mImpl(std::make_unique<Impl>()) {
    mImpl->p = painter;
    mImpl->scale = scale > 0 ? scale : 1;
    mImpl->base = painter->worldTransform();
    if (painter->device()) mImpl->dpi = painter->device()->logicalDpiY();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setOpacity(1);
}

Canvas::~Canvas() = default;

double Canvas::scale() const { return mImpl->scale; }

// The State and the painter's state are pushed together, so every restore pops both.
void Canvas::save() {
    mImpl->stack.push_back(mImpl->st);
    mImpl->p->save();
}

void Canvas::restore() {
    if (mImpl->stack.empty()) return;  // unbalanced restore: keep the painter's base state
    mImpl->st = std::move(mImpl->stack.back());
    mImpl->stack.pop_back();
    mImpl->p->restore();
    // The painter's restored pen and brush may differ from those st now describes, so both are
    // rebuilt before the next use.
    mImpl->penDirty = mImpl->brushDirty = true;
}

void Canvas::translate(double dx, double dy) { mImpl->p->translate(dx, dy); }
// Takes radians; Qt takes degrees.
void Canvas::rotate(double radians) { mImpl->p->rotate(radians * 180.0 / M_PI); }
void Canvas::scaleBy(double sx, double sy) { mImpl->p->scale(sx, sy); }
// Qt composes left to right, so t acts on points before the current transform, as translate and
// rotate do.
void Canvas::concat(const AffineTransform& t) { mImpl->p->setWorldTransform(toQt(t) * mImpl->p->worldTransform()); }
AffineTransform Canvas::transform() const {
    // world = user × base, so multiplying by base's inverse leaves the user part alone.
    return qtbridge::fromQt(mImpl->p->worldTransform() * mImpl->base.inverted());
}

void Canvas::clipToRect(const Rect& r) {
    // Standardising lets rectangles with negative sizes clip. The rect intersects an existing
    // clip, or sets the clip when there is none.
    if (mImpl->p->hasClipping()) mImpl->p->setClipRect(toQt(r.standardized()), Qt::IntersectClip);
    else mImpl->p->setClipRect(toQt(r.standardized()), Qt::ReplaceClip);
}

void Canvas::clipToPath(const Path& path, bool evenOdd) {
    // Copied so the chosen fill rule leaves the caller's path as it was.
    QPainterPath q = path.impl().path;
    q.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    mImpl->p->setClipPath(q, mImpl->p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

Rect Canvas::clipBounds() const {
    QPainter* p = mImpl->p;
    // Qt reports the clip's bounding rect in the current user space.
    if (p->hasClipping()) return qtbridge::fromQt(p->clipBoundingRect());
    if (!p->device()) return {};
    // Device logical units -> user space.
    return qtbridge::fromQt(p->worldTransform().inverted().mapRect(QRectF(QPointF(0, 0), logicalSize(p->device()))));
}

void Canvas::setFillColor(const Color& c) { mImpl->st.fill = c; mImpl->brushDirty = true; }
void Canvas::setStrokeColor(const Color& c) { mImpl->st.stroke = c; mImpl->penDirty = true; }
const Color& Canvas::fillColor() const { return mImpl->st.fill; }
const Color& Canvas::strokeColor() const { return mImpl->st.stroke; }
void Canvas::setPatternPhase(Point phase) {
    mImpl->st.patternPhase = phase;
    mImpl->penDirty = mImpl->brushDirty = true;
}
// Negative widths become 0.
void Canvas::setLineWidth(double w) { mImpl->st.lineWidth = std::max(0.0, w); mImpl->penDirty = true; }
double Canvas::lineWidth() const { return mImpl->st.lineWidth; }
void Canvas::setLineCap(LineCap cap) { mImpl->st.cap = cap; mImpl->penDirty = true; }
void Canvas::setLineJoin(LineJoin join) { mImpl->st.join = join; mImpl->penDirty = true; }
void Canvas::setMiterLimit(double limit) { mImpl->st.miter = limit; mImpl->penDirty = true; }
// Negative lengths count as 0: {4, -2} is stored as {4, 0}.
void Canvas::setLineDash(double phase, const std::vector<double>& lengths) {
    mImpl->st.dashPhase = phase;
    mImpl->st.dashes.clear();
    double total = 0;
    for (double d : lengths) total += std::max(0.0, d);
    if (total > 0)  // all-zero dashes draw solid
        for (double d : lengths) mImpl->st.dashes.push_back(std::max(0.0, d));
    mImpl->penDirty = true;
}
void Canvas::setAntialias(bool on) {
    mImpl->st.antialias = on;
    // Applied at once rather than through the dirty flags; the painter's save/restore carries it
    // along with State.
    mImpl->p->setRenderHint(QPainter::Antialiasing, on);
}
void Canvas::setAlpha(double alpha) {
    // Example: 1.5 is stored as 1 and -0.2 as 0.
    mImpl->st.alpha = std::clamp(alpha, 0.0, 1.0);
    mImpl->p->setOpacity(mImpl->st.alpha);
}
double Canvas::alpha() const { return mImpl->st.alpha; }
void Canvas::setBlendMode(BlendMode mode) {
    mImpl->st.blend = mode;
    mImpl->p->setCompositionMode(toQt(mode));
}
BlendMode Canvas::blendMode() const { return mImpl->st.blend; }
void Canvas::setShadow(Point offset, double blur, const Color& color) {
    // A negative blur becomes 0, and a fully transparent colour leaves the shadow off.
    mImpl->st.shadow = {offset, std::max(0.0, blur), color, color.a > 0};
}
// The default Shadow has `on` false.
void Canvas::clearShadow() { mImpl->st.shadow = {}; }

// ---- shapes

void Canvas::fillRect(const Rect& r) {
    // Standardised so rectangles with negative sizes still fill; an empty one draws nothing.
    Rect s = r.standardized();
    if (s.isEmpty()) return;
    QRectF q = toQt(s);
    QBrush brush = mImpl->fillBrush();
    mImpl->paint(q, [&](QPainter& p) { p.fillRect(q, brush); });
}

void Canvas::fillRect(const Rect& r, const Color& c) {
    // The fill is swapped only for the call. fillRect never touches the painter's brush, so
    // brushDirty needs no change.
    Color old = mImpl->st.fill;
    mImpl->st.fill = c;
    fillRect(r);
    mImpl->st.fill = old;
}

// The shadow bounds are widened by a full line width, more than the half that sticks out of the
// rect.
void Canvas::strokeRect(const Rect& r) {
    mImpl->applyPen();
    QRectF q = toQt(r.standardized());
    double w = mImpl->st.lineWidth;
    mImpl->paint(q.adjusted(-w, -w, w, w), [&](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(q);
    });
    // The draw left NoBrush on the painter.
    mImpl->brushDirty = true;
}

// Ignores State and draws no shadow. Composition and opacity are forced for the fill and put back
// after it.
void Canvas::clearRect(const Rect& r) {
    QPainter* p = mImpl->p;
    auto mode = p->compositionMode();
    double op = p->opacity();
    // A device without alpha cannot be transparent: clearing leaves it black.
    auto* img = dynamic_cast<QImage*>(p->device());
    const bool opaque = img && !img->hasAlphaChannel();
    p->setCompositionMode(opaque ? QPainter::CompositionMode_Source : QPainter::CompositionMode_Clear);
    p->setOpacity(1);
    // Under Clear the colour plays no part; under Source it paints the pixels black.
    p->fillRect(toQt(r.standardized()), Qt::black);
    p->setCompositionMode(mode);
    p->setOpacity(op);
}

// Uses the painter's brush through applyBrush and sets NoPen, so the pen must be rebuilt
// afterwards.
void Canvas::fillEllipse(const Rect& r) {
    mImpl->applyBrush();
    QRectF q = toQt(r.standardized());
    mImpl->paint(q, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.drawEllipse(q);
    });
    mImpl->penDirty = true;
}

void Canvas::strokeEllipse(const Rect& r) {
    mImpl->applyPen();
    QRectF q = toQt(r.standardized());
    double w = mImpl->st.lineWidth;
    mImpl->paint(q.adjusted(-w, -w, w, w), [&](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(q);
    });
    mImpl->brushDirty = true;
}

void Canvas::fillPath(const Path& path, bool evenOdd) {
    // An empty path draws nothing.
    if (path.isEmpty()) return;
    QPainterPath q = path.impl().path;
    q.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    QBrush brush = mImpl->fillBrush();
    mImpl->paint(q.boundingRect(), [&](QPainter& p) { p.fillPath(q, brush); });
}

void Canvas::strokePath(const Path& path) {
    if (path.isEmpty()) return;
    mImpl->applyPen();
    const QPainterPath& q = path.impl().path;
    // Miter joins can reach past the line, so the bounds grow by width × miter limit: width 2 with
    // limit 10 gives 20.
    double w = mImpl->st.lineWidth * std::max(1.0, mImpl->st.miter);
    // p.pen() is the canvas pen, or its copy on the shadow layer.
    mImpl->paint(q.boundingRect().adjusted(-w, -w, w, w), [&](QPainter& p) { p.strokePath(q, p.pen()); });
}

void Canvas::strokeLine(Point a, Point b) {
    mImpl->applyPen();
    QLineF line(a.x, a.y, b.x, b.y);
    double w = mImpl->st.lineWidth;
    // normalized() orders the corners, so lines drawn right to left or upwards still get valid
    // bounds.
    mImpl->paint(QRectF(line.p1(), line.p2()).normalized().adjusted(-w, -w, w, w),
                 [&](QPainter& p) { p.drawLine(line); });
}

void Canvas::strokePolyline(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    mImpl->applyPen();
    QPolygonF poly;
    poly.reserve(qsizetype(points.size()));
    for (const auto& pt : points) poly.append(QPointF(pt.x, pt.y));
    double w = mImpl->st.lineWidth * std::max(1.0, mImpl->st.miter);
    mImpl->paint(poly.boundingRect().adjusted(-w, -w, w, w), [&](QPainter& p) { p.drawPolyline(poly); });
}

void Canvas::strokeLineSegments(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    mImpl->applyPen();
    QList<QLineF> lines;
    QRectF bounds;
    // Points are taken in pairs, each pair one segment; an odd last point is ignored, so 5 points
    // draw 2 segments.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        lines.append(QLineF(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y));
        // A default QRectF is null, and uniting with a null rect yields the other rect, so the
        // first segment sets the bounds.
        bounds |= QRectF(lines.back().p1(), lines.back().p2()).normalized();
    }
    double w = mImpl->st.lineWidth;
    mImpl->paint(bounds.adjusted(-w, -w, w, w), [&](QPainter& p) { p.drawLines(lines); });
}

// ---- gradients

namespace {
// Reaches past any drawable area here; every area is cut to the clip or device bounds before
// drawing.
constexpr double kFar = 1e5;  // "infinite" extent for unbounded gradient areas, in points
}

// Pads past both ends with the end colours, but fills only the band the options allow. Example:
// start (0,0), end (10,0) with no extend options fills x in [0, 10] at every y.
void Canvas::drawLinearGradient(const Gradient& g, Point start, Point end, int options) {
    if (g.stops.empty()) return;
    double dx = end.x - start.x, dy = end.y - start.y, len = std::hypot(dx, dy);
    QLinearGradient lg(toQt(start), toQt(end));
    lg.setStops(toStops(g));
    lg.setSpread(QGradient::PadSpread);
    QPainterPath area;
    if (len == 0) {
        // With coincident end points there is no direction; only when both extend flags are set is
        // the whole plane filled.
        if ((options & GradientExtendBoth) != GradientExtendBoth) return;
        area.addRect(-kFar, -kFar, 2 * kFar, 2 * kFar);
    } else {
        // The band between the perpendiculars at the end points, opened on the extended sides.
        double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
        double before = (options & GradientDrawsBeforeStart) ? kFar : 0;
        double after = (options & GradientDrawsAfterEnd) ? kFar : 0;
        QPointF a(start.x - ux * before, start.y - uy * before), b(end.x + ux * after, end.y + uy * after);
        QPolygonF band{{a.x() + nx * kFar, a.y() + ny * kFar}, {b.x() + nx * kFar, b.y() + ny * kFar},
                       {b.x() - nx * kFar, b.y() - ny * kFar}, {a.x() - nx * kFar, a.y() - ny * kFar}};
        area.addPolygon(band);
        area.closeSubpath();
    }
    QBrush brush(lg);
    // The clip's bounds when there is a clip, otherwise the device area in user space.
    QRectF bounds = mImpl->p->hasClipping() ? mImpl->p->clipBoundingRect() : toQt(clipBounds());
    // Keep the drawn area finite (fast rasterising).
    QPainterPath box;
    box.addRect(bounds);
    area = area.intersected(box);
    mImpl->paint(area.boundingRect(), [&](QPainter& p) { p.fillPath(area, brush); });
}

namespace {
// Convex hull (monotone chain) of points.
QPolygonF hull(std::vector<QPointF> pts) {
    std::sort(pts.begin(), pts.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    // The hull never holds more than twice the points, so writes through k stay in range.
    std::vector<QPointF> h(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // Builds the upper hull back from the right end; t keeps the pops from reaching into the
    // finished lower hull.
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // The last point added is the first point again, so it is dropped.
    h.resize(k > 0 ? k - 1 : 0);
    return QPolygonF(QList<QPointF>(h.begin(), h.end()));
}
}  // namespace

// Fills from the start circle (c0, r0) to the end circle (c1, r1), padded with the end colours.
// DrawsAfterEnd fills the whole clip or device area; otherwise only the region the circles sweep.
void Canvas::drawRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1, int options) {
    if (g.stops.empty()) return;
    r0 = std::max(0.0, r0);
    r1 = std::max(0.0, r1);
    // Qt's extended radial gradient: focal circle (c0, r0) to centre circle (c1, r1).
    QRadialGradient rg(toQt(c1), r1, toQt(c0), r0);
    rg.setStops(toStops(g));
    rg.setSpread(QGradient::PadSpread);
    QRectF bounds = mImpl->p->hasClipping() ? mImpl->p->clipBoundingRect() : toQt(clipBounds());
    QPainterPath area;
    if (options & GradientDrawsAfterEnd) {
        area.addRect(bounds);
    } else {
        // The area swept by the circles between the two: the hull of both.
        std::vector<QPointF> pts;
        // Each circle is sampled at 96 angles, and the hull of all 192 points stands in for the
        // swept region.
        for (int i = 0; i < 96; ++i) {
            double t = 2 * M_PI * i / 96;
            pts.emplace_back(c0.x + r0 * std::cos(t), c0.y + r0 * std::sin(t));
            pts.emplace_back(c1.x + r1 * std::cos(t), c1.y + r1 * std::sin(t));
        }
        double dc = std::hypot(c1.x - c0.x, c1.y - c0.y);
        // Example: c0 (0,0) r0 5 and c1 (2,0) r1 10 give 2 + 5 ≤ 10, so the region is the end
        // circle.
        if (dc + r0 <= r1) area.addEllipse(toQt(c1), r1, r1);       // the start circle lies inside
        else if (dc + r1 <= r0) area.addEllipse(toQt(c0), r0, r0);  // the end circle lies inside
        else area.addPolygon(hull(std::move(pts)));
        area.closeSubpath();
        QPainterPath box;
        box.addRect(bounds);
        area = area.intersected(box);
    }
    // Without DrawsBeforeStart, a start circle nested in the end circle is cut out.
    if (!(options & GradientDrawsBeforeStart) && r0 > 0) {
        double dc = std::hypot(c1.x - c0.x, c1.y - c0.y);
        if (dc + r0 <= r1) {  // inside the start circle lies t < 0
            QPainterPath inner;
            inner.addEllipse(toQt(c0), r0, r0);
            area = area.subtracted(inner);
        }
    }
    QBrush brush(rg);
    mImpl->paint(area.boundingRect(), [&](QPainter& p) { p.fillPath(area, brush); });
}

void Canvas::fillLinearGradient(const Rect& r, const Color& from, const Color& to, bool horizontal) {
    // The clip limits the fill to r whatever the gradient extends to, and restore removes the clip
    // again.
    save();
    clipToRect(r);
    if (horizontal) drawLinearGradient(Gradient(from, to), {r.minX(), r.midY()}, {r.maxX(), r.midY()});
    else drawLinearGradient(Gradient(from, to), {r.midX(), r.minY()}, {r.midX(), r.maxY()});
    restore();
}

// ---- images

namespace {
// Each byte of x times a / 255, rounded as Qt's raster engine rounds it.
inline QRgb byteMul(QRgb x, uint a) {
    // Two 8-bit channels are scaled at once in the 0xff00ff lanes: red and blue here, alpha and
    // green below.
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// True within 1e-9 of an integer.
bool whole(double v) { return std::fabs(v - std::round(v)) < 1e-9; }
// 32-bit formats whose pixels are single QRgb values, as the loop below reads and writes them.
bool plain32(QImage::Format f) { return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_RGB32; }

// Draws with the painter's own blend (source over, full opacity: s + d x (255 - alpha(s)) / 255,
// byte for byte what Qt computes) when the picture lands on the image pixel for pixel, unscaled,
// at whole pixels and without a clip. This is how images are cut and laid onto images: done
// here it stays on this thread, where Qt hands large images to worker threads and waits.
bool blitPixelForPixel(QPainter& p, const QRectF& dst, const QImage& img, const QRectF& src) {
    // Any composition but source-over, any opacity below 1, or any clip leaves the drawing to Qt.
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0 || p.hasClipping())
        return false;
    auto* target = dynamic_cast<QImage*>(p.device());
    // The target must be a QImage in one of the plain formats; the source must be in one too.
    if (!target || !plain32(target->format()) || !plain32(img.format())) return false;
    const QTransform& t = p.deviceTransform();
    // Only translation and positive scaling are allowed: no rotation, shear or mirroring.
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0) return false;
    const QRectF d = t.mapRect(dst);
    // The source must be at whole pixels and the mapped destination must be exactly the source's
    // size at a whole-pixel position.
    if (!whole(d.x()) || !whole(d.y()) || !whole(src.x()) || !whole(src.y()) || !whole(src.width()) ||
        !whole(src.height()) || std::fabs(d.width() - src.width()) > 1e-9 || std::fabs(d.height() - src.height()) > 1e-9)
        return false;
    // Source and target rectangles in pixels, cut to both images.
    int sx = int(std::lround(src.x())), sy = int(std::lround(src.y()));
    int dx = int(std::lround(d.x())), dy = int(std::lround(d.y()));
    int w = int(std::lround(src.width())), h = int(std::lround(src.height()));
    // A source reaching outside the image is left to Qt.
    if (sx < 0 || sy < 0 || sx + w > img.width() || sy + h > img.height()) return false;
    // Parts left of or above the target are cut from both rects: dx -3 with w 10 gives sx + 3, w
    // 7, dx 0.
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min(w, target->width() - dx);
    h = std::min(h, target->height() - dy);
    // Nothing lands on the target; the draw counts as done.
    if (w <= 0 || h <= 0) return true;
    // An RGB32 source is fully opaque, so its rows are copied as they are.
    const bool opaque = img.format() == QImage::Format_RGB32;
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(sy + y)) + sx;
        // Into the pixels the painter paints, as the painter does (no detach).
        auto* o = reinterpret_cast<QRgb*>(const_cast<uchar*>(target->constScanLine(dy + y))) + dx;
        if (opaque) {
            std::copy(s, s + w, o);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const QRgb c = s[x];
            // Opaque pixels replace the target and fully transparent ones (0 when premultiplied)
            // leave it. Others add the target scaled by 255 minus the source alpha: alpha 0x80
            // scales it by 0x7f / 255.
            if (c >= 0xff000000u) o[x] = c;
            else if (c != 0) o[x] = c + byteMul(o[x], qAlpha(~c));
        }
    }
    return true;
}

// Draws the pixel rect `src` of `img` into `dst` (points).
inline void blit(QPainter& p, const QRectF& dst, const QImage& img, const QRectF& src) {
    // Empty source or destination rects draw nothing.
    if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0) return;
    if (blitPixelForPixel(p, dst, img, src)) return;
    p.drawImage(dst, img, src);
}
}  // namespace

void Canvas::drawImage(const Image* img, Point topLeft) {
    if (!img) return;
    // The image is drawn at its size in points.
    Size s = img->size();
    drawImage(img, Rect(topLeft, s));
}

void Canvas::drawImage(const Image* img, const Rect& r) {
    if (!img) return;
    // Stretchable images go through drawCaps with their own cap insets.
    if (img->isStretchable()) {
        mImpl->drawCaps(*img, img->capInsets(), r);
        return;
    }
    const QImage& q = qtbridge::qImage(*img);
    QRectF dst = toQt(r);
    // src is the whole image in pixels and dst is in points, so Qt scales by the image's scale.
    QRectF src(0, 0, q.width(), q.height());
    mImpl->paint(dst, [&](QPainter& p) { blit(p, dst, q, src); });
}

void Canvas::drawImage(const ImagePtr& img, const Rect& r, BlendMode mode, double alpha) {
    if (!img) return;
    save();
    setBlendMode(mode);
    // The canvas alpha and the argument multiply: 0.5 and 0.4 give 0.2. restore puts alpha and
    // blend back.
    setAlpha(mImpl->st.alpha * alpha);
    drawImage(img.get(), r);
    restore();
}

void Canvas::drawImagePart(const ImagePtr& img, const Rect& source, const Rect& dest) {
    if (!img) return;
    const QImage& q = qtbridge::qImage(*img);
    double s = img->scale();
    // Points become pixels: scale 2 turns (1, 1, 4, 4) into (2, 2, 8, 8), then the result is cut
    // to the image.
    QRectF src(source.x() * s, source.y() * s, source.width() * s, source.height() * s);
    src = src.intersected(QRectF(0, 0, q.width(), q.height()));
    if (src.isEmpty()) return;
    QRectF dst = toQt(dest);
    mImpl->paint(dst, [&](QPainter& p) { blit(p, dst, q, src); });
}

void Canvas::drawTiledImage(const ImagePtr& img, const Rect& area, Point phase) {
    if (!img || area.isEmpty()) return;
    // The brush's tiles start at phase, so neighbouring areas sharing a phase line up.
    QBrush brush = patternBrush(*img, phase);
    QRectF q = toQt(area.standardized());
    mImpl->paint(q, [&](QPainter& p) { p.fillRect(q, brush); });
}

void Canvas::drawImageWithCaps(const ImagePtr& img, const EdgeInsets& caps, const Rect& r) {
    if (img) mImpl->drawCaps(*img, caps, r);
}

void Canvas::drawNinePatch(const ImagePtr& framed, const Rect& r) {
    if (!framed) return;
    // Draws the framed image's trimmingFrame with that image's ninePatchCaps.
    drawNinePatch(framed->trimmingFrame(), framed->ninePatchCaps(), r);
}

// Corners are drawn unscaled at the corners of r; the edges and centre are tiled, not stretched.
// Example: a 30×30 image with caps 10 into 100×50 tiles a 10×10 centre piece over 80×30.
void Canvas::drawNinePatch(const ImagePtr& pic, const EdgeInsets& capsIn, const Rect& r) {
    if (!pic) return;
    // Insets and target size are cut to whole non-negative points: a width of 100.7 counts as 100.
    auto whole = [](double v) { return std::max(0.0, std::trunc(v)); };
    const double l = whole(capsIn.left), t = whole(capsIn.top), rt = whole(capsIn.right), b = whole(capsIn.bottom);
    const double W = whole(r.width()), H = whole(r.height());
    const Size is = pic->size();
    const double w = is.width, h = is.height, x0 = r.x(), y0 = r.y();
    auto piece = [&](double x, double y, double pw, double ph) -> ImagePtr {
        // A zero-sized piece, such as a cap of 0, is skipped.
        if (pw <= 0 || ph <= 0) return nullptr;
        return pic->croppedPoints(Rect(x, y, pw, ph));
    };
    auto corner = [&](double sx, double sy, double pw, double ph, double dx, double dy) {
        if (ImagePtr p = piece(sx, sy, pw, ph)) drawImage(p, Rect(x0 + dx, y0 + dy, pw, ph));
    };
    auto tile = [&](double sx, double sy, double pw, double ph, const Rect& dst) {
        // A target strip with no room, as when the caps fill r, draws nothing.
        if (dst.width() <= 0 || dst.height() <= 0) return;
        if (ImagePtr p = piece(sx, sy, pw, ph)) drawTiledImage(p, dst.offsetBy(x0, y0));
    };
    corner(0, 0, l, t, 0, 0);
    corner(w - rt, 0, rt, t, W - rt, 0);
    corner(0, h - b, l, b, 0, H - b);
    corner(w - rt, h - b, rt, b, W - rt, H - b);
    tile(l, 0, w - l - rt, t, Rect(l, 0, W - l - rt, t));
    tile(l, h - b, w - l - rt, b, Rect(l, H - b, W - l - rt, b));
    tile(0, t, l, h - t - b, Rect(0, t, l, H - t - b));
    tile(w - rt, t, rt, h - t - b, Rect(W - rt, t, rt, H - t - b));
    tile(l, t, w - l - rt, h - t - b, Rect(l, t, W - l - rt, H - t - b));
}

// The image is cut into a 3×3 grid by the caps. Corners keep their size, edges stretch one way and
// the centre both ways, all in one paint call so a single shadow covers the whole.
void Canvas::Impl::drawCaps(const Image& image, const EdgeInsets& capsIn, const Rect& r) {
    if (r.isEmpty()) return;
    const Image* img = &image;
    const QImage& q = qtbridge::qImage(*img);
    const double s = img->scale();
    const Size is = img->size();
    EdgeInsets c = capsIn;
    // right and bottom are limited to what the opposite cap leaves: width 20 and left 15 limit
    // right to 5.
    c.left = std::clamp(c.left, 0.0, is.width); c.right = std::clamp(c.right, 0.0, is.width - c.left);
    c.top = std::clamp(c.top, 0.0, is.height); c.bottom = std::clamp(c.bottom, 0.0, is.height - c.top);
    // A target smaller than the caps shrinks the caps proportionally.
    double fx = (c.left + c.right > r.width()) ? r.width() / (c.left + c.right) : 1;
    double fy = (c.top + c.bottom > r.height()) ? r.height() / (c.top + c.bottom) : 1;
    // Grid lines in image points; they become pixels through the scale s below.
    const double xs[4] = {0, c.left, is.width - c.right, is.width};
    const double ys[4] = {0, c.top, is.height - c.bottom, is.height};
    const double X[4] = {r.x(), r.x() + c.left * fx, r.maxX() - c.right * fx, r.maxX()};
    const double Y[4] = {r.y(), r.y() + c.top * fy, r.maxY() - c.bottom * fy, r.maxY()};
    QRectF dst = toQt(r);
    paint(dst, [&](QPainter& p) {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                QRectF d(X[i], Y[j], X[i + 1] - X[i], Y[j + 1] - Y[j]);
                QRectF sr(xs[i] * s, ys[j] * s, (xs[i + 1] - xs[i]) * s, (ys[j + 1] - ys[j]) * s);
                blit(p, d, q, sr);
            }
    });
}

// ---- text

namespace {
// Passes the length, so the text needs no terminator and may hold NULs.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

Size Canvas::drawText(const std::string& text, Point topLeft, const Font& font) {
    // Text takes the fill colour.
    return drawText(text, topLeft, font, mImpl->st.fill);
}

Size Canvas::drawText(const std::string& text, Point topLeft, const Font& font, const Color& color) {
    if (text.empty()) return {0, 0};
    QPainter* p = mImpl->p;
    // Font and pen are set on the painter directly, so the next stroke must rebuild its pen.
    p->setFont(font.impl().fontForDpi(mImpl->dpi));
    // A pattern colour becomes a pen brush; the pen's width plays no part in the text.
    if (color.pattern) p->setPen(QPen(patternBrush(*color.pattern, mImpl->st.patternPhase), 0));
    else p->setPen(toQt(color));
    mImpl->penDirty = true;
    // One line: text after a newline is not shown.
    std::string line = text.substr(0, text.find('\n'));
    QString q = qs(line);
    double adv = font.advance(line);
    // topLeft is the top of the line; the baseline sits one ascender lower.
    QPointF baseline(topLeft.x, topLeft.y + font.ascender());
    // The shadow layer leaves room for glyphs reaching past their advance (italics, bearings).
    const double slack = font.lineHeight() / 2;
    mImpl->paint(QRectF(topLeft.x - slack, topLeft.y, adv + 2 * slack, font.lineHeight()),
                 [&](QPainter& pp) { pp.drawText(baseline, q); });
    // Size of the single line drawn.
    return font.measure(line);
}

Size Canvas::drawText(const std::string& text, const Rect& r, const Font& font, LineBreak mode, TextAlignment align) {
    return drawText(text, r, font, mImpl->st.fill, mode, align);
}

Size Canvas::drawText(const std::string& text, const Rect& r, const Font& font, const Color& color, LineBreak mode,
                      TextAlignment align) {
    // Empty text or a rect without width draws nothing and returns a zero size.
    if (text.empty() || r.width() <= 0) return {0, 0};
    const double lh = font.lineHeight();
    // Lines that fit the rect's height (at least one).
    int fit = std::max(1, int(std::floor((r.height() + 0.01) / lh)));
    std::vector<std::string> lines = font.wrapLines(text, r.width(), mode, fit);
    QPainter* p = mImpl->p;
    p->setFont(font.impl().fontForDpi(mImpl->dpi));
    if (color.pattern) p->setPen(QPen(patternBrush(*color.pattern, mImpl->st.patternPhase), 0));
    else p->setPen(toQt(color));
    mImpl->penDirty = true;
    double widest = 0;
    std::vector<std::pair<QPointF, QString>> runs;
    QRectF ink;
    for (size_t i = 0; i < lines.size(); ++i) {
        QString q = qs(lines[i]);
        int n = int(q.size());
        while (n > 0 && q[n - 1].isSpace()) --n;
        q.truncate(n);
        // Capped at the rect's width, so an overlong line starts at the left edge in every
        // alignment.
        double w = std::min(font.advance(q.toStdString()), r.width());
        widest = std::max(widest, w);
        double x = r.x();
        if (align == TextAlignment::Center) x += (r.width() - w) / 2;
        else if (align == TextAlignment::Right) x += r.width() - w;
        runs.emplace_back(QPointF(x, r.y() + i * lh + font.ascender()), q);
        // What the lines cover (a shadow layer needs no more), with room for side bearings.
        ink |= QRectF(x - lh / 2, r.y() + i * lh, w + lh, lh);
    }
    QRectF box = toQt(r);
    // For these modes drawing is clipped to the rect plus one line height below it.
    const bool clip = mode == LineBreak::Clip || mode == LineBreak::WordWrap || mode == LineBreak::CharWrap;
    mImpl->paint(ink.intersected(box.adjusted(-lh, 0, lh, lh)), [&](QPainter& pp) {
        if (clip) {
            pp.save();
            pp.setClipRect(box.adjusted(0, 0, 0, lh), Qt::IntersectClip);
        }
        for (auto& [pt, q] : runs) pp.drawText(pt, q);
        if (clip) pp.restore();
    });
    // Rounded up to whole points; 1e-9 keeps exact values such as 40 from going to 41, while 40.3
    // becomes 41.
    return {std::ceil(widest - 1e-9), std::ceil(lines.size() * lh - 1e-9)};
}

// Draws the glyph in the fill colour with its baseline starting at baseline.
void Canvas::drawGlyphAtBaseline(const std::string& glyph, Point baseline, const Font& font) {
    if (glyph.empty()) return;
    QPainter* p = mImpl->p;
    p->setFont(font.impl().fontForDpi(mImpl->dpi));
    const Color& color = mImpl->st.fill;
    if (color.pattern) p->setPen(QPen(patternBrush(*color.pattern, mImpl->st.patternPhase), 0));
    else p->setPen(toQt(color));
    mImpl->penDirty = true;
    QString q = qs(glyph);
    double adv = font.advance(glyph);
    const double slack = font.lineHeight() / 2;
    mImpl->paint(QRectF(baseline.x - slack, baseline.y - font.ascender(), adv + 2 * slack, font.lineHeight()),
                 [&](QPainter& pp) { pp.drawText(toQt(baseline), q); });
}

// Each glyph's baseline starts on the circle, tangent to it, and the angle moves on by the angle
// of its chord: advance 10 at radius 100 steps 2·atan(0.05) ≈ 0.0999 radians.
void Canvas::drawTextOnArc(const std::string& text, const Font& font, Point center, double radius,
                           double startAngle, bool clockwise) {
    if (radius <= 0) return;
    double a = startAngle;
    for (const auto& g : font.glyphs(text)) {
        save();
        translate(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
        // With clockwise set the angle grows and glyph tops face away from the centre; otherwise
        // the angle shrinks and tops face the centre.
        rotate(clockwise ? a + M_PI / 2 : a - M_PI / 2);
        drawGlyphAtBaseline(g.text, {0, 0}, font);
        restore();
        double step = 2 * std::atan(g.advance * 0.5 / radius);
        a += clockwise ? step : -step;
    }
}

// The total angle drawTextOnArc would sweep for this text; 0 for a non-positive radius.
double Canvas::textArcSpan(const std::string& text, const Font& font, double radius) {
    if (radius <= 0) return 0;
    float span = 0;  // summed in single precision, as the dial faces were laid out
    for (const auto& g : font.glyphs(text)) span += float(2 * std::atan(g.advance * 0.5 / radius));
    return span;
}

void Canvas::drawTextOnArc(const std::string& text, const Font& font, Point center, double radius,
                           double beginAngle, double endAngle, bool clockwise, TextAlignment align) {
    // Left alignment starts at beginAngle, right ends at endAngle, centre puts the middle halfway.
    // Example: begin 0, end 1, span 0.4, clockwise, centred starts at 0.3.
    double t = textArcSpan(text, font, radius);
    double start = beginAngle;
    if (align == TextAlignment::Right) start = clockwise ? endAngle - t : endAngle + t;
    else if (align == TextAlignment::Center) start = clockwise ? (beginAngle + endAngle - t) / 2 : (beginAngle + endAngle + t) / 2;
    drawTextOnArc(text, font, center, radius, start, clockwise);
}

// ---------------------------------------------------------------- ImageContext

struct ImageContext::Impl {
    // Members are destroyed in reverse order: canvas, then painter, then image, so nothing
    // outlives what it points at.
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<Canvas> canvas;
};

// Each side is ceil(points × scale - 1e-6) pixels, at least 1. Example: 100.3 points at scale 2
// give 201 pixels, and 50 points give 100 even if the product comes out a hair above. A
// non-positive or non-finite scale becomes 1.
ImageContext::ImageContext(Size points, double scale, bool opaque)
    : mImpl(std::make_unique<Impl>()), mSize(points), mScale(scale > 0 && std::isfinite(scale) ? scale : 1) {
    // A broken layout can ask for absurd sizes: keep the bitmap within reason, and say so.
    constexpr int kMaxSide = 16384;
    auto pixels = [&](double pt) {
        double d = std::ceil(pt * mScale - 1e-6);
        if (!std::isfinite(d) || d > kMaxSide) {
            Log::printf("ImageContext: %g points at scale %g is too large; using %d pixels", pt, mScale, kMaxSide);
            // NaN sizes become 1 pixel and infinite or oversized ones 16384.
            return std::isnan(d) ? 1 : kMaxSide;
        }
        return std::max(1, int(d));
    };
    int w = pixels(points.width), h = pixels(points.height);
    mImpl->image = QImage(w, h, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // Opaque images start black, others fully transparent.
    mImpl->image.fill(opaque ? QColor(Qt::black) : QColor(Qt::transparent));
    // With the pixel ratio set, the painter and canvas work in points.
    mImpl->image.setDevicePixelRatio(mScale);
}

ImageContext::~ImageContext() {
    // The canvas goes first, since it holds the painter's address.
    mImpl->canvas.reset();
    if (mImpl->painter) mImpl->painter->end();
}

// The painter is made on first use; later calls return the same canvas until finishedImage drops
// it.
Canvas& ImageContext::canvas() {
    if (!mImpl->canvas) {
        mImpl->painter = std::make_unique<QPainter>(&mImpl->image);
        mImpl->canvas = std::make_unique<Canvas>(mImpl->painter.get(), mScale);
    }
    return *mImpl->canvas;
}

ImagePtr ImageContext::image() {
    // A deep copy: the painter keeps drawing into the context's own pixels.
    QImage copy = mImpl->image.copy();
    return qtbridge::imageFromQt(std::move(copy), mScale);
}

// Ends and drops the canvas and painter; a later canvas() call makes a new painter on the same
// image.
ImagePtr ImageContext::finishedImage() {
    mImpl->canvas.reset();
    if (mImpl->painter) {
        mImpl->painter->end();
        mImpl->painter.reset();
    }
    QImage shared = mImpl->image;  // implicitly shared: a later painter detaches the context's copy
    return qtbridge::imageFromQt(std::move(shared), mScale);
}
