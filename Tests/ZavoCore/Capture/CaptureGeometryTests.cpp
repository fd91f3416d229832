#include "Capture/CaptureAspectGeometry.h"
#include "Capture/CaptureResizeHandle.h"
#include "Capture/CaptureSelectionGeometry.h"
#include "Foundation/CoreError.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace zavo {
namespace {

using Handle = CaptureResizeHandle;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const Rect bounds100(0, 0, 100, 100);
const Size unit{1, 1};
// The selection most cases below act on.
const Rect S(20, 20, 40, 30);

void expectRect(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

TEST(CaptureResizeHandle, RawValuesCornersAndOpposites) {
    for (int raw = 0; raw < 8; ++raw) {
        const auto handle = captureResizeHandle::fromRawValue(raw);
        ASSERT_TRUE(handle);
        EXPECT_EQ(captureResizeHandle::rawValue(*handle), raw);
        EXPECT_EQ(captureResizeHandle::allCases[raw], *handle);
        EXPECT_EQ(captureResizeHandle::isCorner(*handle), raw <= 3);
    }
    EXPECT_FALSE(captureResizeHandle::fromRawValue(-1));
    EXPECT_FALSE(captureResizeHandle::fromRawValue(8));
    EXPECT_EQ(captureResizeHandle::oppositeCorner(Handle::topLeft), Handle::bottomRight);
    EXPECT_EQ(captureResizeHandle::oppositeCorner(Handle::topRight), Handle::bottomLeft);
    EXPECT_EQ(captureResizeHandle::point(Handle::right, S), (Point{60, 35}));
    EXPECT_EQ(captureResizeHandle::point(Handle::bottomLeft, S), (Point{20, 50}));
}

TEST(CaptureAspectGeometry, ValidRatio) {
    const struct {
        std::optional<double> ratio;
        bool valid;
    } cases[] = {{std::nullopt, true}, {0.01, true}, {100, true},  {0.0099, false},
                 {100.0001, false},    {inf, false}, {nan, false}, {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CaptureAspectGeometry::validRatio(c.ratio), c.valid) << (c.ratio ? *c.ratio : -99);
}

TEST(CaptureAspectGeometry, CenteredKeepsTheCentreShrinksAndAligns) {
    const struct {
        Rect proposed;
        std::optional<double> ratio;
        Rect bounds;
        Size scale;
        Rect expected;
    } cases[] = {
        {{10, 10, 50, 20}, std::nullopt, bounds100, unit, {10, 10, 50, 20}},
        {{0, 0, 200, 10}, 16.0 / 9.0, bounds100, {2, 2}, {0, 0, 100, 56.5}},
        {{-50, -50, 300, 300}, std::nullopt, {0, 0, 100, 50}, unit, {50, 0, 50, 50}},
        {{90, 90, 30, 30}, std::nullopt, bounds100, unit, {70, 70, 30, 30}},
        // Off the grid at scale 2: snapped to half points.
        {{10.3, 10.1, 20, 20}, std::nullopt, bounds100, {2, 2}, {10.5, 10, 20, 20}},
    };
    for (const auto& c : cases)
        expectRect(CaptureAspectGeometry::centered(c.proposed, c.ratio, c.bounds, c.scale), c.expected);
}

TEST(CaptureAspectGeometry, CenteredRefusesBadInput) {
    const struct {
        std::optional<double> ratio;
        Rect bounds;
        Size scale;
    } cases[] = {{std::nullopt, {0, 0, 0, 100}, unit},
                 {200, bounds100, unit},
                 {std::nullopt, bounds100, {0, 1}},
                 {std::nullopt, bounds100, {nan, 1}},
                 {std::nullopt, bounds100, {1, inf}}};
    for (const auto& c : cases) {
        try {
            CaptureAspectGeometry::centered({10, 10, 20, 20}, c.ratio, c.bounds, c.scale);
            ADD_FAILURE() << "no error";
        } catch (const CoreError& error) {
            EXPECT_EQ(error.kind(), CoreError::Kind::invalidImage);
        }
    }
}

TEST(CaptureAspectGeometry, DraggingFromAnAnchor) {
    const struct {
        Point anchor, point;
        std::optional<double> ratio;
        Rect expected;
    } cases[] = {
        {{10, 10}, {60.3, 40.6}, std::nullopt, {10, 10, 50, 31}},
        {{10, 10}, {40, 40}, 2, {10, 10, 60, 30}},
        {{50, 50}, {45, 10}, 2, {0, 25, 50, 25}},
        {{50, 50}, {100, 100}, 2, {50, 50, 50, 25}},
        // Beyond one edge both sides shrink by the same factor, 90/140.
        {{10, 10}, {150, 40}, std::nullopt, {10, 10, 90, 19}},
        // A click without motion is an empty rectangle at the anchor; an invalid ratio is ignored.
        {{30, 30}, {30, 30}, std::nullopt, {30, 30, 0, 0}},
        {{10, 10}, {60.3, 40.6}, 500, {10, 10, 50, 31}},
    };
    for (const auto& c : cases)
        expectRect(CaptureAspectGeometry::dragging(c.anchor, c.point, c.ratio, bounds100, unit), c.expected);
}

TEST(CaptureAspectGeometry, ExactSize) {
    const Rect wide(0, 0, 400, 300);
    expectRect(CaptureAspectGeometry::exactSize(300, 1, 1.5, true, wide, {200, 150}, {2, 2}),
               {125, 100, 150, 100});
    // 301 x 1.5 = 451.5 rounds up to 452 pixels.
    expectRect(CaptureAspectGeometry::exactSize(1, 301, 1.5, false, wide, {200, 150}, {2, 2}),
               {87, 75, 226, 150.5});
    expectRect(CaptureAspectGeometry::exactSize(100, 50, std::nullopt, true, wide, {10, 10}, unit),
               {0, 0, 100, 50});

    const struct {
        std::int64_t width, height;
        std::optional<double> ratio;
        Size scale;
    } refused[] = {{801, 10, std::nullopt, {2, 2}},
                   {0, 10, std::nullopt, unit},
                   {32'769, 10, std::nullopt, unit},
                   {10, 0, 1.5, unit},
                   {10, 10, 0.001, unit},
                   {10, 10, std::nullopt, {nan, 1}}};
    for (const auto& c : refused) {
        try {
            CaptureAspectGeometry::exactSize(c.width, c.height, c.ratio, true, wide, {200, 150}, c.scale);
            ADD_FAILURE() << "no error for " << c.width << " x " << c.height;
        } catch (const CoreError& error) {
            EXPECT_EQ(error.kind(), CoreError::Kind::tooLarge);
        }
    }
}

TEST(CaptureSelectionGeometry, HandleCentresLieOutsideTheSelection) {
    const struct {
        Handle handle;
        Point expected;
    } cases[] = {{Handle::topLeft, {17.1251, 17.1251}},
                 {Handle::top, {40, 16.1}},
                 {Handle::right, {63.9, 35}},
                 {Handle::bottomLeft, {17.1251, 52.8749}}};
    for (const auto& c : cases) {
        const Point p = CaptureSelectionGeometry::center(c.handle, S, 1);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4);
    }
    // At zoom 2 the offsets halve.
    const Point top2 = CaptureSelectionGeometry::center(Handle::top, S, 2);
    EXPECT_NEAR(top2.y, 20 - 3.9 / 2, 1e-9);
}

TEST(CaptureSelectionGeometry, ResizeHandleHits) {
    const struct {
        Point point;
        double zoom;
        std::optional<Handle> expected;
    } cases[] = {
        {{19.5, 19.5}, 1, Handle::topLeft}, // just outside the grown selection, which starts at 19.6
        {{12, 12}, 1, Handle::topLeft},     // 7.25 from its centre
        {{40, 15}, 1, Handle::top},         {{61, 35}, 1, Handle::right},
        {{40, 35}, 1, std::nullopt}, // inside
        {{12, 12}, 2, std::nullopt}, // the hit radius is 4 points at zoom 2
        {{40, 17.5}, 2, Handle::top},       {{61, 35}, 2, Handle::right},
        {{nan, 35}, 1, std::nullopt},       {{61, inf}, 1, std::nullopt},
        {{61, 35}, 0, std::nullopt},        {{61, 35}, nan, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureSelectionGeometry::resizeHandle(c.point, S, c.zoom), c.expected)
            << c.point.x << "," << c.point.y << " zoom " << c.zoom;
    EXPECT_FALSE(CaptureSelectionGeometry::resizeHandle({19, 19}, Rect(20, 20, 0, 10), 1));
}

TEST(CaptureSelectionGeometry, BorderBand) {
    const struct {
        Point point;
        Rect selection;
        bool expected;
    } cases[] = {
        {{20, 20}, S, true},
        {{14, 30}, S, true},
        {{25.9, 30}, S, true},
        {{26, 30}, S, false},
        {{40, 35}, S, false},
        {{13.9, 30}, S, false},
        {{66, 30}, S, false}, // the far edge of the grown rectangle is outside
        {{14, 14}, {20, 20, 10, 10}, true},
        {{35.9, 35.9}, {20, 20, 10, 10}, true},
        {{25, 25}, {20, 20, 10, 10}, true},
        {{nan, 30}, S, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureSelectionGeometry::isOnBorder(c.point, c.selection, 1), c.expected)
            << c.point.x << "," << c.point.y;
}

TEST(CaptureSelectionGeometry, ResizedByOneHandle) {
    const struct {
        Handle handle;
        Point point;
        std::optional<double> ratio;
        Size scale;
        Rect expected;
    } cases[] = {
        {Handle::right, {70.4, 0}, std::nullopt, unit, {20, 20, 50, 30}},
        {Handle::right, {10, 0}, std::nullopt, unit, {20, 20, 1, 30}}, // past the anchor: one pixel
        {Handle::right, {150, 0}, std::nullopt, unit, {20, 20, 80, 30}},
        {Handle::right, {70.3, 0}, std::nullopt, {2, 2}, {20, 20, 50.5, 30}},
        {Handle::left, {5, 99}, std::nullopt, unit, {5, 20, 55, 30}},
        {Handle::top, {0, 10}, std::nullopt, unit, {20, 10, 40, 40}},
        {Handle::right, {80, 0}, 2, unit, {20, 20, 60, 30}},
        {Handle::right, {99, 0}, 1, unit, {20, 0, 70, 70}}, // height limited by the centre line 35
        {Handle::bottom, {0, 60}, 2, unit, {0, 20, 80, 40}},
        {Handle::bottomRight, {70, 70}, std::nullopt, unit, {20, 20, 50, 50}},
        {Handle::bottomRight, {10, 10}, std::nullopt, unit, {10, 10, 10, 10}}, // crossed the anchor
        {Handle::bottomRight, {20, 70}, std::nullopt, unit, {20, 20, 1, 50}},
        {Handle::bottomRight, {70, 70}, 2, unit, {20, 20, 80, 40}},
        {Handle::topLeft, {-50, 10}, 2, unit, {0, 20, 60, 30}},
        // Refusals give the selection unchanged.
        {Handle::right, {80, 0}, 200, unit, S},
        {Handle::bottomRight, {60, 50}, std::nullopt, unit, S},
        {Handle::right, {60, 77}, std::nullopt, unit, S},
        {Handle::right, {nan, 0}, std::nullopt, unit, S},
        {Handle::topLeft, {inf, 0}, std::nullopt, unit, S},
        {Handle::right, {80, 0}, std::nullopt, {0, 1}, S},
    };
    for (const auto& c : cases)
        expectRect(CaptureSelectionGeometry::resized(S, c.handle, c.point, c.ratio, bounds100, c.scale),
                   c.expected);
}

TEST(CaptureSelectionGeometry, EdgeResizeWithoutRoomKeepsTheSelection) {
    // The right edge already touches the bounds: the left handle still has room, the right one none.
    const Rect flush(60, 20, 40, 30);
    expectRect(CaptureSelectionGeometry::resized(flush, Handle::left, {200, 0}, std::nullopt,
                                                 {60, 0, 40, 100}, unit),
               {99, 20, 1, 30});
    expectRect(CaptureSelectionGeometry::resized(flush, Handle::left, {30, 0}, std::nullopt,
                                                 {100, 0, 40, 100}, unit),
               flush);
}

} // namespace
} // namespace zavo
