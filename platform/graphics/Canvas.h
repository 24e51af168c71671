#pragma once
// Drawing in points on a device with a pixel scale (a QPainter underneath). The origin is the
// top-left corner and y grows downwards, in windows and in image contexts alike.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class QPainter;

// A path in points. Copyable.
class Path {
public:
    struct Impl;
    Path();
    Path(const Path&);
    Path(Path&&) noexcept;
    Path& operator=(const Path&);
    Path& operator=(Path&&) noexcept;
    ~Path();

    static Path rect(const Rect& r) { Path p; p.addRect(r); return p; }
    static Path ellipse(const Rect& r) { Path p; p.addEllipse(r); return p; }
    static Path roundedRect(const Rect& r, double radius) { Path p; p.addRoundedRect(r, radius); return p; }

    void moveTo(Point p);
    void lineTo(Point p);
    // Arc of a circle. Angles in radians from the +x axis, increasing towards +y (clockwise on
    // screen). clockwise = true sweeps from start to end clockwise on screen (increasing angle).
    // A line joins the current point to the arc's start, when there is a current point.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addCurveTo(Point control1, Point control2, Point end);
    void addQuadCurve(Point control, Point end);
    void addRect(const Rect& r);
    void addEllipse(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void addLines(const std::vector<Point>& points);  // a polyline: moveTo the first, lineTo the rest
    void addPath(const Path& other);
    void close();

    bool isEmpty() const;
    Point currentPoint() const;
    Rect boundingRect() const;
    bool contains(Point p, bool evenOdd = false) const;
    Path transformed(const AffineTransform& t) const;

    const Impl& impl() const { return *mImpl; }
    Impl& impl() { return *mImpl; }

private:
    std::unique_ptr<Impl> mImpl;
};

enum class BlendMode {
    Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, SoftLight, HardLight,
    Difference, Exclusion, Clear, Copy, SourceIn, SourceOut, SourceAtop, DestinationOver, DestinationIn,
    DestinationOut, DestinationAtop, Xor, PlusLighter
};
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct GradientStop {
    double location = 0;  // 0..1
    Color color;
};
struct Gradient {
    std::vector<GradientStop> stops;
    Gradient() = default;
    Gradient(std::vector<GradientStop> s) : stops(std::move(s)) {}
    Gradient(const Color& from, const Color& to) : stops{{0.0, from}, {1.0, to}} {}
};
// Whether a gradient also paints before its start and after its end (extending the end colours).
enum GradientOptions : int { GradientNoExtend = 0, GradientDrawsBeforeStart = 1, GradientDrawsAfterEnd = 2,
                             GradientExtendBoth = 3 };

class Canvas {
public:
    struct Impl;

    // Draws through `painter`, whose device has `scale` pixels a point. The painter's current
    // transform is the canvas origin. The painter must outlive the canvas.
    Canvas(QPainter* painter, double scale);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    double scale() const;

    // State: transform, clip, colours, line settings, alpha, blend mode, shadow, antialiasing.
    void save();
    void restore();

    void translate(double dx, double dy);
    void rotate(double radians);  // clockwise on screen for positive angles
    void scaleBy(double sx, double sy);
    void concat(const AffineTransform& t);
    // The current transform from user space to the canvas origin's space (points).
    AffineTransform transform() const;

    void clipToRect(const Rect& r);
    void clipToPath(const Path& p, bool evenOdd = false);
    // The clip's bounding box in user space (the canvas bounds when not clipped, if known).
    Rect clipBounds() const;

    void setFillColor(const Color& c);  // a pattern colour tiles its image
    void setStrokeColor(const Color& c);
    const Color& fillColor() const;
    const Color& strokeColor() const;
    // Where pattern tiles start, in user space (default 0, 0).
    void setPatternPhase(Point phase);
    void setLineWidth(double w);
    double lineWidth() const;
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    // Dash lengths in points; an empty list draws solid lines.
    void setLineDash(double phase, const std::vector<double>& lengths);
    void setAntialias(bool on);
    void setAlpha(double alpha);  // global alpha for everything drawn after
    double alpha() const;
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;
    // A shadow under everything drawn after; blur is the blur radius in points. A clear colour
    // or clearShadow() turns it off.
    void setShadow(Point offset, double blur, const Color& color);
    void clearShadow();

    // Shapes.
    void fillRect(const Rect& r);
    void fillRect(const Rect& r, const Color& c);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);  // makes the area transparent (black in an opaque context)
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void fillPath(const Path& p, bool evenOdd = false);
    void strokePath(const Path& p);
    void strokeLine(Point a, Point b);
    void strokePolyline(const std::vector<Point>& points);
    // Pairs of points, each pair a separate segment.
    void strokeLineSegments(const std::vector<Point>& points);

