#pragma once
// Qt-facing conversions for the platform's own code (ui, host). Not for application code.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"

class QFont;
class QPainter;

struct Image::Impl {
    QImage image;  // Format_ARGB32_Premultiplied (or RGB32 when opaque), devicePixelRatio = scale
    double scale = 1;
    bool opaque = false;
};

namespace qtbridge {

inline QPointF toQt(Point p) { return {p.x, p.y}; }
inline QRectF toQt(const Rect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
inline QSizeF toQt(Size s) { return {s.width, s.height}; }
inline Point fromQt(const QPointF& p) { return {p.x(), p.y()}; }
inline Rect fromQt(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline Size fromQt(const QSizeF& s) { return {s.width(), s.height()}; }

QColor toQt(const Color& c);
Color fromQt(const QColor& c);

inline QTransform toQt(const AffineTransform& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }
inline AffineTransform fromQt(const QTransform& t) { return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}; }
// The projective 2-D transform of a z = 0 layer (drops the z row and column).
inline QTransform toQt(const Transform3D& t) {
    return QTransform(t.m11, t.m12, t.m14, t.m21, t.m22, t.m24, t.m41, t.m42, t.m44);
}

// The pixel image of an Image (draw-ready, premultiplied; no copy).
inline const QImage& qImage(const Image& img) { return img.impl().image; }
// An Image over a QImage (converted once to a draw-ready format) at `scale`.
ImagePtr imageFromQt(QImage image, double scale);

// Moves the 32-bit pixels of `to` in place from `by` pixels back (rows taken in the order that
// keeps the source); the caller keeps both rectangles inside the image.
void movePixels(QImage& img, const QRect& to, QPoint by);

const QFont& qFont(const Font& f);

}  // namespace qtbridge
