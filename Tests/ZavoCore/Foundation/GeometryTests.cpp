/*
 * Pins the edge rules of Rect and the order in which Transform composes. Rectangles are checked
 * with exact values, including negative sizes, touching edges and the null rectangle that stands
 * for "no area". Transforms are checked by sending points and a rectangle through them, with a
 * tolerance where an inverse or a rotation may round.
 */
#include "Foundation/Geometry.h"

#include <gtest/gtest.h>

using namespace zavo;

TEST(Geometry, RectangleEdgeRules) {
    // Negative sizes are standardised.
    EXPECT_EQ(Rect(10, 10, -4, -6).standardized(), Rect(6, 4, 4, 6));
    // The edges are right without calling standardized first: x runs from 10 to 10 - 4 = 6, so
    // minX is 6, and maxY stays 10.
    EXPECT_EQ(Rect(10, 10, -4, -6).minX(), 6);
    EXPECT_EQ(Rect(10, 10, -4, -6).maxY(), 10);

    // Containment is half-open.
    const Rect r(0, 0, 10, 10);
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{0, 0}, true}, {{9.999, 9.999}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-0.001, 5}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;

    // integral floors the origin and ceils the far edge.
    EXPECT_EQ(Rect(0.5, 1.2, 2.0, 2.9).integral(), Rect(0, 1, 3, 4));
    // The edges -0.5 and 0.5 go to -1 and 1, so a unit square grows to a side of 2; rounding the
    // size alone would give 1.
    EXPECT_EQ(Rect(-0.5, -0.5, 1, 1).integral(), Rect(-1, -1, 2, 2));

    // Disjoint and edge-touching rectangles intersect in the null rectangle.
    EXPECT_TRUE(r.intersection(Rect(20, 20, 5, 5)).isNull());
    // The shared edge x = 10 belongs to the second rectangle only, as containment is half-open.
    EXPECT_TRUE(r.intersection(Rect(10, 0, 5, 5)).isNull());
    EXPECT_FALSE(r.intersects(Rect(10, 0, 5, 5)));
    EXPECT_EQ(r.intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
    EXPECT_TRUE(Rect::null().isEmpty());
    EXPECT_TRUE(Rect::null().integral().isNull());
    // Null is neutral in a union; treated as a rectangle at some position, it could stretch the
    // result.
    EXPECT_EQ(Rect::null().united(r), r);
    // Taking 6 from both sides of a width of 10 leaves -2, which must become null and not be
    // standardised into a width of 2.
    EXPECT_TRUE(r.insetBy(6, 0).isNull());
}

TEST(Geometry, TransformComposition) {
    // The receiver applies first: (1, 1) moves to (11, 1), then scales to (22, 3). The other order
    // would give (12, 3).
    const Transform t = Transform::translation(10, 0).concatenating(Transform::scale(2, 3));
    EXPECT_EQ(t.apply(Point{1, 1}), (Point{22, 3}));
    const Point back = t.inverted().apply(Point{22, 3});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    // A singular transform cannot be inverted and comes back unchanged.
    EXPECT_EQ(Transform::scale(0, 1).inverted(), Transform::scale(0, 1));

    const Transform quarter = Transform::rotation(M_PI / 2);
    EXPECT_TRUE(quarter.isQuarterTurn());
    EXPECT_FALSE(Transform::identity().isQuarterTurn());
    // A quarter turn swaps the sides, 300 by 200 becoming 200 by 300.
    const Rect turned = quarter.apply(Rect(0, 0, 300, 200));
    EXPECT_NEAR(turned.width(), 200, 1e-9);
    EXPECT_NEAR(turned.height(), 300, 1e-9);
}
