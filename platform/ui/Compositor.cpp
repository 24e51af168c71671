// The compositor: draws each view's own content once into a cache at the screen scale, then
// composes the tree with presentation values (transforms with perspective, alpha, clipping,
// shadows, masks, flips) into the window's frame. It runs only when something changed, and
// then only over the damage: a survey of the tree compares what each view shows with the last
// frame, and the pixels of the views that changed (where they were and where they are) are
// the only ones composed again.
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/QtBridge.h"
#include "platform/ui/ViewPrivate.h"
#include "platform/ui/Window.h"

using namespace uiinternal;

namespace {

constexpr long long kMaxCachePixels = 6000LL * 6000LL;
// A view that asks for more detail than the screen's scale gets at most this many pixels: as
// many as a picture a person chose is decoded with.
constexpr double kMaxDetailPixels = double(Image::kMaxPictureDetailPixels);

QPainterPath roundedPath(const QRectF& r, double radius) {
    QPainterPath path;
    double rr = std::min(radius, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, rr, rr);
    return path;
}

// Only the alpha bytes are looked at, a row at a time (a loop the compiler vectorises).
bool allTransparent(const QImage& img) {
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        const quint32* row = reinterpret_cast<const quint32*>(img.constScanLine(y));
        quint32 any = 0;
        for (int x = 0; x < w; ++x) any |= row[x] & 0xff000000u;
        if (any) return false;
    }
    return true;
}

// A view of exactly these classes draws nothing of its own: its drawRect is View's.
bool drawsNothingByKind(const View* v) {
    const std::type_info& kind = typeid(*v);
    return kind == typeid(View) || kind == typeid(Window);
}

