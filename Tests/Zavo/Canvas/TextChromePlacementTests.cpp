#include "Canvas/TextChromePlacement.h"

#include <gtest/gtest.h>
#include <numbers>

namespace zavo::test {
namespace {

using Part = TextChromePlacement::Part;

// A chrome placed the way the canvas places it around an unrotated text box (view points).
TextChromePlacement around(const Rect& text, bool toolbarVisible = true) {
    TextChromePlacement chrome;
    chrome.toolbarVisible = toolbarVisible;
    const bool roomAbove = text.minY() >= 64;
    const double top = toolbarVisible && roomAbove ? 64 : 28;
    const double bottom = toolbarVisible && !roomAbove ? 64 : 28;
    chrome.frame = Rect(text.minX() - 28, text.minY() - top, text.width() + 56, top + text.height() + bottom);
    chrome.editingRect = Rect(28, top, text.width(), text.height());
    chrome.toolbarAbove = roomAbove;
    chrome.widthHandles = {{28, top + text.height() / 2}, {28 + text.width(), top + text.height() / 2}};
    return chrome;
}

// Ink in canvas coordinates, handed over relative to the chrome as the canvas does.
QList<Rect> relative(const TextChromePlacement& chrome, const QList<Rect>& ink) {
    QList<Rect> rects;
    for (const Rect& r : ink)
        rects.append(r.offsetBy(-chrome.frame.minX(), -chrome.frame.minY()));
    return rects;
}

Rect inCanvas(const TextChromePlacement& chrome, const Rect& r) {
    return r.offsetBy(chrome.frame.minX(), chrome.frame.minY());
}

TEST(TextChromePlacementTest, WithoutInkEverythingSitsAtItsDefaultPlace) {
    TextChromePlacement chrome = around(Rect(100, 100, 80, 30));
    chrome.protectInk({}, std::nullopt, std::nullopt);
    const Rect border = inCanvas(chrome, chrome.border());
    EXPECT_EQ(border, Rect(96, 96, 88, 38));
    const QList<Point> corners = chrome.cornerHandles();
    ASSERT_EQ(corners.size(), 4);
    EXPECT_EQ(chrome.cornerIndices, (QList<int>{0, 1, 2, 3}));
    const Point origin = chrome.frame.origin;
    EXPECT_EQ(corners[0] + origin, (Point{85, 92}));
    EXPECT_EQ(corners[3] + origin, (Point{195, 138}));
    // The grips leave the border along the width axis: half a grip, 4 points and a handle radius.
    ASSERT_EQ(chrome.widthHandles.size(), 2);
    EXPECT_EQ(chrome.widthSides, (QList<bool>{true, false}));
    const double push = 4 + 7 + 4 + 2.35 * 0.75;
    EXPECT_NEAR(chrome.widthHandles[0].x + origin.x, 100 - push, 1e-9);
    EXPECT_NEAR(chrome.widthHandles[1].x + origin.x, 180 + push, 1e-9);
    // The bar sits above the text, with Done then Cancel in it.
    const Rect bar = inCanvas(chrome, chrome.toolbarRect());
    EXPECT_EQ(bar, Rect(96, 36, 58 + 58 + 20, 32));
    EXPECT_TRUE(chrome.toolbarShown());
    EXPECT_EQ(chrome.hitTest(chrome.doneRect().center()).part, Part::done);
    EXPECT_EQ(chrome.hitTest(chrome.cancelRect().center()).part, Part::cancel);
}

TEST(TextChromePlacementTest, HandlesAndTheBarMoveClearOfOtherInk) {
    TextChromePlacement chrome = around(Rect(100, 100, 80, 30));
    // Ink right under the top-right corner, the right grip and the default bar.
    const QList<Rect> ink{Rect(188, 84, 14, 14), Rect(184, 105, 30, 20), Rect(90, 30, 160, 40)};
    chrome.protectInk(relative(chrome, ink), std::nullopt, std::nullopt);
    const Point origin = chrome.frame.origin;
    const QList<Point> corners = *chrome.movedCornerHandles;
    ASSERT_EQ(corners.size(), 4);
    // The top-right corner slid outward in 12-point steps until it was clear.
    EXPECT_EQ(corners[1].y + origin.y, 92);
    EXPECT_NEAR(std::fmod(corners[1].x + origin.x - 195, 12), 0, 1e-9);
    EXPECT_GT(corners[1].x + origin.x, 195);
    ASSERT_EQ(chrome.widthHandles.size(), 2);
    EXPECT_GT(chrome.widthHandles[1].x + origin.x, 214);
    // The bar took the place below the text.
    ASSERT_TRUE(chrome.protectedToolbar);
    const Rect bar = inCanvas(chrome, *chrome.protectedToolbar);
    EXPECT_GE(bar.minY(), 130);
    for (const Rect& r : ink) {
        EXPECT_FALSE(bar.intersects(r));
        for (const Rect& hit : chrome.cornerHandleHitRects())
            EXPECT_FALSE(inCanvas(chrome, hit).intersects(r));
        for (const Rect& hit : chrome.widthHandleHitRects())
            EXPECT_FALSE(inCanvas(chrome, hit).intersects(r));
    }
    // Clicks on the other annotations pass through the chrome.
    EXPECT_EQ(chrome.hitTest(Point{195, 91} - origin).part, Part::none);
}

TEST(TextChromePlacementTest, GeometryAtTheEdgesAndForTinyAndTurnedTexts) {
    struct Case {
        const char* name;
        Rect text;
        Point axis;
        std::optional<Rect> clip;
        QList<int> corners;
        int grips;
        bool bar;
        double scale;
    };
    const double quarter = std::numbers::pi / 2;
    const Case cases[] = {
        {"free", Rect(100, 100, 80, 30), {1, 0}, std::nullopt, {0, 1, 2, 3}, 2, true, 0.75},
        // Against the left edge of the window no left handle fits, and neither does the left grip.
        {"left edge", Rect(2, 100, 80, 30), {1, 0}, Rect(0, 0, 400, 300), {1, 3}, 1, true, 0.75},
        // Against the top the bar goes below; in a window too small for it there is no bar at all.
        {"top edge", Rect(100, 20, 80, 30), {1, 0}, Rect(0, 0, 400, 300), {0, 1, 2, 3}, 2, true, 0.75},
        {"no room for the bar",
         Rect(30, 20, 40, 30),
         {1, 0},
         Rect(0, 0, 100, 70),
         {0, 1, 2, 3},
         2,
         false,
         0.75},
        {"tiny", Rect(100, 100, 6, 4), {1, 0}, std::nullopt, {0, 1, 2, 3}, 2, true, 0.72},
        {"tall", Rect(100, 100, 40, 120), {1, 0}, std::nullopt, {0, 1, 2, 3}, 2, true, 1},
        {"quarter turn",
         Rect(100, 100, 30, 80),
         {std::cos(quarter), std::sin(quarter)},
         std::nullopt,
         {0, 1, 2, 3},
         2,
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextChromePlacement chrome = around(c.text);
        chrome.widthAxis = c.axis;
        if (std::abs(c.axis.y) > std::abs(c.axis.x))
            chrome.widthHandles = {{28 + c.text.width() / 2, chrome.editingRect.minY()},
                                   {28 + c.text.width() / 2, chrome.editingRect.maxY()}};
        std::optional<Rect> clip;
        if (c.clip)
            clip = c.clip->offsetBy(-chrome.frame.minX(), -chrome.frame.minY());
        chrome.protectInk({}, clip, std::nullopt);
        EXPECT_EQ(chrome.cornerIndices, c.corners);
        EXPECT_EQ(chrome.widthHandles.size(), c.grips);
        EXPECT_EQ(chrome.toolbarShown(), c.bar);
        EXPECT_DOUBLE_EQ(chrome.handleScale(), c.scale);
        // The text keeps its place on screen however the chrome grew.
        const Rect kept = inCanvas(chrome, chrome.editingRect);
        EXPECT_NEAR(kept.minX(), c.text.minX(), 1e-9);
        EXPECT_NEAR(kept.minY(), c.text.minY(), 1e-9);
        EXPECT_EQ(kept.size, c.text.size);
        if (c.clip) {
            for (const Rect& hit : chrome.cornerHandleHitRects())
                EXPECT_TRUE(c.clip->contains(inCanvas(chrome, hit)));
            for (const Rect& hit : chrome.widthHandleHitRects())
                EXPECT_TRUE(c.clip->contains(inCanvas(chrome, hit)));
            if (chrome.toolbarShown()) {
                EXPECT_TRUE(c.clip->contains(inCanvas(chrome, chrome.toolbarRect()).insetBy(-2, -2)));
            }
        }
        if (chrome.toolbarShown() && c.text.minY() < 64) {
            EXPECT_GE(inCanvas(chrome, chrome.toolbarRect()).minY(), c.text.maxY());
        }
        // Grips of a text running upright are wide and low, with the vertical resize cursor.
        const bool upright = std::abs(c.axis.y) > std::abs(c.axis.x);
        for (int i = 0; i < chrome.widthHandles.size(); ++i) {
            const Rect hit = chrome.widthHandleHitRects()[i];
            EXPECT_EQ(hit.size, upright ? (Size{18, 14}) : (Size{14, 18}));
            EXPECT_EQ(chrome.hitTest(hit.center()), (TextChromePlacement::Hit{Part::widthGrip, i}));
            EXPECT_EQ(chrome.cursor(hit.center()), upright ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        }
        for (int i = 0; i < chrome.cornerHandleHitRects().size(); ++i) {
            const Point centre = chrome.cornerHandleHitRects()[i].center();
            EXPECT_EQ(chrome.hitTest(centre), (TextChromePlacement::Hit{Part::corner, i}));
            EXPECT_EQ(chrome.cursor(centre), Qt::CrossCursor);
        }
        EXPECT_EQ(chrome.hitTest(chrome.editingRect.center()).part, Part::text);
        EXPECT_EQ(chrome.cursor(chrome.editingRect.center()), Qt::IBeamCursor);
    }
}

TEST(TextChromePlacementTest, AHiddenBarNeitherShowsNorTakesClicks) {
    TextChromePlacement chrome = around(Rect(100, 100, 80, 30), false);
    chrome.protectInk({}, std::nullopt, std::nullopt);
    EXPECT_FALSE(chrome.toolbarShown());
    EXPECT_EQ(chrome.editingRect.minY(), 28);
    const Rect wouldBe = chrome.doneRect();
    EXPECT_NE(chrome.hitTest(wouldBe.center()).part, Part::done);
    // The border strips still move the text.
    const Point top{chrome.border().midX(), chrome.border().minY()};
    EXPECT_EQ(chrome.hitTest(top).part, Part::border);
    EXPECT_EQ(chrome.cursor(top), Qt::OpenHandCursor);
    EXPECT_EQ(chrome.cursor(top, TextChromePlacement::Gesture::move), Qt::ClosedHandCursor);
}

} // namespace
} // namespace zavo::test
