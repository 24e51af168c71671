// The compositor: draws each view's own content once into a cache at the screen scale, then
// composes the tree with presentation values (transforms with perspective, alpha, clipping,
// shadows, masks, flips) into the window's frame. It runs only when something changed, and
// then only over the damage: a survey of the tree compares what each view shows with the last
// frame, and the pixels of the views that changed (where they were and where they are) are
// the only ones composed again.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/QtBridge.h"
#include "platform/ui/ViewPrivate.h"
#include "platform/ui/Window.h"

using namespace uiinternal;

namespace {

constexpr long long kMaxCachePixels = 6000LL * 6000LL;

QPainterPath roundedPath(const QRectF& r, double radius) {
    QPainterPath path;
    double rr = std::min(radius, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, rr, rr);
    return path;
}

bool allTransparent(const QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 0) return false;
    }
    return true;
}

// Redraws the view's own content when it was invalidated or its size changed.
void ensureContent(View* v, double scale) {
    View::Private& d = v->priv();
    if (!v->hasCustomDrawing()) {
        v->clearNeedsDisplay();
        return;
    }
    Rect b = v->bounds();
    if (d.contentValid && d.contentSize == b.size && d.contentOrigin == b.origin &&
        (d.content.isNull() || d.content.devicePixelRatio() == scale))
        return;
    d.contentValid = true;
    d.contentSize = b.size;
    d.contentOrigin = b.origin;
    v->clearNeedsDisplay();
    long long w = (long long)std::ceil(b.width() * scale - 1e-6), h = (long long)std::ceil(b.height() * scale - 1e-6);
    if (w <= 0 || h <= 0) {
        d.content = QImage();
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
    // Culling to one damaged rectangle (the window's frame only).
    bool cull = false;
    unsigned long long frame = 0;
    QRect rect;
};

void drawView(Ctx& c, View* v, const QTransform& parentXf, double parentAlpha);

// Whether the view's own drawing, or its whole subtree, can touch the rectangle being composed.
bool ownVisible(const Ctx& c, const View* v) {
    const View::Private& d = v->priv();
    return !c.cull || d.frameNo != c.frame || d.frameBox.intersects(c.rect);
}
bool treeVisible(const Ctx& c, const View* v) {
    const View::Private& d = v->priv();
    return !c.cull || d.frameNo != c.frame || d.frameTreeBox.intersects(c.rect);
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

// The view's own look and its subviews, in its bounds coordinates mapped by xf.
void drawBody(Ctx& c, View* v, const Rect& b, const QTransform& xf, double alpha) {
    QPainter* p = c.p;
    p->setWorldTransform(xf);
    p->setOpacity(alpha);
    const Layer& layer = v->layer();
    bool clips = v->clipsToBounds();
    double radius = layer.cornerRadius();
    bool own = ownVisible(c, v);
    if (own) fillBackground(c, v, b);
    p->save();
    if (clips) {
        if (radius > 0) p->setClipPath(roundedPath(qtbridge::toQt(b), radius), Qt::IntersectClip);
        else p->setClipRect(qtbridge::toQt(b), Qt::IntersectClip);
    }
    ensureContent(v, c.scale);
    const View::Private& d = v->priv();
    if (own && !d.content.isNull()) {
        p->setWorldTransform(xf);
        p->setOpacity(alpha);
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Drawn for the model size; an animated size stretches it meanwhile.
        p->drawImage(qtbridge::toQt(b), d.content);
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

// Builds the blurred shadow again when the view or a descendant changed since.
void ensureShadow(View* v, double scale) {
    View::Private& d = v->priv();
    if (!d.shadow.isNull() && d.shadowStamp == d.stamp) return;
    QImage sil = renderSubtree(v, scale);
    if (sil.isNull()) {
        d.shadow = QImage();
        d.shadowStamp = d.stamp;
        return;
    }
    d.shadow = makeShadow(sil, v->layer().shadowColor(), v->layer().shadowRadius() * scale, d.shadowOffsetPx);
    d.shadowStamp = d.stamp;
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
    c.p->drawImage(shadowRect(v, b, c.scale), d.shadow);
}

QImage maskedSubtree(Ctx& c, View* v, const Rect& b) {
    QImage img = renderSubtree(v, c.scale);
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
    return img;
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

// Where and how a view shows now: its bounds, the map of its bounds to the frame, its alpha.
struct Placement {
    Rect b;
    QTransform xf;
    double alpha = 1;
    bool showOld = false;  // a flip shows the old look's snapshot
};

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
    if (hasShadow(v) && !pl.showOld) drawShadow(c, v, b, pl.xf, pl.alpha);

    if (pl.showOld) {
        c.p->setWorldTransform(pl.xf);
        c.p->setOpacity(pl.alpha);
        c.p->drawImage(qtbridge::toQt(d.transition.snapshotBounds), d.transition.snapshot);
        return;
    }
    if (v->layer().maskImage()) {
        QImage img = maskedSubtree(c, v, b);
        if (img.isNull()) return;
        c.p->setWorldTransform(pl.xf);
        c.p->setOpacity(pl.alpha);
        c.p->drawImage(qtbridge::toQt(b), img);
        return;
    }
    drawBody(c, v, b, pl.xf, pl.alpha);
}

// ---------------------------------------------------------------- damage

// What a view showed in a frame, to tell whether its pixels changed.
struct Look {
    unsigned long long frame = 0;  // the survey that saw it last
    QRect box;                     // frame pixels of its own drawing
    QTransform xf;                 // bounds to frame pixels
    QRectF clip;                   // its ancestors' clip, frame pixels
    double clipRadius = 0;
    double alpha = 0;
    Rect b;
    Color background;
    double cornerRadius = 0, borderWidth = 0;
    Color borderColor;
    unsigned long draws = 0;
    const void* content = nullptr;
    qint64 shadowKey = 0;
    double shadowOpacity = 0;
    const void* mask = nullptr;
    Rect maskFrame;
    unsigned long long subtreeStamp = 0;  // masked views draw their subtree as one image
    bool showOld = false;
    unsigned long long order = 0;  // its and its ancestors' places in the drawing order

    bool sameAs(const Look& o) const {
        auto near = [](double a, double b, double eps) { return std::fabs(a - b) <= eps; };
        // A thousandth of a pixel cannot show; matrix factors to a millionth.
        if (!near(xf.m11(), o.xf.m11(), 1e-6) || !near(xf.m12(), o.xf.m12(), 1e-6) ||
            !near(xf.m13(), o.xf.m13(), 1e-9) || !near(xf.m21(), o.xf.m21(), 1e-6) ||
            !near(xf.m22(), o.xf.m22(), 1e-6) || !near(xf.m23(), o.xf.m23(), 1e-9) ||
            !near(xf.m31(), o.xf.m31(), 1e-3) || !near(xf.m32(), o.xf.m32(), 1e-3) ||
            !near(xf.m33(), o.xf.m33(), 1e-9))
            return false;
        return box == o.box && clip == o.clip && clipRadius == o.clipRadius && near(alpha, o.alpha, 1e-4) &&
               b == o.b && background == o.background && cornerRadius == o.cornerRadius &&
               borderWidth == o.borderWidth && borderColor == o.borderColor && draws == o.draws &&
               content == o.content && shadowKey == o.shadowKey && shadowOpacity == o.shadowOpacity &&
               mask == o.mask && maskFrame == o.maskFrame && subtreeStamp == o.subtreeStamp &&
               showOld == o.showOld && order == o.order;
    }
};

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

}  // namespace

// The compositor of one window: the frame buffer and what each view showed in it.
struct Window::Compositor {
    QImage buffer;  // the frame, reused while nobody else holds the last one
    double frameScale = 0;
    unsigned long long frame = 0;
    std::unordered_map<unsigned long long, Look> looks;  // by view id
    std::vector<QRect> damage;

    struct Survey {
        double now, scale;
        QRect screen;
        unsigned long long frame;
        Compositor* self;
    };

    void addDamage(const QRect& r, const QRect& screen) {
        QRect d = r.intersected(screen);
        if (!d.isEmpty()) damage.push_back(d);
    }

    // Compares the view and its subtree with the last frame; returns the subtree's box.
    QRect survey(Survey& s, View* v, const Placement& pl, const QRectF& clip, double clipRadius,
                 unsigned long long order) {
        View::Private& d = v->priv();
        const Layer& layer = v->layer();
        order = order * 1000003ULL + d.order;
        Look look;
        look.frame = s.frame;
        look.xf = pl.xf;
        look.clip = clip;
        look.clipRadius = clipRadius;
        look.alpha = pl.alpha;
        look.b = pl.b;
        look.showOld = pl.showOld;
        look.order = order;
        QRectF bounds = qtbridge::toQt(pl.b);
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
            if (layer.maskImage()) {
                look.mask = layer.maskImage().get();
                look.maskFrame = layer.maskFrame();
                look.subtreeStamp = d.stamp;
                draws = true;
            } else {
                ensureContent(v, s.scale);
                look.draws = d.drawCount;
                look.content = d.content.isNull() ? nullptr : &d.content;
                draws = !look.background.isClear() || look.content || border;
            }
            if (draws) box = coverage(pl.xf, bounds);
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
        d.frameNo = s.frame;
        d.frameBox = box;

        if (!box.isEmpty()) {
            auto it = looks.find(d.id);
            if (it == looks.end()) {
                addDamage(box, s.screen);
                looks.emplace(d.id, look);
            } else {
                if (!it->second.sameAs(look)) {
                    addDamage(it->second.box, s.screen);
                    addDamage(box, s.screen);
                }
                it->second = look;
            }
        }

        QRect tree = box;
        // A flip's old look and a masked view stand for their whole subtree.
        if (!pl.showOld && !layer.maskImage()) {
            QRectF childClip = clip;
            double childRadius = clipRadius;
            if (v->clipsToBounds()) {
                childClip = clip.intersected(pl.xf.mapRect(bounds));
                childRadius += layer.cornerRadius() + 1;
            }
            for (const auto& sub : v->subviews()) {
                Placement cp;
                if (!place(s.now, sub.get(), pl.xf, pl.alpha, cp)) continue;
                tree = tree.united(survey(s, sub.get(), cp, childClip, childRadius, order));
            }
        }
        d.frameTreeBox = tree;
        return tree;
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
    Ctx c{&p, scale, RunLoop::main().now()};
    drawBody(c, v, b, QTransform::fromTranslate(-b.x(), -b.y()), 1.0);
    return img;
}

}  // namespace uiinternal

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
    if (!mCompositeDue && mLastFrame && !anim::anyRunning()) {
        mDamage.clear();
        return mLastFrame;
    }
    mCompositeDue = false;
    mRenderNotified = false;
    double scale = this->scale();
    if (!mCompositor) mCompositor.reset(new Compositor());
    Compositor& comp = *mCompositor;
    QImage& buf = comp.buffer;
    Rect b = bounds();
    int w = std::max(1, int(std::lround(b.width() * scale))), h = std::max(1, int(std::lround(b.height() * scale)));
    QRect screen(0, 0, w, h);
    bool whole = !mLastFrame || buf.width() != w || buf.height() != h || comp.frameScale != scale;

    // The survey: what each view shows now against the last frame.
    comp.frame++;
    comp.damage.clear();
    QTransform rootXf = QTransform::fromTranslate(-b.x(), -b.y()) * QTransform::fromScale(scale, scale);
    double now = RunLoop::main().now();
    Compositor::Survey s{now, scale, screen, comp.frame, &comp};
    if (!isHidden() && alpha() >= 1.0 / 512) {
        Placement pl;
        pl.b = b;
        pl.xf = rootXf;
        pl.alpha = alpha();
        comp.survey(s, this, pl, QRectF(screen), 0, 0);
    }
    // Views that showed last time and not now: what they covered is damaged.
    for (auto it = comp.looks.begin(); it != comp.looks.end();) {
        if (it->second.frame != comp.frame) {
            comp.addDamage(it->second.box, screen);
            it = comp.looks.erase(it);
        } else {
            ++it;
        }
    }
    if (whole) {
        comp.damage.assign(1, screen);
    } else if (comp.damage.empty()) {
        // Nothing shows differently: the last frame stands, nothing is composed.
        mDamage.clear();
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
    {
        QPainter p(&canvas);
        for (const QRect& r : comp.damage) {
            p.resetTransform();
            p.setOpacity(1);
            p.setClipRect(r);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(r, Qt::black);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            Ctx c{&p, scale, now, true, comp.frame, r};
            // The window is the root: its own transform and position are the screen's.
            if (!isHidden()) drawBody(c, this, b, rootXf, alpha());
            mStats.pixels += (unsigned long long)r.width() * r.height();
        }
    }
    mStats.composed++;
    mDamage.clear();
    for (const QRect& r : comp.damage) mDamage.push_back(Rect(r.x(), r.y(), r.width(), r.height()));
    auto impl = std::make_shared<Image::Impl>();
    impl->image = buf;
    impl->scale = scale;
    impl->opaque = true;
    mLastFrame = std::make_shared<Image>(impl);
    return mLastFrame;
}