// Redraws the view's own content when it was invalidated or its size changed.
void ensureContent(View* v, double scale) {
    View::Private& d = v->priv();
    if (!v->hasCustomDrawing()) {
        v->clearNeedsDisplay();
        // Nothing to draw now (a label emptied, a reused cell's): what it drew before must not
        // show, and it is drawn afresh once it has something to draw again.
        if (!d.content.isNull()) {
            TurnedCopies::shared().forget(d.content.cacheKey());
            d.content = QImage();
            d.contentShared = false;
        }
        d.contentValid = false;
        return;
    }
    Rect b = v->bounds();
    if (const double want = v->minimumContentScale(); want > scale && b.width() > 0 && b.height() > 0)
        scale = std::max(scale, std::min(want, std::sqrt(kMaxDetailPixels / (b.width() * b.height()))));
    if (d.contentValid && d.contentSize == b.size && d.contentOrigin == b.origin &&
        (d.content.isNull() || d.content.devicePixelRatio() == scale))
        return;
    d.contentValid = true;
    d.contentSize = b.size;
    d.contentOrigin = b.origin;
    v->clearNeedsDisplay();
    // An image shown at its own size is its own drawing: its pixels serve, no copy is drawn.
    if (!v->layer().contents()) {
        if (ImagePtr whole = v->drawingImage(scale)) {
            const QImage& img = qtbridge::qImage(*whole);
            if (!d.content.isNull() && d.content.cacheKey() != img.cacheKey())
                TurnedCopies::shared().forget(d.content.cacheKey());
            d.content = img;  // shared: never painted into
            d.contentShared = true;
            d.drawCount++;
            return;
        }
    }
    // The drawing changes: its turned copies go with the old one.
    if (!d.content.isNull()) TurnedCopies::shared().forget(d.content.cacheKey());
    if (d.contentShared) d.content = QImage();
    d.contentShared = false;
    long long w = (long long)std::ceil(b.width() * scale - 1e-6), h = (long long)std::ceil(b.height() * scale - 1e-6);
    if (w <= 0 || h <= 0) {
        d.content = QImage();
        return;
    }
    if (!v->layer().contents() && drawsNothingByKind(v)) {
        // Nothing to draw: no cache is made and cleared only to be found empty.
        d.content = QImage();
        d.drawsNothing = true;
        return;
    }
    if (w * h > kMaxCachePixels) {
        TR_LOG("View: %s is too large to draw (%.0f x %.0f points)", v->className().c_str(), b.width(), b.height());
        d.content = QImage();
        return;
    }
    if (d.content.width() != w || d.content.height() != h) {
        d.content = QImage(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    }
    d.content.setDevicePixelRatio(1);
    d.content.fill(Qt::transparent);
    d.content.setDevicePixelRatio(scale);
    {
        QPainter p(&d.content);
        p.translate(-b.x(), -b.y());
        Canvas canvas(&p, scale);
        if (ImagePtr c = v->layer().contents()) canvas.drawImage(c, b);
        d.baseDrawCalled = false;
        v->drawRect(canvas, b);
        d.drawCount++;
    }
    if (d.baseDrawCalled && !v->layer().contents() && allTransparent(d.content)) {
        d.content = QImage();
        d.drawsNothing = true;
    }
}

struct Ctx {
    QPainter* p;
    double scale;
    double now;
    // Culling to one damaged rectangle by the survey's boxes (the window's frame only).
    bool cull = false;
    QRect rect;
    Window::FrameStats* stats = nullptr;  // counts the turned copies made (the window's frame)
    // Views drawn before this one draw nothing of their own: it hides them in the rectangle.
    const View* coverFrom = nullptr;
};

void drawView(Ctx& c, View* v, const QTransform& parentXf, double parentAlpha);

// Whether the view's own drawing, or its whole subtree, can touch the rectangle being composed.
bool ownVisible(const Ctx& c, const View* v) {
    const SurveyNode& n = v->priv().node;
    return !c.cull || !n.valid || (n.hasLook && n.look.box.intersects(c.rect));
}
bool treeVisible(const Ctx& c, const View* v) {
    const SurveyNode& n = v->priv().node;
    return !c.cull || !n.valid || n.tree.intersects(c.rect);
}

void fillBackground(Ctx& c, View* v, const Rect& b) {
    Color bg = v->presentationBackgroundColor();
    if (bg.isClear()) return;
    double radius = v->layer().cornerRadius();
    QBrush brush;
    if (bg.pattern) {
        brush = QBrush(qtbridge::qImage(*bg.pattern));
        // Tiles start at the bounds' origin (the image's pixel ratio gives their point size).
        brush.setTransform(QTransform::fromTranslate(b.x(), b.y()));
    } else {
        brush = QBrush(qtbridge::toQt(bg));
    }
    QRectF r = qtbridge::toQt(b);
    if (radius > 0) {
        c.p->setRenderHint(QPainter::Antialiasing, true);
        c.p->fillPath(roundedPath(r, radius), brush);
    } else {
        c.p->fillRect(r, brush);
    }
}

bool opaqueDrawing(const QImage& img);

// Where a drawing shows anything: rectangles of its pixels outside which every pixel is fully
// transparent (the clear glass of a screen's frame, the empty paper of a chart's lines). Tiles of
// kTile pixels with any alpha, runs of them along each row of tiles, rows with the same runs
// joined. Made the second frame a drawing is composed unchanged, so one redrawn every frame is
// composed whole rather than searched first; kept by the drawing's key (a redraw makes a new one).
class InkMaps {
public:
    static constexpr int kTile = 16;
    static InkMaps& shared() {
        static InkMaps maps;
        return maps;
    }
    void beginFrame() {
        std::lock_guard lock(mMutex);
        ++mFrame;
    }
    // The drawing's ink, or nullptr while it is new or has no alpha channel.
    const std::vector<QRect>* get(const QImage& img) {
        if (!img.hasAlphaChannel() || img.format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
        std::lock_guard lock(mMutex);
        auto it = mMaps.find(img.cacheKey());
        if (it == mMaps.end()) {
            if (mMaps.size() >= kKept) {
                // Those not composed in this frame or the last go (redrawn or out of sight).
                std::erase_if(mMaps, [this](const auto& m) { return m.second.used + 1 < mFrame; });
                if (mMaps.size() >= kKept) mMaps.clear();
            }
            Entry& e = mMaps[img.cacheKey()];
            e.seen = e.used = mFrame;
            return nullptr;
        }
        Entry& e = it->second;
        e.used = mFrame;
        if (!e.made) {
            if (e.seen == mFrame) return nullptr;
            e.rects = inkOf(img);
            e.made = true;
        }
        return &e.rects;
    }

private:
    static constexpr size_t kKept = 512;
    struct Entry {
        unsigned long seen = 0, used = 0;
        bool made = false;
        std::vector<QRect> rects;
    };
    static std::vector<QRect> inkOf(const QImage& img) {
        const int w = img.width(), h = img.height(), cols = (w + kTile - 1) / kTile;
        std::vector<QRect> out;
        std::vector<quint32> any(size_t(cols), 0);
        std::vector<std::pair<int, int>> runs, last;  // tile columns [from, to)
        int lastTop = 0;
        auto close = [&](int bottom) {
            for (const auto& [from, to] : last)
                out.emplace_back(QPoint(from * kTile, lastTop), QPoint(std::min(w, to * kTile) - 1, bottom - 1));
        };
        for (int top = 0; top < h; top += kTile) {
            std::fill(any.begin(), any.end(), 0);
            for (int y = top; y < std::min(h, top + kTile); ++y) {
                const quint32* row = reinterpret_cast<const quint32*>(img.constScanLine(y));
                for (int col = 0; col < cols; ++col) {
                    quint32 a = 0;
                    for (int x = col * kTile; x < std::min(w, (col + 1) * kTile); ++x) a |= row[x];
                    any[size_t(col)] |= a & 0xff000000u;
                }
            }
            runs.clear();
            for (int col = 0; col < cols; ++col) {
                if (!any[size_t(col)]) continue;
                if (!runs.empty() && runs.back().second == col) runs.back().second = col + 1;
                else runs.push_back({col, col + 1});
            }
            if (runs != last) {
                close(top);
                last = runs;
                lastTop = top;
            }
        }
        close(h);
        return out;
    }
    std::mutex mMutex;
    unsigned long mFrame = 0;
    std::unordered_map<qint64, Entry> mMaps;
};

// Composes the parts of a drawing's ink inside `wanted` (its pixels), each through `draw`, and
// counts the clear pixels left out.
template <class Draw>
void composeInk(Ctx& c, const std::vector<QRect>& ink, const QRect& wanted, const QImage& img, Draw&& draw) {
    const QRect all = wanted.intersected(img.rect());
    long long clear = (long long)all.width() * all.height();
    for (const QRect& r : ink) {
        const QRect part = r.intersected(wanted);
        if (part.isEmpty()) continue;
        draw(part);
        clear -= (long long)part.width() * part.height();
    }
    if (c.stats) c.stats->clearPixels += (unsigned long long)std::max(0LL, clear);
}

// A view's drawing. Landing pixel for pixel on the frame (unturned, unmirrored, unscaled, at
// whole pixels), only its ink is composed: a clear pixel leaves the frame's pixel as it is, under
// any clip, so the frame comes out the same without reading the clear ones. (Mirrored or turned
// ones come from copies: drawTurned.)
void drawContent(Ctx& c, const QTransform& xf, const QRectF& target, const QImage& img) {
    constexpr double eps = 1e-6;
    if (c.cull && xf.type() <= QTransform::TxScale && xf.m11() > 0 && xf.m22() > 0 && target.width() > 0 &&
        target.height() > 0) {
        const QRectF on = xf.mapRect(target);
        const QPoint at(int(std::lround(on.x())), int(std::lround(on.y())));
        if (std::fabs(on.x() - at.x()) < eps && std::fabs(on.y() - at.y()) < eps &&
            std::fabs(on.width() - img.width()) < eps && std::fabs(on.height() - img.height()) < eps) {
            if (const std::vector<QRect>* ink = InkMaps::shared().get(img)) {
                const double kx = target.width() / img.width(), ky = target.height() / img.height();
                composeInk(c, *ink, c.rect.translated(-at), img, [&](const QRect& part) {
                    c.p->drawImage(QRectF(target.x() + part.x() * kx, target.y() + part.y() * ky, part.width() * kx,
                                          part.height() * ky),
                                   img, QRectF(part));
                });
                return;
            }
        }
    }
    c.p->drawImage(target, img);
}

// Content turned by a quarter (a strip held sideways), or mirrored or turned half round (a screen
// upside down) at whole pixels, at one image pixel a frame pixel, is drawn as a copy turned once,
// blitted upright: Qt samples a turned or mirrored draw pixel by pixel through its transform, many
// times the cost of an upright copy. A quarter turn lands at the nearest whole pixel. A drawing
// new in this frame is drawn through the exact turn, pixel for pixel as the copy would show it,
// and copied only when it shows again unchanged: one redrawn every frame (a readout) is never
// copied. Like an upright drawing, a copy shows only its ink.
bool drawTurned(Ctx& c, const QTransform& xf, const QRectF& target, const QImage& img) {
    const double iw = img.width(), ih = img.height();
    if (iw <= 0 || ih <= 0) return false;
    const QTransform t = QTransform(target.width() / iw, 0, 0, target.height() / ih, target.x(), target.y()) * xf;
    if (t.type() == QTransform::TxProject) return false;
    constexpr double eps = 1e-6;
    auto zero = [](double v) { return std::fabs(v) <= eps; };
    auto unit = [](double v) { return std::fabs(std::fabs(v) - 1) <= eps; };
    auto sign = [](double v) { return v > 0 ? 1 : -1; };
    const bool quarter = zero(t.m11()) && zero(t.m22()) && unit(t.m12()) && unit(t.m21());
    const bool half = zero(t.m12()) && zero(t.m21()) && unit(t.m11()) && unit(t.m22()) && (t.m11() < 0 || t.m22() < 0);
    if (!quarter && !half) return false;
    // The exact turn: its copy moves pixels, none sampled.
    const QTransform turn = quarter ? QTransform(0, sign(t.m12()), sign(t.m21()), 0, 0, 0)
                                    : QTransform(sign(t.m11()), 0, 0, sign(t.m22()), 0, 0);
    const QPointF at = t.mapRect(QRectF(0, 0, iw, ih)).topLeft();
    const QPoint whole(int(std::lround(at.x())), int(std::lround(at.y())));
    // Between pixels a mirrored drawing is sampled through its transform, as an upright one is.
    if (half && (std::fabs(at.x() - whole.x()) >= eps || std::fabs(at.y() - whole.y()) >= eps)) return false;
    TurnedCopies::Made made;
    const QImage* turned = TurnedCopies::shared().get(img, turn, made);
    if (c.stats && made != TurnedCopies::Made::No) ++c.stats->turnedCopies;
    if (c.stats && made == TurnedCopies::Made::Again) ++c.stats->turnedRebuilds;
    QPainter* p = c.p;
    p->save();
    if (turned) {
        p->resetTransform();
        const std::vector<QRect>* ink = c.cull ? InkMaps::shared().get(*turned) : nullptr;
        if (!ink) {
            p->drawImage(whole, *turned);
        } else {
            composeInk(c, *ink, c.rect.translated(-whole), *turned,
                       [&](const QRect& part) { p->drawImage(whole + part.topLeft(), *turned, part); });
        }
    } else {
        const QPointF o = turn.mapRect(QRectF(0, 0, iw, ih)).topLeft();
        p->setWorldTransform(turn * QTransform::fromTranslate(whole.x() - o.x(), whole.y() - o.y()));
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
        p->drawImage(QRectF(0, 0, iw, ih), img);  // the whole image, pixel for pixel
    }
    p->restore();
    return true;
}

// Whether a view is drawn before the one that hides the rectangle being composed (and so draws
// nothing of its own); reaching that one ends the skipping. Asked once per view, in drawing order.
bool hiddenUnderCover(Ctx& c, const View* v) {
    if (!c.coverFrom) return false;
    if (c.coverFrom != v) return true;
    c.coverFrom = nullptr;
    return false;
}

// The view's own look and its subviews, in its bounds coordinates mapped by xf. `under`: it lies
// under a view that hides the whole rectangle: only its subviews are looked at.
void drawBody(Ctx& c, View* v, const Rect& b, const QTransform& xf, double alpha, bool under = false) {
    QPainter* p = c.p;
    p->setWorldTransform(xf);
    p->setOpacity(alpha);
    const Layer& layer = v->layer();
    bool clips = v->clipsToBounds();
    double radius = layer.cornerRadius();
    bool own = !under && ownVisible(c, v);
    if (own) fillBackground(c, v, b);
    p->save();
    if (clips) {
        if (radius > 0) p->setClipPath(roundedPath(qtbridge::toQt(b), radius), Qt::IntersectClip);
        else p->setClipRect(qtbridge::toQt(b), Qt::IntersectClip);
    }
    // What the survey found outside this rectangle (or off screen) is not drawn for it.
    if (own) ensureContent(v, c.scale);
    const View::Private& d = v->priv();
    if (own && !d.content.isNull()) {
        p->setWorldTransform(xf);
        p->setOpacity(alpha);
        p->setRenderHint(QPainter::SmoothPixmapTransform, layer.magnificationFilter() != Layer::Filter::Nearest);
        // Drawn for the model size; an animated size stretches it meanwhile.
        if (!drawTurned(c, xf, qtbridge::toQt(b), d.content)) drawContent(c, xf, qtbridge::toQt(b), d.content);
    }
    for (const auto& s : std::vector<ViewPtr>(v->subviews())) drawView(c, s.get(), xf, alpha);
    p->restore();
    if (own && layer.borderWidth() > 0 && layer.borderColor().a > 0) {
        p->setWorldTransform(xf);
        p->setOpacity(alpha);
        p->setRenderHint(QPainter::Antialiasing, true);
        double w = layer.borderWidth();
        QPen pen(qtbridge::toQt(layer.borderColor()), w);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        QRectF r = qtbridge::toQt(b).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        if (radius > 0) p->drawPath(roundedPath(r, std::max(0.0, radius - w / 2)));
        else p->drawRect(r);
        p->setPen(Qt::NoPen);
    }
}

// A 3-box blur of the alpha channel, coloured.
QImage makeShadow(const QImage& silhouette, const Color& color, double radiusPx, QPoint& offset) {
    int r = std::max(0, int(std::lround(radiusPx / 2)));
    int pad = 3 * r + 1;
    int w = silhouette.width() + 2 * pad, h = silhouette.height() + 2 * pad;
    std::vector<float> a(size_t(w) * h, 0.f), tmp(size_t(w) * h, 0.f);
    for (int y = 0; y < silhouette.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(silhouette.constScanLine(y));
        for (int x = 0; x < silhouette.width(); ++x) a[size_t(y + pad) * w + x + pad] = qAlpha(row[x]) / 255.f;
    }
    for (int pass = 0; pass < 3 && r > 0; ++pass) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            for (int x = -r; x <= r; ++x) sum += (x >= 0 && x < w) ? a[size_t(y) * w + x] : 0;
            for (int x = 0; x < w; ++x) {
                tmp[size_t(y) * w + x] = sum / (2 * r + 1);
                int add = x + r + 1, sub = x - r;
                if (add < w) sum += a[size_t(y) * w + add];
                if (sub >= 0) sum -= a[size_t(y) * w + sub];
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -r; y <= r; ++y) sum += (y >= 0 && y < h) ? tmp[size_t(y) * w + x] : 0;
            for (int y = 0; y < h; ++y) {
                a[size_t(y) * w + x] = sum / (2 * r + 1);
                int add = y + r + 1, sub = y - r;
                if (add < h) sum += tmp[size_t(add) * w + x];
                if (sub >= 0) sum -= tmp[size_t(sub) * w + x];
            }
        }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double al = std::clamp(double(a[size_t(y) * w + x]) * color.a, 0.0, 1.0);
            row[x] = qRgba(int(color.r * al * 255 + 0.5), int(color.g * al * 255 + 0.5), int(color.b * al * 255 + 0.5),
                           int(al * 255 + 0.5));
        }
    }
    offset = QPoint(-pad, -pad);
    return out;
}

