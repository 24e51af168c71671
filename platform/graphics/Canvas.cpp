#include "platform/graphics/Canvas.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/graphics/QtBridge.h"

struct Path::Impl { QPainterPath path; };
Path::Path() : mImpl(std::make_unique<Impl>()) {}
Path::Path(const Path& o) : mImpl(std::make_unique<Impl>(*o.mImpl)) {}
Path::Path(Path&&) noexcept = default;
Path& Path::operator=(const Path& o) { *mImpl = *o.mImpl; return *this; }
Path& Path::operator=(Path&&) noexcept = default;
Path::~Path() = default;
void Path::moveTo(Point p) { mImpl->path.moveTo(p.x, p.y); }
void Path::lineTo(Point p) { mImpl->path.lineTo(p.x, p.y); }
void Path::addArc(Point, double, double, double, bool) {}
void Path::addCurveTo(Point a, Point b, Point c) { mImpl->path.cubicTo(a.x, a.y, b.x, b.y, c.x, c.y); }
void Path::addQuadCurve(Point a, Point b) { mImpl->path.quadTo(a.x, a.y, b.x, b.y); }
void Path::addRect(const Rect& r) { mImpl->path.addRect(qtbridge::toQt(r)); }
void Path::addEllipse(const Rect& r) { mImpl->path.addEllipse(qtbridge::toQt(r)); }
void Path::addRoundedRect(const Rect& r, double radius) { mImpl->path.addRoundedRect(qtbridge::toQt(r), radius, radius); }
void Path::addLines(const std::vector<Point>&) {}
void Path::addPath(const Path& o) { mImpl->path.addPath(o.mImpl->path); }
void Path::close() { mImpl->path.closeSubpath(); }
bool Path::isEmpty() const { return mImpl->path.isEmpty(); }
Point Path::currentPoint() const { return qtbridge::fromQt(mImpl->path.currentPosition()); }
Rect Path::boundingRect() const { return qtbridge::fromQt(mImpl->path.boundingRect()); }
bool Path::contains(Point p, bool) const { return mImpl->path.contains(qtbridge::toQt(p)); }
Path Path::transformed(const AffineTransform&) const { return *this; }

struct Canvas::Impl { QPainter* p; double scale; Color fill, stroke; double lineWidth = 1, alpha = 1; BlendMode mode = BlendMode::Normal; };
Canvas::Canvas(QPainter* painter, double scale) : mImpl(std::make_unique<Impl>()) { mImpl->p = painter; mImpl->scale = scale; }
Canvas::~Canvas() = default;
double Canvas::scale() const { return mImpl->scale; }
void Canvas::save() {}
void Canvas::restore() {}
void Canvas::translate(double, double) {}
void Canvas::rotate(double) {}
void Canvas::scaleBy(double, double) {}
void Canvas::concat(const AffineTransform&) {}
AffineTransform Canvas::transform() const { return {}; }
void Canvas::clipToRect(const Rect&) {}
void Canvas::clipToPath(const Path&, bool) {}
Rect Canvas::clipBounds() const { return {}; }
void Canvas::setFillColor(const Color& c) { mImpl->fill = c; }
void Canvas::setStrokeColor(const Color& c) { mImpl->stroke = c; }
const Color& Canvas::fillColor() const { return mImpl->fill; }
const Color& Canvas::strokeColor() const { return mImpl->stroke; }
void Canvas::setPatternPhase(Point) {}
void Canvas::setLineWidth(double w) { mImpl->lineWidth = w; }
double Canvas::lineWidth() const { return mImpl->lineWidth; }
void Canvas::setLineCap(LineCap) {}
void Canvas::setLineJoin(LineJoin) {}
void Canvas::setMiterLimit(double) {}
void Canvas::setLineDash(double, const std::vector<double>&) {}
void Canvas::setAntialias(bool) {}
void Canvas::setAlpha(double a) { mImpl->alpha = a; }
double Canvas::alpha() const { return mImpl->alpha; }
void Canvas::setBlendMode(BlendMode m) { mImpl->mode = m; }
BlendMode Canvas::blendMode() const { return mImpl->mode; }
void Canvas::setShadow(Point, double, const Color&) {}
void Canvas::clearShadow() {}
void Canvas::fillRect(const Rect&) {}
void Canvas::fillRect(const Rect&, const Color&) {}
void Canvas::strokeRect(const Rect&) {}
void Canvas::clearRect(const Rect&) {}
void Canvas::fillEllipse(const Rect&) {}
void Canvas::strokeEllipse(const Rect&) {}
void Canvas::fillPath(const Path&, bool) {}
void Canvas::strokePath(const Path&) {}
void Canvas::strokeLine(Point, Point) {}
void Canvas::strokePolyline(const std::vector<Point>&) {}
void Canvas::strokeLineSegments(const std::vector<Point>&) {}
void Canvas::drawLinearGradient(const Gradient&, Point, Point, int) {}
void Canvas::drawRadialGradient(const Gradient&, Point, double, Point, double, int) {}
void Canvas::fillLinearGradient(const Rect&, const Color&, const Color&, bool) {}
void Canvas::drawImage(const Image*, Point) {}
void Canvas::drawImage(const Image*, const Rect&) {}
void Canvas::drawImage(const ImagePtr&, const Rect&, BlendMode, double) {}
void Canvas::drawImagePart(const ImagePtr&, const Rect&, const Rect&) {}
void Canvas::drawTiledImage(const ImagePtr&, const Rect&, Point) {}
void Canvas::drawImageWithCaps(const ImagePtr&, const EdgeInsets&, const Rect&) {}
Size Canvas::drawText(const std::string&, Point, const Font&) { return {}; }
Size Canvas::drawText(const std::string&, Point, const Font&, const Color&) { return {}; }
Size Canvas::drawText(const std::string&, const Rect&, const Font&, LineBreak, TextAlignment) { return {}; }
Size Canvas::drawText(const std::string&, const Rect&, const Font&, const Color&, LineBreak, TextAlignment) { return {}; }
void Canvas::drawGlyphAtBaseline(const std::string&, Point, const Font&) {}
void Canvas::drawTextOnArc(const std::string&, const Font&, Point, double, double, bool) {}

struct ImageContext::Impl { QImage image; std::unique_ptr<QPainter> painter; std::unique_ptr<Canvas> canvas; };
ImageContext::ImageContext(Size points, double scale, bool opaque) : mImpl(std::make_unique<Impl>()), mSize(points), mScale(scale) {
    mImpl->image = QImage(std::max(1, int(points.width * scale)), std::max(1, int(points.height * scale)), QImage::Format_ARGB32_Premultiplied);
    mImpl->image.fill(Qt::transparent);
}
ImageContext::~ImageContext() = default;
Canvas& ImageContext::canvas() {
    if (!mImpl->canvas) { mImpl->painter = std::make_unique<QPainter>(&mImpl->image); mImpl->canvas = std::make_unique<Canvas>(mImpl->painter.get(), mScale); }
    return *mImpl->canvas;
}
ImagePtr ImageContext::image() { return qtbridge::imageFromQt(mImpl->image.copy(), mScale); }
