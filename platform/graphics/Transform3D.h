#pragma once
// The 4x4 layer transform. Row-vector convention: p' = p * M, so m41..m43 hold the translation
// and m34 = -1/d gives a perspective with the eye at distance d. For z = 0 layers,
// a = m11, b = m12, c = m21, d = m22, tx = m41, ty = m42 (matches AffineTransform).
#include "platform/graphics/Geometry.h"

struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    static Transform3D identity() { return {}; }
    static Transform3D translation(double tx, double ty, double tz = 0);
    static Transform3D scale(double sx, double sy, double sz = 1);
    // Rotation by `radians` about the axis (x, y, z); (0, 0, 1) turns like AffineTransform::rotation.
    static Transform3D rotation(double radians, double x, double y, double z);
    // Identity with m34 = -1/distance (no perspective for distance <= 0).
    static Transform3D perspective(double distance);
    static Transform3D fromAffine(const AffineTransform& t);

    // this then o (apply this first, then o).
    Transform3D concat(const Transform3D& o) const;
    // The new step applies first, as the affine translated/scaled/rotated do.
    Transform3D translated(double tx, double ty, double tz = 0) const { return translation(tx, ty, tz).concat(*this); }
    Transform3D scaled(double sx, double sy, double sz = 1) const { return scale(sx, sy, sz).concat(*this); }
    Transform3D rotated(double radians, double x, double y, double z) const {
        return rotation(radians, x, y, z).concat(*this);
    }
    // Inverse; returns *this unchanged when the matrix is singular.
    Transform3D inverted() const;
    bool isInvertible() const;

    bool isIdentity() const { return *this == Transform3D(); }
    // True when the matrix only acts in the plane (no z, no perspective).
    bool isAffine() const;
    // The plane part (a, b, c, d, tx, ty); exact when isAffine().
    AffineTransform affine() const { return {m11, m12, m21, m22, m41, m42}; }

    // A point of the z = 0 plane, with the perspective divide.
    Point apply(Point p) const;
    // Bounding box of the transformed rectangle (z = 0 plane, with the perspective divide).
    Rect apply(const Rect& r) const;

    // Scale factor along x: length of the transformed unit x vector (for reading back a scale).
    double scaleX() const;
    // Rotation about z in radians as atan2(m12, m11).
    double rotationZ() const;

    bool operator==(const Transform3D& o) const;
    bool operator!=(const Transform3D& o) const { return !(*this == o); }
};