bool hasShadow(const View* v) {
    const Layer& layer = v->layer();
    return layer.shadowOpacity() > 0 && layer.shadowColor().a > 0;
}

// Builds the blurred shadow again when the view or a descendant changed since and the
// silhouette or the shadow's colour or radius really differ (a set-and-restore keeps it).
void ensureShadow(View* v, double scale) {
    View::Private& d = v->priv();
    const Layer& layer = v->layer();
    bool sameStyle = d.shadowColor == layer.shadowColor() && d.shadowRadius == layer.shadowRadius();
    bool leaf = v->subviews().empty();
    SilhouetteKey key;
    if (leaf) {
        // A view alone: its silhouette follows from a few values, no need to draw it to know.
        ensureContent(v, scale);
        key.bounds = v->presentationBounds();
        key.draws = d.drawCount;
        key.content = !d.content.isNull();
        key.background = v->presentationBackgroundColor();
        key.cornerRadius = layer.cornerRadius();
        key.borderWidth = layer.borderWidth();
        key.borderColor = layer.borderColor();
        if (!d.shadow.isNull() && sameStyle && key == d.silhouetteKey) return;
    } else if (!d.shadow.isNull() && d.shadowStamp == d.stamp && sameStyle) {
        return;
    }
    d.shadowStamp = d.stamp;
    d.silhouetteKey = key;
    QImage sil = renderSubtree(v, scale);
    if (sil.isNull()) {
        if (!d.shadow.isNull()) TurnedCopies::shared().forget(d.shadow.cacheKey());
        d.shadow = QImage();
        d.silhouette = QImage();
        return;
    }
    if (!d.shadow.isNull() && sameStyle && sil == d.silhouette) return;
    d.silhouette = sil;
    d.shadowColor = layer.shadowColor();
    d.shadowRadius = layer.shadowRadius();
    if (!d.shadow.isNull()) TurnedCopies::shared().forget(d.shadow.cacheKey());
    d.shadow = makeShadow(sil, layer.shadowColor(), layer.shadowRadius() * scale, d.shadowOffsetPx);
}

// Where the shadow image goes, in the view's bounds coordinates.
QRectF shadowRect(const View* v, const Rect& b, double scale) {
    const View::Private& d = v->priv();
    Size off = v->layer().shadowOffset();
    return QRectF(b.x() + off.width + d.shadowOffsetPx.x() / scale, b.y() + off.height + d.shadowOffsetPx.y() / scale,
                  d.shadow.width() / scale, d.shadow.height() / scale);
}

void drawShadow(Ctx& c, View* v, const Rect& b, const QTransform& xf, double alpha) {
    ensureShadow(v, c.scale);
    View::Private& d = v->priv();
    if (d.shadow.isNull()) return;
    c.p->setWorldTransform(xf);
    c.p->setOpacity(alpha * v->layer().shadowOpacity());
    const QRectF r = shadowRect(v, b, c.scale);
    if (!drawTurned(c, xf, r, d.shadow)) c.p->drawImage(r, d.shadow);
}

QImage maskSubtree(View* v, const Rect& b, double scale) {
    QImage img = renderSubtree(v, scale);
    if (img.isNull()) return img;
    const Layer& layer = v->layer();
    QPainter p(&img);
    p.translate(-b.x(), -b.y());
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    Rect mf = layer.maskFrame().isEmpty() ? b : layer.maskFrame();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(qtbridge::toQt(mf), qtbridge::qImage(*layer.maskImage()));
    // Outside the mask image nothing shows.
    QPainterPath outside;
    outside.addRect(qtbridge::toQt(b));
    QPainterPath inside;
    inside.addRect(qtbridge::toQt(mf));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(outside.subtracted(inside), Qt::black);
    p.end();
    return img;
}

// The masked subtree, made again when the view or a descendant changed since and kept when
// it came out the same (so its key tells whether the pixels changed).
const QImage& maskedSubtree(View* v, const Rect& b, double scale) {
    View::Private& d = v->priv();
    if (d.maskedStamp == d.stamp && !d.masked.isNull()) return d.masked;
    d.maskedStamp = d.stamp;
    QImage img = maskSubtree(v, b, scale);
    if (img.isNull() || img != d.masked) d.masked = img;
    return d.masked;
}

// The turn of a flip at progress p (0..1): the old look turns away, then the new look in.
Transform3D flipTransform(const Rect& b, AnimationTransition type, double p, bool& showOld) {
    double sign = type == AnimationTransition::FlipFromLeft ? 1 : -1;
    showOld = p < 0.5;
    double angle = showOld ? p * M_PI : (p - 1) * M_PI;
    double mx = b.midX(), my = b.midY();
    double distance = std::max(b.width(), b.height()) * 2.5;
    return Transform3D::translation(-mx, -my)
        .concat(Transform3D::rotation(sign * angle, 0, 1, 0))
        .concat(Transform3D::perspective(distance))
        .concat(Transform3D::translation(mx, my));
}

