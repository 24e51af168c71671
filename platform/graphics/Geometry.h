/*
 * Value types in points for layout and drawing: Point, Size, EdgeInsets, Rect and AffineTransform.
 * A Rect may have a negative width or height; its min/max accessors normalize, while isEmpty
 * treats any non-positive size as empty. AffineTransform uses the row-vector convention, so
 * a.concat(b) applies a and then b. The translated/scaled/rotated helpers put their new step
 * first, and transforms map points, sizes and rectangle bounding boxes.
 */
#pragma once
// Points, sizes, rectangles and affine transforms, in points (doubles).
#include <algorithm>
#include <cmath>

struct Point {
    double x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

// Widths and heights are not clamped, so a negative value carries through arithmetic such as
// insetBy.
struct Size {
    double width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double t, double l, double b, double r) : top(t), left(l), bottom(b), right(r) {}
    bool operator==(const EdgeInsets& o) const {
        return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
};

struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // Normalizes flipped rectangles: Rect(10, 0, -4, 5) has minX 6 and maxX 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    // Any zero or negative dimension counts as empty, so intersection and united treat a flipped
    // rectangle as empty even though its min/max are well defined.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    // Half-open: a point on the max edge is outside, so adjacent rectangles never both contain it.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    bool contains(const Rect& r) const {
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    // Rectangles that only share an edge do not intersect, because the intersection then has zero
    // width or height.
    bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
    Rect intersection(const Rect& r) const {
        double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        double x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
        // No overlap gives the all-zero Rect rather than a negative size.
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    Rect united(const Rect& r) const {
        // An empty side is ignored, so uniting with a default Rect returns the other rectangle
        // unchanged.
        if (isEmpty()) return r;
        if (r.isEmpty()) return *this;
        double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        double x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    Rect insetBy(double dx, double dy) const {
        // Insets both sides: Rect(0, 0, 10, 10).insetBy(2, 3) is (2, 3, 6, 4). Large insets can
        // leave a negative size.
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect inset(const EdgeInsets& e) const {
        return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                size.height - e.top - e.bottom};
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Rounds outward to whole units: (0.5, 1.2, 2, 2) spans 0.5 to 2.5 and 1.2 to 3.2, which
    // becomes (0, 1, 3, 3).
    Rect integral() const {
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        double x1 = std::ceil(maxX()), y1 = std::ceil(maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct AffineTransform {
    // Defaults to identity, so a default-constructed transform leaves points where they are.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { AffineTransform t; t.tx = x; t.ty = y; return t; }
    static AffineTransform scale(double sx, double sy) { AffineTransform t; t.a = sx; t.d = sy; return t; }
    static AffineTransform rotation(double radians) {
        AffineTransform t;
        double cs = std::cos(radians), sn = std::sin(radians);
        // A positive angle maps (1, 0) to (cos, sin); with y growing downward this turns clockwise
        // on screen.
        t.a = cs; t.b = sn; t.c = -sn; t.d = cs;
        return t;
    }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // this then o (apply this first, then o), as CGAffineTransformConcat(this, o).
    AffineTransform concat(const AffineTransform& o) const {
        AffineTransform r;
        r.a = a * o.a + b * o.c;   r.b = a * o.b + b * o.d;
        r.c = c * o.a + d * o.c;   r.d = c * o.b + d * o.d;
        r.tx = tx * o.a + ty * o.c + o.tx;
        r.ty = tx * o.b + ty * o.d + o.ty;
        return r;
    }
    // The design's CGAffineTransformTranslate/Scale/Rotate: the new step applies first.
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotated(double r) const { return rotation(r).concat(*this); }
    // A singular matrix (determinant 0) has no inverse, and the transform is returned unchanged.
    // scale(2, 4) inverts to a = 0.5 and d = 0.25.
    AffineTransform inverted() const {
        double det = a * d - b * c;
        if (det == 0) return *this;
        AffineTransform r;
        r.a = d / det; r.b = -b / det; r.c = -c / det; r.d = a / det;
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Treats the size as a vector, so the translation is left out.
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // All four corners are mapped because rotation or shear can put any of them at the extreme.
    // The box is axis-aligned and may be larger than the rotated shape.
    Rect apply(const Rect& r) const {  // bounding box of the transformed rectangle
        Point p[4] = {apply(Point(r.minX(), r.minY())), apply(Point(r.maxX(), r.minY())),
                      apply(Point(r.minX(), r.maxY())), apply(Point(r.maxX(), r.maxY()))};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (auto& q : p) { x0 = std::min(x0, q.x); x1 = std::max(x1, q.x); y0 = std::min(y0, q.y); y1 = std::max(y1, q.y); }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    bool operator==(const AffineTransform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
    bool operator!=(const AffineTransform& o) const { return !(*this == o); }
};
