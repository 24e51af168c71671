// The compositor: draws each view's own content once into a cache at the screen scale, then
// composes the tree with presentation values (transforms with perspective, alpha, clipping,
// shadows, masks, flips) into the window's frame. It runs only when something changed.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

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
};

void drawView(Ctx& c, View* v, const QTransform& parentXf, double parentAlpha);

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
    fillBackground(c, v, b);
    p->save();
    if (clips) {
        if (radius > 0) p->setClipPath(roundedPath(qtbridge::toQt(b), radius), Qt::IntersectClip);
        else p->setClipRect(qtbridge::toQt(b), Qt::IntersectClip);
    }
    ensureContent(v, c.scale);
    const View::Private& d = v->priv();
    if (!d.content.isNull()) {
        p->setWorldTransform(xf);
        p->setOpacity(alpha);
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Drawn for the model size; an animated size stretches it meanwhile.
        p->drawImage(qtbridge::toQt(b), d.content);
    }
    for (const auto& s : std::vector<ViewPtr>(v->subviews())) drawView(c, s.get(), xf, alpha);
    p->restore();
    if (layer.borderWidth() > 0 && layer.borderColor().a > 0) {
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

void drawShadow(Ctx& c, View* v, const Rect& b, const QTransform& xf, double alpha) {
    const Layer& layer = v->layer();
    View::Private& d = v->priv();
    if (d.shadow.isNull() || d.shadowStamp != d.stamp) {
        QImage sil = renderSubtree(v, c.scale);
        if (sil.isNull()) return;
        Color col = layer.shadowColor();
        d.shadow = makeShadow(sil, col, layer.shadowRadius() * c.scale, d.shadowOffsetPx);
        d.shadowStamp = d.stamp;
    }
    Size off = layer.shadowOffset();
    c.p->setWorldTransform(xf);
    c.p->setOpacity(alpha * layer.shadowOpacity());
    QRectF target(b.x() + off.width + d.shadowOffsetPx.x() / c.scale, b.y() + off.height + d.shadowOffsetPx.y() / c.scale,
                  d.shadow.width() / c.scale, d.shadow.height() / c.scale);
    c.p->drawImage(target, d.shadow);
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

void drawView(Ctx& c, View* v, const QTransform& parentXf, double parentAlpha) {
    if (v->isHidden()) {
        return;
    }
    double alpha = parentAlpha * v->presentationAlpha();
    if (alpha < 1.0 / 512) return;
    Rect b = v->presentationBounds();
    QTransform local = localToSuper(b, v->presentationCenter(), v->layer().anchorPoint(), v->presentationTransform());
    QTransform xf = local * parentXf;

    View::Private& d = v->priv();
    bool showOld = false;
    if (d.transition.active && d.transition.group) {
        double p = 0;
        anim::progress(*d.transition.group, c.now, p);
        Transform3D turn = flipTransform(b, d.transition.type, p, showOld);
        xf = qtbridge::toQt(turn) * xf;
        if (std::fabs(std::cos(p * M_PI)) < 1e-3) return;  // edge on
    }
    const Layer& layer = v->layer();
    if (layer.shadowOpacity() > 0 && layer.shadowColor().a > 0 && !showOld) drawShadow(c, v, b, xf, alpha);

    if (showOld) {
        c.p->setWorldTransform(xf);
        c.p->setOpacity(alpha);
        c.p->drawImage(qtbridge::toQt(d.transition.snapshotBounds), d.transition.snapshot);
        return;
    }
    if (layer.maskImage()) {
        QImage img = maskedSubtree(c, v, b);
        if (img.isNull()) return;
        c.p->setWorldTransform(xf);
        c.p->setOpacity(alpha);
        c.p->drawImage(qtbridge::toQt(b), img);
        return;
    }
    drawBody(c, v, b, xf, alpha);
}

}  // namespace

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

bool Window::needsComposite() const { return mCompositeDue || !mLastFrame || anim::anyRunning(); }

void Window::noteNeedsComposite() {
    mCompositeDue = true;
    if (!mRenderNotified && mRenderHandler) {
        mRenderNotified = true;
        mRenderHandler();
    }
}

void Window::noteDisplayAdded() { noteNeedsComposite(); }

ImagePtr Window::render() {
    layoutIfNeeded();
    if (!mCompositeDue && mLastFrame && !anim::anyRunning()) return mLastFrame;
    mCompositeDue = false;
    mRenderNotified = false;
    double scale = this->scale();
    if (!mCompositor) mCompositor = std::make_unique<Compositor>();
    QImage& buf = mCompositor->buffer;
    Rect b = bounds();
    int w = std::max(1, int(std::lround(b.width() * scale))), h = std::max(1, int(std::lround(b.height() * scale)));
    mLastFrame.reset();  // lets the buffer be painted without a copy when nobody else holds it
    if (buf.width() != w || buf.height() != h) buf = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    buf.setDevicePixelRatio(1);
    buf.fill(Qt::black);
    buf.setDevicePixelRatio(scale);
    {
        QPainter p(&buf);
        Ctx c{&p, scale, RunLoop::main().now()};
        // The window is the root: its own transform and position are the screen's.
        if (!isHidden()) drawBody(c, this, b, QTransform::fromTranslate(-b.x(), -b.y()), alpha());
    }
    auto impl = std::make_shared<Image::Impl>();
    impl->image = buf;
    impl->scale = scale;
    impl->opaque = true;
    mLastFrame = std::make_shared<Image>(impl);
    return mLastFrame;
}