// False when the view shows nothing (hidden, transparent, a flip edge on).
bool place(double now, View* v, const QTransform& parentXf, double parentAlpha, Placement& out) {
    if (v->isHidden()) return false;
    out.alpha = parentAlpha * v->presentationAlpha();
    if (out.alpha < 1.0 / 512) return false;
    out.b = v->presentationBounds();
    QTransform local = localToSuper(out.b, v->presentationCenter(), v->layer().anchorPoint(), v->presentationTransform());
    out.xf = local * parentXf;
    out.showOld = false;
    View::Private& d = v->priv();
    if (d.transition.active && d.transition.group) {
        double p = 0;
        anim::progress(*d.transition.group, now, p);
        Transform3D turn = flipTransform(out.b, d.transition.type, p, out.showOld);
        out.xf = qtbridge::toQt(turn) * out.xf;
        if (std::fabs(std::cos(p * M_PI)) < 1e-3) return false;  // edge on
    }
    return true;
}

void drawView(Ctx& c, View* v, const QTransform& parentXf, double parentAlpha) {
    if (!treeVisible(c, v)) return;
    Placement pl;
    if (!place(c.now, v, parentXf, parentAlpha, pl)) return;
    const Rect& b = pl.b;
    View::Private& d = v->priv();
    const bool under = hiddenUnderCover(c, v);
    if (hasShadow(v) && !pl.showOld && !under && ownVisible(c, v)) drawShadow(c, v, b, pl.xf, pl.alpha);

    if (pl.showOld) {
        if (under) return;
        c.p->setWorldTransform(pl.xf);
        c.p->setOpacity(pl.alpha);
        c.p->drawImage(qtbridge::toQt(d.transition.snapshotBounds), d.transition.snapshot);
        return;
    }
    if (v->layer().maskImage()) {
        if (under || !ownVisible(c, v)) return;
        const QImage& img = maskedSubtree(v, b, c.scale);
        if (img.isNull()) return;
        c.p->setWorldTransform(pl.xf);
        c.p->setOpacity(pl.alpha);
        c.p->drawImage(qtbridge::toQt(b), img);
        return;
    }
    drawBody(c, v, b, pl.xf, pl.alpha, under);
}

// ---------------------------------------------------------------- damage

// Whether every pixel of a drawing is opaque, remembered by the drawing's key (a redraw makes a
// new key): a scrolled view whose drawings cover its area hides what lies beneath it.
bool opaqueDrawing(const QImage& img) {
    if (img.isNull()) return false;
    if (!img.hasAlphaChannel()) return true;
    static std::unordered_map<qint64, bool> known;
    if (auto it = known.find(img.cacheKey()); it != known.end()) return it->second;
    if (known.size() >= 256) known.clear();
    bool opaque = img.format() == QImage::Format_ARGB32_Premultiplied || img.format() == QImage::Format_ARGB32;
    for (int y = 0; opaque && y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 255) {
                opaque = false;
                break;
            }
    }
    known[img.cacheKey()] = opaque;
    return opaque;
}

// The whole frame pixels inside a rectangle of frame coordinates, and those it touches at all.
QRect pixelsInside(const QRectF& r) {
    return QRect(QPoint(int(std::ceil(r.left() - 1e-6)), int(std::ceil(r.top() - 1e-6))),
                 QPoint(int(std::floor(r.right() + 1e-6)) - 1, int(std::floor(r.bottom() + 1e-6)) - 1));
}
QRect pixelsTouched(const QRectF& r) {
    return QRect(QPoint(int(std::floor(r.left() + 1e-6)), int(std::floor(r.top() + 1e-6))),
                 QPoint(int(std::ceil(r.right() - 1e-6)) - 1, int(std::ceil(r.bottom() - 1e-6)) - 1));
}

// Frame pixels a rectangle in bounds coordinates covers: its bounding box through xf, grown by
// the two pixels smoothing and antialiasing may touch.
QRect coverage(const QTransform& xf, const QRectF& r) {
    QRectF m = xf.mapRect(r);
    if (!std::isfinite(m.x()) || !std::isfinite(m.y()) || !std::isfinite(m.width()) || !std::isfinite(m.height()))
        return QRect(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
    return QRect(QPoint(int(std::floor(m.left())) - 2, int(std::floor(m.top())) - 2),
                 QPoint(int(std::ceil(m.right())) + 1, int(std::ceil(m.bottom())) + 1));
}

QRect clipped(const QRect& r, const QRectF& clip) {
    QRect c(QPoint(int(std::floor(clip.left())) - 1, int(std::floor(clip.top())) - 1),
            QPoint(int(std::ceil(clip.right())), int(std::ceil(clip.bottom()))));
    return r.intersected(c);
}

// How far a view's shadow may reach beyond its bounds, in points: the offset and the blur's
// spread (three box passes of half the radius each side, and a pixel).
double shadowReach(const View* v) {
    const Layer& layer = v->layer();
    const Size off = layer.shadowOffset();
    return std::fabs(off.width) + std::fabs(off.height) + 2 * layer.shadowRadius() + 2;
}

// Whether anything of the view's own look (its drawing, background, border, shadow) can fall
// on the screen inside the clip at this placement.
bool canShow(const View* v, const Placement& pl, const QRectF& clip, const QRect& screen) {
    QRectF r = qtbridge::toQt(pl.b);
    if (hasShadow(v)) {
        const double m = shadowReach(v);
        r.adjust(-m, -m, m, m);
    }
    // The exact area it covers: smoothing and antialiasing do not reach past it.
    const QRectF m = pl.xf.mapRect(r);
    if (!std::isfinite(m.x()) || !std::isfinite(m.y()) || !std::isfinite(m.width()) || !std::isfinite(m.height()))
        return true;
    const QRectF on = m.intersected(clip).intersected(QRectF(screen));
    return on.width() > 1e-6 && on.height() > 1e-6;
}

// ---------------------------------------------------------------- what hides the rest

// Frame pixels a view's own look covers with opaque pixels, whole pixels only: a square look
// (background or drawing without transparent pixels, no round corners), fully opaque, unturned,
// inside its clip. Empty when it covers none.
QRect opaqueCover(const View* v, const SurveyNode& n) {
    const Look& l = n.look;
    if (!n.hasLook || l.showOld || l.mask || l.alpha < 1 || l.cornerRadius > 0 || l.xf.type() > QTransform::TxScale)
        return QRect();
    const Color& bg = l.background;
    bool opaque = l.content && opaqueDrawing(*static_cast<const QImage*>(l.content));
    if (!opaque && !bg.isClear() && bg.a >= 1)
        opaque = !bg.pattern || opaqueDrawing(qtbridge::qImage(*bg.pattern));
    if (!opaque) return QRect();
    return pixelsInside(l.xf.mapRect(qtbridge::toQt(l.b))).intersected(pixelsInside(l.clip));
}

// The view drawn last whose own look is opaque over every pixel of `r`: nothing drawn before it
// shows there (the window's backdrop and the screens' holders under an instrument's face).
// Looked for as the frame draws the tree: shown views, not inside a flip's old look or a masked
// view, nor in a clip with round corners. Drawing stays clipped to `r` as it was, so every pixel
// drawn comes out as it did.
void findCover(View* v, const QRect& r, bool roundClip, const View*& cover) {
    const SurveyNode& n = v->priv().node;
    if (!n.valid || !n.shown || !n.tree.intersects(r)) return;
    if (!roundClip && opaqueCover(v, n).contains(r)) cover = v;
    if (n.pl.showOld || v->layer().maskImage()) return;
    roundClip = roundClip || (v->clipsToBounds() && v->layer().cornerRadius() > 0);
    for (const ViewPtr& s : v->subviews()) findCover(s.get(), r, roundClip, cover);
}

// ---------------------------------------------------------------- what a person sees

// Below this alpha (its own times its superviews') a view is taken for fully transparent.
constexpr double kSeenAlpha = 0.01;

// The parts of `v` and of the views in it that a person sees in the frame just composed, by view
// (frame pixels). `above`: what the opaque views drawn after `v`'s subtree cover; on return it
// holds the subtree's covers too. Covers are found as findCover finds them.
void seenWalk(View* v, const QRect& screen, bool roundClip, QRegion& above,
              std::unordered_map<const View*, QRegion>& out) {
    const SurveyNode& n = v->priv().node;
    if (!n.valid || !n.shown) return;
    const Placement& pl = n.pl;
    const QRectF box = pl.xf.mapRect(qtbridge::toQt(pl.b));
    QRegion seen;
    if (pl.alpha >= kSeenAlpha && std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width()) &&
        std::isfinite(box.height()))
        seen = QRegion(pixelsTouched(box).intersected(pixelsTouched(n.clip)).intersected(screen)).subtracted(above);
    if (!seen.isEmpty()) out[v] = seen;
    if (v->layer().maskImage()) {
        // Drawn whole as one picture: what it holds shows where it shows.
        if (!seen.isEmpty()) {
            std::vector<View*> inside{v};
            for (size_t i = 0; i < inside.size(); ++i)
                for (const ViewPtr& s : inside[i]->subviews())
                    if (!s->isHidden() && s->presentationAlpha() >= kSeenAlpha) {
                        out[s.get()] = seen;
                        inside.push_back(s.get());
                    }
        }
    } else if (!pl.showOld) {
        // A flip's old look stands for the subtree: what is in it now is not drawn.
        const bool round = roundClip || (v->clipsToBounds() && v->layer().cornerRadius() > 0);
        const std::vector<ViewPtr>& subs = v->subviews();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) seenWalk(it->get(), screen, round, above, out);
    }
    if (!roundClip) above += opaqueCover(v, n);
}

