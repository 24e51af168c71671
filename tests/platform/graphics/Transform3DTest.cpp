/*
 * Checks Transform3D against hand-worked numbers and other transform types: a z rotation must
 * agree with AffineTransform, and a chain of rotations, translation and perspective must invert to
 * the identity. It checks that perspective shrinks the side turned away, and pins down concat's
 * order, the exact affine round trip, the Qt conversion and the bounding box of a rotated rect.
 */
#include <gtest/gtest.h>

#include <QTransform>
#include <cmath>

#include "platform/graphics/QtBridge.h"
#include "platform/graphics/Transform3D.h"

namespace {

// Reads each matrix as 16 consecutive doubles from m11 onward, so the index in a failure message
// counts elements in that order.
void expectNear(const Transform3D& a, const Transform3D& b, double eps = 1e-9) {
    const double* x = &a.m11;
    const double* y = &b.m11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(x[i], y[i], eps) << "element " << i;
}

TEST(Transform3D, ZRotationMatchesAffineRotation) {
    Transform3D t = Transform3D::rotation(0.7, 0, 0, 1);
    AffineTransform a = AffineTransform::rotation(0.7);
    EXPECT_TRUE(t.isAffine());
    Point p = t.apply(Point(3, -2)), q = a.apply(Point(3, -2));
    EXPECT_NEAR(p.x, q.x, 1e-12);
    EXPECT_NEAR(p.y, q.y, 1e-12);
    // A quarter turn takes +x to +y: clockwise on a y-down screen.
    Point r = Transform3D::rotation(M_PI / 2, 0, 0, 1).apply(Point(1, 0));
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
}

TEST(Transform3D, RotationsThenInverseGiveIdentity) {
    Transform3D t = Transform3D::rotation(0.3, 1, 0, 0)
                        .concat(Transform3D::rotation(-1.1, 0, 1, 0))
                        .concat(Transform3D::translation(5, -7, 2))
                        .concat(Transform3D::perspective(500));
    ASSERT_TRUE(t.isInvertible());
    // Both orders must give the identity, so the inverse is checked as a left and a right inverse.
    expectNear(t.concat(t.inverted()), Transform3D::identity(), 1e-9);
    expectNear(t.inverted().concat(t), Transform3D::identity(), 1e-9);
}

TEST(Transform3D, SingularInverseLeavesMatrixUnchanged) {
    Transform3D flat = Transform3D::scale(1, 0, 1);
    EXPECT_FALSE(flat.isInvertible());
    // With a zero y scale there is no inverse, and inverted() hands back the matrix as it was.
    EXPECT_EQ(flat.inverted(), flat);
}

TEST(Transform3D, PerspectiveShrinksTheFarSideOfAFlip) {
    // A card turned about y by 45 degrees, seen from 500 points: the edge turned away (+x goes to -z
    // with this rotation sign) comes out nearer the axis than the edge turned towards the eye.
    Transform3D t = Transform3D::rotation(M_PI / 4, 0, 1, 0).concat(Transform3D::perspective(500));
    EXPECT_FALSE(t.isAffine());
    double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
    // x=100: z' = x*m13 = -100*s; w = 1 + 100*s/500.
    Point right = t.apply(Point(100, 0));
    // Worked: s = c ≈ 0.7071, so w ≈ 1.1414 and right.x ≈ 70.71 / 1.1414 ≈ 61.95, while on the
    // left w ≈ 0.8586 and left.x ≈ -82.36.
    EXPECT_NEAR(right.x, 100 * c / (1 + 100 * s / 500), 1e-9);
    Point left = t.apply(Point(-100, 0));
    EXPECT_NEAR(left.x, -100 * c / (1 - 100 * s / 500), 1e-9);
    EXPECT_LT(std::fabs(right.x), std::fabs(left.x));
    // Heights scale with the same divide.
    Point topRight = t.apply(Point(100, 50));
    EXPECT_NEAR(topRight.y, 50 / (1 + 100 * s / 500), 1e-9);
}

TEST(Transform3D, ConcatAppliesLeftOperandFirst) {
    Transform3D t = Transform3D::scale(2, 2).concat(Transform3D::translation(10, 0));
    Point p = t.apply(Point(1, 1));
    // (1, 1) is scaled to (2, 2), then moved by 10 in x, giving (12, 2).
    EXPECT_DOUBLE_EQ(p.x, 12);
    EXPECT_DOUBLE_EQ(p.y, 2);
    // translated(): the new step applies first.
    Point q = Transform3D::scale(2, 2).translated(10, 0).apply(Point(1, 1));
    // Here the translation comes first: (1, 1) goes to (11, 1), then is scaled to (22, 2).
    EXPECT_DOUBLE_EQ(q.x, 22);
}

TEST(Transform3D, AffineRoundTrip) {
    AffineTransform a = AffineTransform::rotation(0.4).concat(AffineTransform::translation(3, 4)).scaled(2, 0.5);
    Transform3D t = Transform3D::fromAffine(a);
    EXPECT_TRUE(t.isAffine());
    // Exact equality: the round trip through the 4x4 form must not change any affine element.
    EXPECT_EQ(t.affine(), a);
}

TEST(Transform3D, QtConversionMapsPointsTheSameWay) {
    Transform3D t = Transform3D::rotation(0.5, 0, 1, 0)
                        .concat(Transform3D::perspective(300))
                        .concat(Transform3D::translation(40, 60));
    QTransform q = qtbridge::toQt(t);
    for (Point p : {Point(0, 0), Point(25, -10), Point(-30, 45)}) {
        QPointF m = q.map(QPointF(p.x, p.y));
        Point e = t.apply(p);
        EXPECT_NEAR(m.x(), e.x, 1e-9);
        EXPECT_NEAR(m.y(), e.y, 1e-9);
    }
    // The perspective term makes the Qt matrix projective, not merely affine.
    EXPECT_EQ(q.type(), QTransform::TxProject);
}

TEST(Transform3D, BoundingBoxOfTransformedRect) {
    Rect r = Transform3D::rotation(M_PI / 2, 0, 0, 1).apply(Rect(0, 0, 20, 10));
    // A quarter turn sends (x, y) to (-y, x), so the 20 x 10 rect's corners land on x in [-10, 0]
    // and y in [0, 20]; the result is their bounds.
    EXPECT_NEAR(r.x(), -10, 1e-9);
    EXPECT_NEAR(r.y(), 0, 1e-9);
    EXPECT_NEAR(r.width(), 10, 1e-9);
    EXPECT_NEAR(r.height(), 20, 1e-9);
}

}  // namespace
