/*
 * Builds and combines the 4x4 layer matrices held in Transform3D's sixteen fields. The factory
 * functions start from the identity and set only the entries of one step. concat and the inversion
 * copy the fields into plain 4x4 arrays, work there and copy the result back, so every operation
 * treats the fields as one run of doubles from m11 in row order. Points of the z = 0 plane are
 * mapped as row vectors with a divide by w, and rectangles are mapped through their four corners.
 */
#include "platform/graphics/Transform3D.h"

#include <cmath>

namespace {
using M = double[4][4];

// Index i goes to row i / 4, column i % 4, so m23 (i = 6) lands in m[1][2].
void toArray(const Transform3D& t, double m[4][4]) {
    const double* src = &t.m11;
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = src[i];
}
Transform3D fromArray(const double m[4][4]) {
    Transform3D t;
    double* dst = &t.m11;
    for (int i = 0; i < 16; ++i) dst[i] = m[i / 4][i % 4];
    return t;
}
}  // namespace

Transform3D Transform3D::translation(double tx, double ty, double tz) {
    Transform3D t;
    t.m41 = tx; t.m42 = ty; t.m43 = tz;
    return t;
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
    Transform3D t;
    t.m11 = sx; t.m22 = sy; t.m33 = sz;
    return t;
}

// The axis is normalised first, and a zero axis gives the identity. Example: π/2 about (0, 0, 1)
// gives c = 0 and s = 1, so m12 = 1 and m21 = -1, and apply maps (1, 0) to (0, 1).
Transform3D Transform3D::rotation(double radians, double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0) return {};
    x /= len; y /= len; z /= len;
    double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    Transform3D t;
    t.m11 = c + x * x * k;     t.m12 = x * y * k + z * s; t.m13 = x * z * k - y * s;
    t.m21 = x * y * k - z * s; t.m22 = c + y * y * k;     t.m23 = y * z * k + x * s;
    t.m31 = x * z * k + y * s; t.m32 = y * z * k - x * s; t.m33 = c + z * z * k;
    return t;
}

Transform3D Transform3D::perspective(double distance) {
    Transform3D t;
    if (distance > 0) t.m34 = -1.0 / distance;
    return t;
}

Transform3D Transform3D::fromAffine(const AffineTransform& a) {
    Transform3D t;
    t.m11 = a.a; t.m12 = a.b; t.m21 = a.c; t.m22 = a.d; t.m41 = a.tx; t.m42 = a.ty;
    return t;
}

// The row-times-column product this · o; with row vectors p · this · o, this acts first. Example:
// translation(5, 0).concat(scale(2, 2)) sends (1, 0) to (6, 0), then to (12, 0).
Transform3D Transform3D::concat(const Transform3D& o) const {
    double a[4][4], b[4][4], r[4][4];
    toArray(*this, a);
    toArray(o, b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    return fromArray(r);
}

namespace {
// Gauss-Jordan with partial pivoting; false when singular.
bool invert(const double in[4][4], double out[4][4]) {
    // The identity is appended as columns 4..7; once the left half is reduced to the identity, the
    // right half holds the inverse.
    double m[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) m[i][j] = j < 4 ? in[i][j] : (j - 4 == i ? 1 : 0);
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        // A pivot below 1e-12 in magnitude counts as zero, so a nearly singular matrix is reported
        // as not invertible.
        if (std::fabs(m[pivot][col]) < 1e-12) return false;
        if (pivot != col)
            for (int j = 0; j < 8; ++j) std::swap(m[pivot][j], m[col][j]);
        double d = m[col][col];
        for (int j = 0; j < 8; ++j) m[col][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col || m[r][col] == 0) continue;
            double f = m[r][col];
            for (int j = 0; j < 8; ++j) m[r][j] -= f * m[col][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = m[i][j + 4];
    return true;
}
}  // namespace

Transform3D Transform3D::inverted() const {
    double a[4][4], r[4][4];
    toArray(*this, a);
    if (!invert(a, r)) return *this;
    return fromArray(r);
}

bool Transform3D::isInvertible() const {
    double a[4][4], r[4][4];
    toArray(*this, a);
    return invert(a, r);
}

bool Transform3D::isAffine() const {
    return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 &&
           m34 == 0 && m43 == 0 && m44 == 1;
}

Point Transform3D::apply(Point p) const {
    double x = p.x * m11 + p.y * m21 + m41;
    double y = p.x * m12 + p.y * m22 + m42;
    // With z = 0 only the x and y rows enter w, so m34 alone changes nothing here; it acts once a
    // rotation has moved z into the fourth column.
    double w = p.x * m14 + p.y * m24 + m44;
    // w = 0 is replaced by a tiny value, so the divide gives very large coordinates instead of
    // infinities.
    if (w == 0) w = 1e-9;
    return {x / w, y / w};
}

Rect Transform3D::apply(const Rect& r) const {
    Point p[4] = {apply(Point(r.minX(), r.minY())), apply(Point(r.maxX(), r.minY())),
                  apply(Point(r.minX(), r.maxY())), apply(Point(r.maxX(), r.maxY()))};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

double Transform3D::scaleX() const { return std::sqrt(m11 * m11 + m12 * m12 + m13 * m13); }

double Transform3D::rotationZ() const { return std::atan2(m12, m11); }

// All sixteen doubles are compared exactly, so a matrix that differs only by rounding counts as
// different; isIdentity inherits this.
bool Transform3D::operator==(const Transform3D& o) const {
    const double* a = &m11;
    const double* b = &o.m11;
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i]) return false;
    return true;
}