// Qt's raster engine spreads large fills and transformed image draws over the global thread
// pool, unless the painting thread is one of the pool's own. A frame is painted on one pool
// thread instead: one hand-off a frame rather than several a draw, which cost more CPU than
// they save on frames this size.
// Areas under kPoolLines lines tall Qt paints on the calling thread anyway: they skip the hand-off.
constexpr int kPoolLines = 96;

template <class F> void paintOnPoolThread(F&& paint, bool small = false) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (small || !pool || pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    pool->start([&] {
        paint();
        done.release();
    });
    done.acquire();
}

}  // namespace

// The compositor of one window: the frame buffer and the damage of the frame being made. What
// each view showed is kept with the view (View::Private::node).
struct Window::Compositor {
    QImage buffer;  // the frame, reused while nobody else holds the last one
    double frameScale = 0;
    std::vector<QRect> damage;
    bool wentOutOfSight = false;  // a view was hidden or taken away since the last frame

    // A clipping view whose content only moved by whole frame pixels (a scroll view dragged):
    // the last frame's pixels inside its clip are moved, not composed again. `area` is where the
    // moved pixels land, `by` the move; `own` the damage of the move itself (the uncovered
    // band, what no opaque drawing of the view covers).
    struct Scroll {
        View* view = nullptr;
        QRect area;
        QPoint by;
        std::vector<QRect> own;
    };
    std::optional<Scroll> scroll;

    struct Survey {
        double now, scale;
        QRect screen;
        bool skipStill;  // no animation runs: unchanged views and subtrees need no second look
    };

    void addDamage(const QRect& r, const QRect& screen) {
        QRect d = r.intersected(screen);
        if (!d.isEmpty()) damage.push_back(d);
    }

    // What the view's own drawing shows now (box set), and the placement of its subviews.
    static Look lookOf(const Survey& s, View* v, const Placement& pl, const QRectF& clip, double clipRadius,
                       unsigned long long parent) {
        View::Private& d = v->priv();
        const Layer& layer = v->layer();
        Look look;
        look.xf = pl.xf;
        look.clip = clip;
        look.clipRadius = clipRadius;
        look.alpha = pl.alpha;
        look.b = pl.b;
        look.showOld = pl.showOld;
        look.parent = parent;
        bool draws = false;
        QRect box;
        if (pl.showOld) {
            look.content = &d.transition.snapshot;
            look.shadowKey = d.transition.snapshot.cacheKey();
            box = coverage(pl.xf, qtbridge::toQt(d.transition.snapshotBounds));
            draws = true;
        } else {
            look.background = v->presentationBackgroundColor();
            look.cornerRadius = layer.cornerRadius();
            look.borderWidth = layer.borderWidth();
            look.borderColor = layer.borderColor();
            bool border = look.borderWidth > 0 && look.borderColor.a > 0;
            if (!canShow(v, pl, clip, s.screen)) {
                // Wholly off the screen or outside its clip (a part waiting to slide in): nothing
                // of it is drawn until it can show; a move, a new clip or a new screen looks again.
                look.draws = d.drawCount;
                look.content = nullptr;
                look.box = QRect();
                return look;
            }
            if (layer.maskImage()) {
                look.mask = layer.maskImage().get();
                look.maskFrame = layer.maskFrame();
                look.subtreeStamp = (unsigned long long)maskedSubtree(v, pl.b, s.scale).cacheKey();
                draws = true;
            } else {
                ensureContent(v, s.scale);
                look.draws = d.drawCount;
                look.nearest = layer.magnificationFilter() == Layer::Filter::Nearest;
                look.content = d.content.isNull() ? nullptr : &d.content;
                draws = !look.background.isClear() || look.content || border;
            }
            if (draws) box = coverage(pl.xf, qtbridge::toQt(pl.b));
            if (hasShadow(v)) {
                ensureShadow(v, s.scale);
                if (!d.shadow.isNull()) {
                    look.shadowKey = d.shadow.cacheKey();
                    look.shadowOpacity = layer.shadowOpacity();
                    box = box.united(coverage(pl.xf, shadowRect(v, pl.b, s.scale)));
                    draws = true;
                }
            }
        }
        if (draws) box = clipped(box, clip).intersected(s.screen);
        look.box = box;
        return look;
    }

    // Compares the view and its subtree with the last frame, adds the damage and returns the
    // subtree's box. A view that changed place in the drawing order (`moved`) damages all its
    // subtree covers. `root`: the placement of the window itself.
    QRect survey(const Survey& s, View* v, const QTransform& parentXf, double parentAlpha, const QRectF& clip,
                 double clipRadius, unsigned long long parent, bool moved, const Placement* root = nullptr) {
        View::Private& d = v->priv();
        SurveyNode& node = d.node;
        bool sameInputs = node.valid && !moved && node.parent == parent && node.parentAlpha == parentAlpha &&
                          node.clipRadius == clipRadius && node.clip == clip && node.parentXf == parentXf;
        // Nothing in the subtree changed: it shows as before.
        if (s.skipStill && sameInputs && node.stamp == d.stamp) return node.tree;
        const bool wasShown = node.valid && node.shown;
        const Placement oldPl = node.pl;
        // Only subviews changed: the view's own look stands; its subviews are looked at.
        bool ownStill = s.skipStill && sameInputs && node.ownStamp == d.ownStamp && node.shown && !hasShadow(v) &&
                        !v->layer().maskImage();
        node.valid = true;
        node.stamp = d.stamp;
        node.ownStamp = d.ownStamp;
        node.parent = parent;
        node.parentXf = parentXf;
        node.parentAlpha = parentAlpha;
        node.clip = clip;
        node.clipRadius = clipRadius;

        if (!ownStill) {
            Placement pl;
            if (root) pl = *root;
            bool shown = root || place(s.now, v, parentXf, parentAlpha, pl);
            if (!shown) {
                // Hidden now: what it and its subviews drew goes.
                if (node.shown) wentOutOfSight = true;
                addDamage(node.tree, s.screen);
                node.shown = false;
                node.hasLook = false;
                node.look = Look();
                node.tree = QRect();
                node.children.clear();
                return QRect();
            }
            node.shown = true;
            node.pl = pl;
            Look look = lookOf(s, v, pl, clip, clipRadius, parent);
            bool had = node.hasLook;
            if (look.box.isEmpty()) {
                if (had) addDamage(node.look.box, s.screen);
                node.hasLook = false;
                node.look = Look();
            } else if (!had) {
                addDamage(look.box, s.screen);
                node.look = look;
                node.hasLook = true;
            } else if (moved || !node.look.sameAs(look)) {
                addDamage(node.look.box, s.screen);
                addDamage(look.box, s.screen);
                node.look = look;
            }
            // (A look within the tolerance keeps the one on screen, so slow drifts add up.)
        }

        const Placement& pl = node.pl;
        QRect tree = node.hasLook ? node.look.box : QRect();
        // A flip's old look and a masked view stand for their whole subtree.
        std::vector<std::pair<unsigned long long, QRect>> kids;
        if (!pl.showOld && !v->layer().maskImage()) {
            QRectF childClip = clip;
            double childRadius = clipRadius;
            if (v->clipsToBounds()) {
                childClip = clip.intersected(pl.xf.mapRect(qtbridge::toQt(pl.b)));
                childRadius += v->layer().cornerRadius() + 1;
            }
            const std::vector<ViewPtr> subs = v->subviews();
            QPoint by;
            const bool scrolled = s.skipStill && sameInputs && wasShown && !scroll &&
                                  onlyScrolled(v, oldPl, pl, node, subs, by);
            const size_t mark = damage.size();
            std::vector<bool> reordered = reorderedChildren(node, subs);
            kids.reserve(subs.size());
            for (size_t i = 0; i < subs.size(); ++i) {
                // Not drawn with it last time (new, or it was hidden, a flip's old look or
                // masked): all its pixels are damage.
                const QRect* before = lastTree(node, subs[i]->priv().id);
                bool fresh = !before;
                // Taken out and put back since (a table's cell reused for another row): it has
                // forgotten where it was, so what it drew there goes by its superview's record.
                if (before && !subs[i]->priv().node.valid) addDamage(*before, s.screen);
                QRect t = survey(s, subs[i].get(), pl.xf, pl.alpha, childClip, childRadius, d.id,
                                 moved || reordered[i] || fresh);
                kids.push_back({subs[i]->priv().id, t});
                tree = tree.united(t);
            }
            if (scrolled) takeScroll(v, subs, childClip, by, mark);
        }
        // Subviews gone since: what they drew goes.
        for (const auto& [id, box] : node.children) {
            bool still = std::any_of(kids.begin(), kids.end(), [id = id](const auto& k) { return k.first == id; });
            if (!still) {
                addDamage(box, s.screen);
                wentOutOfSight = true;
            }
        }
        node.children = std::move(kids);
        node.tree = tree;
        return tree;
    }