    // Gradients fill the current clip.
    void drawLinearGradient(const Gradient& g, Point start, Point end, int options = GradientNoExtend);
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, int options = GradientNoExtend);
    // A two-colour gradient over the rectangle (horizontal: left to right; else top to bottom), clipped to it.
    void fillLinearGradient(const Rect& r, const Color& from, const Color& to, bool horizontal);

    // Images (nullptr draws nothing). A stretchable image drawn in a rect keeps its caps.
    void drawImage(const Image* img, Point topLeft);
    void drawImage(const Image* img, const Rect& r);
    void drawImage(const ImagePtr& img, Point topLeft) { drawImage(img.get(), topLeft); }
    void drawImage(const ImagePtr& img, const Rect& r) { drawImage(img.get(), r); }
    void drawImage(const ImagePtr& img, const Rect& r, BlendMode mode, double alpha);
    // The part `source` (in the image's points) of the image drawn into `dest`.
    void drawImagePart(const ImagePtr& img, const Rect& source, const Rect& dest);
    // Tiles of the image (unscaled) over `area`, tiles starting at `phase` (user space).
    void drawTiledImage(const ImagePtr& img, const Rect& area, Point phase);
    void drawTiledImage(const ImagePtr& img, const Rect& area) { drawTiledImage(img, area, area.origin); }
    // The image stretched to `r` with caps (points): corners unscaled, edges and centre stretched.
    void drawImageWithCaps(const ImagePtr& img, const EdgeInsets& caps, const Rect& r);
    // A nine-patch picture with its 1-pixel frame of marks (see Image::ninePatchCaps) laid out over
    // `r`: caps and the rect's size cut to whole points, corners unscaled, edges and centre
    // repeated (never stretched) from their top-left corners.
    void drawNinePatch(const ImagePtr& framed, const Rect& r);
    // The same for a picture without its frame and the caps given.
    void drawNinePatch(const ImagePtr& picture, const EdgeInsets& caps, const Rect& r);

    // Text in the fill colour (or the colour given). Returns the drawn size.
    Size drawText(const std::string& text, Point topLeft, const Font& font);
    Size drawText(const std::string& text, Point topLeft, const Font& font, const Color& color);
    // In a rect: lines broken per the mode (word/char wrap, or one line clipped/truncated),
    // aligned horizontally, from the rect's top; lines below the rect are not drawn.
    Size drawText(const std::string& text, const Rect& r, const Font& font,
                  LineBreak mode = LineBreak::WordWrap, TextAlignment align = TextAlignment::Left);
    Size drawText(const std::string& text, const Rect& r, const Font& font, const Color& color,
                  LineBreak mode, TextAlignment align);
    // One glyph with its baseline origin at (0, 0) of the current transform (for glyph-by-glyph text).
    void drawGlyphAtBaseline(const std::string& glyph, Point baseline, const Font& font);
    // Text along a circle around `center`: glyph baselines on `radius`, starting at
    // `startAngle` (radians, 0 = +x, increasing clockwise), each glyph upright to the circle.
    // Each glyph's baseline starts on the circle and runs along the tangent; the next glyph starts
    // 2 atan(advance / 2 radius) further on. Clockwise text stands with its tops away from the
    // centre, anticlockwise text with its tops towards it.
    void drawTextOnArc(const std::string& text, const Font& font, Point center, double radius,
                       double startAngle, bool clockwise = true);
    // The same between two angles: Left starts at `beginAngle`, Right ends at `endAngle`, Center
    // centres the text between them.
    void drawTextOnArc(const std::string& text, const Font& font, Point center, double radius,
                       double beginAngle, double endAngle, bool clockwise, TextAlignment align);
    // The angle (radians) the text covers on a circle of `radius`, as drawTextOnArc steps it.
    static double textArcSpan(const std::string& text, const Font& font, double radius);

    Impl& impl() { return *mImpl; }

private:
    std::unique_ptr<Impl> mImpl;
};

// An offscreen bitmap to draw into: `points` at `scale` pixels a point. It starts transparent,
// or black when opaque (then the result has no alpha).
class ImageContext {
public:
    ImageContext(Size points, double scale, bool opaque = false);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    Canvas& canvas();
    // The picture so far (drawing can go on afterwards).
    ImagePtr image();
    // The picture, ending the drawing: it shares the context's pixels, so no copy is made (one
    // is made only if drawing goes on afterwards).
    ImagePtr finishedImage();
    Size size() const { return mSize; }
    double scale() const { return mScale; }

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
    Size mSize;
    double mScale;
};