    // Whether the view's content moved and nothing else of its subtree changed: the view clips
    // its subviews (with square corners, as do its ancestors), only its bounds' origin moved
    // and by whole frame pixels (`by`), and its subviews are the same, in the same order, and
    // unchanged since the last frame.
    static bool onlyScrolled(View* v, const Placement& before, const Placement& now, const SurveyNode& node,
                             const std::vector<ViewPtr>& subs, QPoint& by) {
        if (!v->clipsToBounds() || subs.empty() || now.showOld || before.showOld) return false;
        for (const View* a = v; a; a = a->superview())
            if (a->clipsToBounds() && a->layer().cornerRadius() > 0) return false;
        if (before.b.size != now.b.size || before.alpha != now.alpha || before.b.origin == now.b.origin) return false;
        const QTransform &o = before.xf, &n = now.xf;
        if (n.type() == QTransform::TxProject || o.type() == QTransform::TxProject || o.m11() != n.m11() ||
            o.m12() != n.m12() || o.m21() != n.m21() || o.m22() != n.m22())
            return false;
        const double dx = n.dx() - o.dx(), dy = n.dy() - o.dy();
        if (std::fabs(dx - std::round(dx)) > 1e-6 || std::fabs(dy - std::round(dy)) > 1e-6) return false;
        by = QPoint(int(std::lround(dx)), int(std::lround(dy)));
        if (by.isNull() || subs.size() != node.children.size()) return false;
        for (size_t i = 0; i < subs.size(); ++i) {
            const View::Private& c = subs[i]->priv();
            if (node.children[i].first != c.id || !c.node.valid || c.node.stamp != c.stamp) return false;
        }
        return true;
    }

    // The subtree of a view that only scrolled has been surveyed (its damage from `mark` on):
    // where its opaque drawings cover the clip, the last frame's pixels are moved instead; the
    // rest of the clip is composed again.
    void takeScroll(View* v, const std::vector<ViewPtr>& subs, const QRectF& clip, QPoint by, size_t mark) {
        const QRect inside = pixelsInside(clip), touched = pixelsTouched(clip);
        QRect area = inside.intersected(inside.translated(by));
        // What the subviews' opaque drawings cover, whole pixels only.
        QRegion covered;
        for (const ViewPtr& sub : subs) {
            const SurveyNode& n = sub->priv().node;
            const QTransform& xf = n.pl.xf;
            const bool square = xf.type() != QTransform::TxProject &&
                                ((std::fabs(xf.m12()) < 1e-9 && std::fabs(xf.m21()) < 1e-9) ||
                                 (std::fabs(xf.m11()) < 1e-9 && std::fabs(xf.m22()) < 1e-9));
            if (!n.shown || !n.hasLook || n.look.showOld || n.look.mask || n.pl.alpha < 1 || !square ||
                sub->layer().cornerRadius() > 0 || !n.look.content ||
                !opaqueDrawing(*static_cast<const QImage*>(n.look.content)))
                continue;
            covered += pixelsInside(xf.mapRect(qtbridge::toQt(n.pl.b)));
        }
        const QRegion moved = QRegion(area).intersected(covered);
        if (moved.isEmpty()) return;
        area = moved.boundingRect();
        Scroll sc;
        sc.view = v;
        sc.area = area;
        sc.by = by;
        // Composed again: the clip's edge pixels, the band the move uncovers and what no opaque
        // drawing covers.
        for (const QRect& r : QRegion(touched).subtracted(moved)) sc.own.push_back(r);
        damage.resize(mark);
        scroll = std::move(sc);
    }

    // Once the survey is done: what lies above the scrolled view, and any damage the moved
    // pixels carry along, is composed again where it lands.
    void finishScroll(const QRect& screen) {
        if (!scroll) return;
        const Scroll& sc = *scroll;
        std::vector<QRect> extra;
        auto add = [&](const QRect& r) {
            if (QRect a = r.intersected(sc.area); !a.isEmpty()) extra.push_back(a);
        };
        for (const QRect& r : damage) add(r.translated(sc.by));
        for (const View* a = sc.view; a && a->superview(); a = a->superview()) {
            const std::vector<ViewPtr>& sibs = a->superview()->subviews();
            bool above = false;
            for (const ViewPtr& sib : sibs) {
                if (sib.get() == a) {
                    above = true;
                    continue;
                }
                const SurveyNode& n = sib->priv().node;
                if (!above || !n.valid || !n.shown || n.tree.isEmpty()) continue;
                add(n.tree);
                add(n.tree.translated(sc.by));
            }
        }
        for (const QRect& r : sc.own) addDamage(r, screen);
        for (const QRect& r : extra) addDamage(r, screen);
    }

    // Moves the last frame's pixels of the scrolled view's area into their new place.
    static void moveScrolled(QImage& canvas, const Scroll& sc) {
        const QRect to = sc.area.intersected(canvas.rect());
        if (to.isEmpty() || !canvas.rect().contains(to.translated(-sc.by))) return;
        qtbridge::movePixels(canvas, to, sc.by);
    }

    // What the subview drew in the last frame, if it was one then.
    static const QRect* lastTree(const SurveyNode& node, unsigned long long id) {
        for (const auto& [child, tree] : node.children)
            if (child == id) return &tree;
        return nullptr;
    }

    // The subviews whose order against the others that were there last frame changed (a
    // bring-to-front and back again changes nothing).
    static std::vector<bool> reorderedChildren(const SurveyNode& node, const std::vector<ViewPtr>& subs) {
        std::vector<bool> out(subs.size(), false);
        const auto& old = node.children;
        bool same = old.size() == subs.size();
        for (size_t i = 0; same && i < subs.size(); ++i) same = old[i].first == subs[i]->priv().id;
        if (same) return out;
        std::unordered_map<unsigned long long, size_t> was;
        for (size_t i = 0; i < old.size(); ++i) was[old[i].first] = i;
        // Rank among the views present in both lists, before and now.
        std::vector<std::pair<size_t, size_t>> common;  // (old index, new index)
        for (size_t i = 0; i < subs.size(); ++i)
            if (auto it = was.find(subs[i]->priv().id); it != was.end()) common.push_back({it->second, i});
        std::vector<size_t> byOld(common.size());
        for (size_t i = 0; i < common.size(); ++i) byOld[i] = common[i].first;
        std::sort(byOld.begin(), byOld.end());
        for (size_t rank = 0; rank < common.size(); ++rank)
            if (byOld[rank] != common[rank].first) out[common[rank].second] = true;
        return out;
    }

    // Merges overlapping or nearby rectangles so the frame is composed in a few disjoint pieces.
    void simplifyDamage() {
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < damage.size() && !merged; ++i) {
                for (size_t j = i + 1; j < damage.size(); ++j) {
                    QRect u = damage[i].united(damage[j]);
                    long long sum = (long long)damage[i].width() * damage[i].height() +
                                    (long long)damage[j].width() * damage[j].height();
                    bool close = damage[i].intersects(damage[j]) ||
                                 (long long)u.width() * u.height() <= sum + sum / 4 + 64 * 64;
                    if (!close && damage.size() <= 8) continue;
                    damage[i] = u;
                    damage.erase(damage.begin() + long(j));
                    merged = true;
                    break;
                }
            }
        }
    }
};

namespace uiinternal {

// ---------------------------------------------------------------- turned copies

TurnedCopies& TurnedCopies::shared() {
    static TurnedCopies copies;
    return copies;
}

namespace {
// The pixels of `img` moved as the turn (entries 0 and ±1) moves them, none sampled.
QImage turnedPixels(const QImage& img, int m11, int m12, int m21, int m22) {
    if (m12 == 0) return img.mirrored(m11 < 0, m22 < 0);
    // A quarter turn is a plain rotating copy; mirrored across a diagonal, a quarter turn mirrored.
    if (m12 * m21 < 0) return img.transformed(QTransform(0, m12, m21, 0, 0, 0));
    return img.transformed(QTransform(0, m12, -m21, 0, 0, 0)).mirrored(true, false);
}
}  // namespace

const QImage* TurnedCopies::get(const QImage& img, const QTransform& turn, Made& made) {
    std::lock_guard lock(mMutex);
    made = Made::No;
    const qint64 key = img.cacheKey();
    const int m11 = int(std::lround(turn.m11())), m12 = int(std::lround(turn.m12()));
    const int m21 = int(std::lround(turn.m21())), m22 = int(std::lround(turn.m22()));
    Entry* found = nullptr;
    for (Entry& e : mEntries)
        if (e.key == key && e.m11 == m11 && e.m12 == m12 && e.m21 == m21 && e.m22 == m22) found = &e;
    if (!found) {
        // First seen: remembered, not yet copied.
        mEntries.push_back({key, m11, m12, m21, m22, QImage(), ++mUse, mFrame, mFrame, false});
        return nullptr;
    }
    found->used = ++mUse;
    found->frame = mFrame;
    if (!found->image.isNull()) return &found->image;
    if (found->seen == mFrame) return nullptr;  // drawn again within the frame it is new in
    found->image = turnedPixels(img, m11, m12, m21, m22);
    found->image.setDevicePixelRatio(1);
    mBytes += size_t(found->image.sizeInBytes());
    made = found->givenUp ? Made::Again : Made::New;
    found->givenUp = false;
    // Room is made among the others; this copy is drawn in this frame, so it stays.
    const unsigned long long newest = found->used;
    trim();
    for (Entry& e : mEntries)
        if (e.used == newest) return &e.image;
    return nullptr;  // not reached
}

void TurnedCopies::trim() {
    while (mBytes > mBudget) {
        auto victim = mEntries.end();
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
            if (!it->image.isNull() && it->frame != mFrame && (victim == mEntries.end() || it->used < victim->used))
            victim = it;
        if (victim == mEntries.end()) return;  // all drawn in this frame: it needs them
        // Given up: drawn through its turn again until it has shown twice.
        mBytes -= size_t(victim->image.sizeInBytes());
        victim->image = QImage();
        victim->seen = mFrame;
        victim->givenUp = true;
    }
}

size_t TurnedCopies::forget(qint64 imageKey) {
    std::lock_guard lock(mMutex);
    size_t freed = 0;
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (it->key == imageKey) {
            if (!it->image.isNull()) freed += size_t(it->image.sizeInBytes());
            it = mEntries.erase(it);
        } else {
            ++it;
        }
    }
    mBytes -= freed;
    return freed;
}

void TurnedCopies::beginFrame() {
    std::lock_guard lock(mMutex);
    ++mFrame;
    trim();
    // Drawings seen once and not copied cost no pixels; still, only the recent ones are kept.
    constexpr size_t kSeenKept = 512;
    if (mEntries.size() <= kSeenKept) return;
    std::vector<unsigned long long> seen;
    for (const Entry& e : mEntries)
        if (e.image.isNull()) seen.push_back(e.used);
    if (seen.size() <= kSeenKept) return;
    std::nth_element(seen.begin(), seen.end() - long(kSeenKept), seen.end());
    const unsigned long long oldestKept = *(seen.end() - long(kSeenKept));
    std::erase_if(mEntries, [&](const Entry& e) { return e.image.isNull() && e.used < oldestKept; });
}

void TurnedCopies::setBudget(size_t bytes) {
    std::lock_guard lock(mMutex);
    mBudget = bytes;
    trim();
}

size_t TurnedCopies::budget() const {
    std::lock_guard lock(mMutex);
    return mBudget;
}

size_t TurnedCopies::bytes() const {
    std::lock_guard lock(mMutex);
    return mBytes;
}

size_t TurnedCopies::count() const {
    std::lock_guard lock(mMutex);
    return mEntries.size();
}

void TurnedCopies::clear() {
    std::lock_guard lock(mMutex);
    mEntries.clear();
    mBytes = 0;
}

// ---------------------------------------------------------------- live views

namespace {
std::mutex gLiveMutex;
View::Private* gLiveViews = nullptr;

// ---------------------------------------------------------------- views out of sight

// The drawings of a view out of sight this long (hidden, under a hidden or transparent view, or
// in no window: an instrument behind the menu, the menu behind an instrument, a released page
// kept for later) are let go; the view is drawn again if it shows again.
constexpr double kUnseenKept = 3.0;
constexpr size_t kTrimAfter = size_t(4) << 20;
std::shared_ptr<Timer> gSweep;

bool outOfSight(const View* v) {
    if (!v->window()) return true;
    for (const View* a = v; a; a = a->superview())
        if (a->isHidden() || a->alpha() < 1.0 / 512) return true;
    return false;
}

bool holdsDrawings(const View::Private& d) {
    return !d.content.isNull() || !d.shadow.isNull() || !d.silhouette.isNull() || !d.masked.isNull();
}

// Bytes of drawings freed since the heap was last trimmed.
std::atomic<size_t> gFreedSinceTrim{0};

size_t drawingBytes(const View::Private& d) {
    size_t n = d.contentShared || d.content.isNull() ? 0 : size_t(d.content.sizeInBytes());
    for (const QImage* img : {&d.shadow, &d.silhouette, &d.masked})
        if (!img->isNull()) n += size_t(img->sizeInBytes());
    return n;
}

void dropDrawings(View::Private& d) {
    gFreedSinceTrim += drawingBytes(d);
    if (!d.content.isNull()) gFreedSinceTrim += TurnedCopies::shared().forget(d.content.cacheKey());
    if (!d.shadow.isNull()) gFreedSinceTrim += TurnedCopies::shared().forget(d.shadow.cacheKey());
    d.content = QImage();
    d.contentShared = false;
    d.contentValid = false;
    d.shadow = QImage();
    d.silhouette = QImage();
    d.masked = QImage();
    d.maskedStamp = 0;
    d.unseenSince = -1;
}

void sweepUnseen();

void scheduleSweep(double after) {
    if (gSweep && gSweep->isValid()) return;
    gSweep = Timer::scheduled(after, false, [](Timer&) {
        gSweep.reset();
        sweepUnseen();
    }, RunLoopMode::Common);
}

void sweepUnseen() {
    const double now = RunLoop::main().now();
    double next = -1;
    {
        std::lock_guard lock(gLiveMutex);
        for (View::Private* d = gLiveViews; d; d = d->nextLive) {
            if (!d->owner || !holdsDrawings(*d) || !outOfSight(d->owner)) {
                d->unseenSince = -1;
                continue;
            }
            if (d->unseenSince < 0) d->unseenSince = now;
            const double left = d->unseenSince + kUnseenKept - now;
            if (left <= 1e-9) dropDrawings(*d);
            else if (next < 0 || left < next) next = left;
        }
    }
    if (next > 0) scheduleSweep(next);
#ifdef __GLIBC__
    // Drawings are large blocks in the middle of the heap: once a screen's worth has gone, the
    // pages they leave free go back to the system instead of staying with the program.
    if (gFreedSinceTrim >= kTrimAfter) {
        gFreedSinceTrim = 0;
        malloc_trim(0);
    }
#endif
}
}  // namespace

}  // namespace uiinternal

Window::CacheBytes Window::cacheBytes() {
    CacheBytes out;
    {
        std::lock_guard lock(gLiveMutex);
        for (const View::Private* d = gLiveViews; d; d = d->nextLive) {
            ++out.liveViews;
            // A shared drawing is its image's own pixels, not the compositor's.
            if (!d->content.isNull() && !d->contentShared) out.views += size_t(d->content.sizeInBytes());
            for (const QImage* img : {&d->shadow, &d->silhouette, &d->masked, &d->transition.snapshot})
                if (!img->isNull()) out.views += size_t(img->sizeInBytes());
        }
    }
    out.turned = TurnedCopies::shared().bytes();
    return out;
}

namespace uiinternal {

QImage renderSubtree(View* v, double scale) {
    if (!v) return QImage();
    v->layoutIfNeeded();
    Rect b = v->presentationBounds();
    long long w = (long long)std::ceil(b.width() * scale - 1e-6), h = (long long)std::ceil(b.height() * scale - 1e-6);
    if (w <= 0 || h <= 0 || w * h > kMaxCachePixels) return QImage();
    QImage img(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(scale);
    QPainter p(&img);
    Ctx c{&p, scale, RunLoop::main().now(), false, QRect(), nullptr};
    drawBody(c, v, b, QTransform::fromTranslate(-b.x(), -b.y()), 1.0);
    return img;
}

}  // namespace uiinternal

View::Private::Private() {
    std::lock_guard lock(gLiveMutex);
    nextLive = gLiveViews;
    if (gLiveViews) gLiveViews->prevLive = this;
    gLiveViews = this;
}

View::Private::~Private() {
    gFreedSinceTrim += drawingBytes(*this);
    // What was turned from its drawing goes with it.
    if (!content.isNull()) gFreedSinceTrim += TurnedCopies::shared().forget(content.cacheKey());
    if (!shadow.isNull()) gFreedSinceTrim += TurnedCopies::shared().forget(shadow.cacheKey());
    std::lock_guard lock(gLiveMutex);
    if (prevLive) prevLive->nextLive = nextLive;
    else gLiveViews = nextLive;
    if (nextLive) nextLive->prevLive = prevLive;
}

// ---------------------------------------------------------------- Window

void Window::CompositorDeleter::operator()(Compositor* c) const { delete c; }

bool Window::needsComposite() const { return mCompositeDue || !mLastFrame || anim::anyRunning(); }

void Window::noteNeedsComposite() {
    mCompositeDue = true;
    if (!mRenderNotified && mRenderHandler) {
        mRenderNotified = true;
        mStats.requested++;
        mRenderHandler();
    }
}

void Window::noteDisplayAdded() { noteNeedsComposite(); }

ImagePtr Window::render() {
    layoutIfNeeded();
    mRenderNotified = false;  // a change after this render asks for the next one
    if (!mCompositeDue && mLastFrame && !anim::anyRunning()) {
        mDamage.clear();
        mMove.reset();
        return mLastFrame;
    }
    mCompositeDue = false;
    TurnedCopies::shared().beginFrame();
    double scale = this->scale();
    if (!mCompositor) mCompositor.reset(new Compositor());
    Compositor& comp = *mCompositor;
    QImage& buf = comp.buffer;
    Rect b = bounds();
    int w = std::max(1, int(std::lround(b.width() * scale))), h = std::max(1, int(std::lround(b.height() * scale)));
    QRect screen(0, 0, w, h);
    bool whole = !mLastFrame || buf.width() != w || buf.height() != h || comp.frameScale != scale;

    // The survey: what each view shows now against the last frame.
    comp.damage.clear();
    comp.scroll.reset();
    QTransform rootXf = QTransform::fromTranslate(-b.x(), -b.y()) * QTransform::fromScale(scale, scale);
    double now = RunLoop::main().now();
    Compositor::Survey s{now, scale, screen, !anim::anyRunning() && !whole};
    // The window is the root: it is placed by the screen, not by its own position or transform.
    bool shown = !isHidden() && alpha() >= 1.0 / 512;
    if (shown) {
        Placement pl;
        pl.b = b;
        pl.xf = rootXf;
        pl.alpha = alpha();
        comp.survey(s, this, rootXf, pl.alpha, QRectF(screen), 0, 0, false, &pl);
    } else {
        comp.addDamage(priv().node.tree, screen);
        priv().node = SurveyNode();
    }
    if (whole) comp.scroll.reset();
    comp.finishScroll(screen);
    // What went out of sight lets its drawings go a little later.
    if (comp.wentOutOfSight) scheduleSweep(kUnseenKept);
    comp.wentOutOfSight = false;
    if (whole) {
        comp.damage.assign(1, screen);
    } else if (comp.damage.empty() && !comp.scroll) {
        // Nothing shows differently: the last frame stands, nothing is composed.
        mDamage.clear();
        mMove.reset();
        mStats.still++;
        return mLastFrame;
    } else {
        comp.simplifyDamage();
    }

    mLastFrame.reset();  // lets the buffer be painted without a copy when nobody else holds it
    if (whole && (buf.width() != w || buf.height() != h)) buf = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    if (buf.devicePixelRatio() != scale) buf.setDevicePixelRatio(scale);
    comp.frameScale = scale;
    // A header over the same pixels without the pixel ratio: the damage is in device pixels.
    uchar* bits = buf.bits();  // copies only while an earlier frame is still held
    QImage canvas(bits, w, h, buf.bytesPerLine(), buf.format());
    if (comp.scroll) {
        Compositor::moveScrolled(canvas, *comp.scroll);
        mStats.movedPixels += (unsigned long long)comp.scroll->area.width() * comp.scroll->area.height();
    }
    const bool small = std::all_of(comp.damage.begin(), comp.damage.end(),
                                   [](const QRect& r) { return r.height() < kPoolLines; });
    InkMaps::shared().beginFrame();
    paintOnPoolThread([&] {
        QPainter p(&canvas);
        for (const QRect& r : comp.damage) {
            p.resetTransform();
            p.setOpacity(1);
            p.setClipRect(r);
            Ctx c{&p, scale, now, true, r, &mStats};
            // Under an opaque view that covers the damage nothing is drawn, the black ground neither.
            if (shown) findCover(this, r, false, c.coverFrom);
            if (c.coverFrom) {
                mStats.coveredPixels += (unsigned long long)r.width() * r.height();
            } else {
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(r, Qt::black);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            if (shown) drawBody(c, this, b, rootXf, alpha(), hiddenUnderCover(c, this));
            if (c.coverFrom) {
                // Not drawn after all: the damage is drawn whole.
                TR_LOG("Compositor: %s was to cover the damage but was not drawn", c.coverFrom->className().c_str());
                p.resetTransform();
                p.setOpacity(1);
                p.setClipRect(r);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(r, Qt::black);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                Ctx whole{&p, scale, now, true, r, &mStats};
                drawBody(whole, this, b, rootXf, alpha());
            }
            mStats.pixels += (unsigned long long)r.width() * r.height();
        }
    }, small);
    mStats.composed++;
    mDamage.clear();
    mMove.reset();
    if (comp.scroll) {
        const QRect& a = comp.scroll->area;
        mDamage.push_back(Rect(a.x(), a.y(), a.width(), a.height()));
        mMove = Move{mDamage.back(), Point(comp.scroll->by.x(), comp.scroll->by.y())};
    }
    for (const QRect& r : comp.damage) mDamage.push_back(Rect(r.x(), r.y(), r.width(), r.height()));
    auto impl = std::make_shared<Image::Impl>();
    impl->image = buf;
    impl->scale = scale;
    impl->opaque = true;
    mLastFrame = std::make_shared<Image>(impl);
    return mLastFrame;
}

ImagePtr Window::renderAfresh() {
    layoutIfNeeded();
    std::vector<View*> all{this};
    for (size_t i = 0; i < all.size(); ++i)
        for (const ViewPtr& s : all[i]->subviews()) all.push_back(s.get());
    for (View* v : all) {
        // Nothing drawn before is kept: every drawing, shadow and mask is made anew.
        View::Private& d = v->priv();
        dropDrawings(d);
        d.drawsNothing = false;
        d.node = SurveyNode();
    }
    mLastFrame.reset();
    mCompositeDue = true;
    return render();
}

std::unordered_map<const View*, std::vector<Rect>> Window::seenParts() {
    render();
    std::unordered_map<const View*, std::vector<Rect>> parts;
    const SurveyNode& root = priv().node;
    if (!root.valid || !root.shown) return parts;
    const double scale = this->scale();
    const Rect b = bounds();
    const QRect screen(0, 0, std::max(1, int(std::lround(b.width() * scale))),
                       std::max(1, int(std::lround(b.height() * scale))));
    std::unordered_map<const View*, QRegion> seen;
    QRegion above;
    seenWalk(this, screen, false, above, seen);
    for (const auto& [v, region] : seen) {
        std::vector<Rect>& rects = parts[v];
        for (const QRect& r : region)
            rects.push_back(Rect(b.x() + r.x() / scale, b.y() + r.y() / scale, r.width() / scale, r.height() / scale));
    }
    return parts;
}
