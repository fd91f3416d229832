/*
 * Drives a crop editor over one image with scripted pointer and key events, then checks the crop
 * it ends up with and what it reports. A test sets a starting crop with show(), plays a path
 * through PointerScript and reads the crop back from the view, while the changed callback collects
 * the reports in a list. The crop follows the pointer during a gesture but the report waits for
 * the release, so the two are checked separately. The last two tests stand apart: they cover the
 * file drop page and the size of the order controls.
 */
#include "LongScreenshot/StitchViews.h"
#include "WidgetTestSupport.h"

#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;

namespace {

// A 100 × 50 picture in a 432 × 232 editor: shown 4 times enlarged at (16, 16), so a view point
// (16 + 4x, 16 + 4y) is image pixel (x, y).
class StitchCropViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureWidgetApplication();
        // This size fixes the scale: a margin of 16 on each side leaves 400 × 200, and 400 / 100 =
        // 200 / 50 = 4. at() and the expected rectangles below rest on it, so they have to change
        // together.
        view.resize(432, 232);
        QImage image(100, 50, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::gray);
        source.emplace(image, QStringLiteral("picture"));
        view.changed = [this](const Rect& crop) {
            reported.push_back(crop);
        };
    }
    // Setting the crop again before each case wipes out what the previous gesture left in the
    // view.
    void show(Rect crop) {
        source->crop = crop;
        view.setSource(source);
    }
    // Reads the view's crop, not the fixture's, because the gesture changes the crop that the view
    // shows.
    Rect crop() const { return view.source()->crop; }

    StitchCropView view;
    std::optional<ImageStitchSource> source;
    std::vector<Rect> reported;
};

QPointF at(double x, double y) {
    return {16 + 4 * x, 16 + 4 * y};
}

} // namespace

TEST_F(StitchCropViewTest, MapsBetweenViewPointsAndImagePixels) {
    show({10, 10, 20, 20});
    const StitchCropGeometry g = view.geometry();
    EXPECT_EQ(g.imageRect(), Rect(16, 16, 400, 200));
    EXPECT_EQ(g.displayRect({10, 10, 20, 20}), Rect(56, 56, 80, 80));
    // (57 - 16) / 4 = 10.25 and (18 - 16) / 4 = 0.5: the fraction is kept, and rounding to whole
    // pixels is left to the gesture. Without clamping, the next point lands outside the image at
    // (-4, 71); with it, at the nearest edge point (0, 50).
    EXPECT_EQ(g.imagePoint({57, 18}, false), Point(10.25, 0.5));
    EXPECT_EQ(g.imagePoint({0, 300}, false), Point(-4, 71));
    EXPECT_EQ(g.imagePoint({0, 300}, true), Point(0, 50));
    // A tall picture in a wide view is centred across; an empty view still places it.
    EXPECT_EQ((StitchCropGeometry{{232, 432}, {50, 100}}.imageRect()), Rect(16, 16, 200, 400));
    // The margins alone exceed this view, so the room left counts as 1 rather than a negative
    // size. The scale is then 1 / 100, the picture 0.5 × 1, and centring gives (10 - 0.5) / 2 =
    // 4.75 and (10 - 1) / 2 = 4.5.
    EXPECT_EQ((StitchCropGeometry{{10, 10}, {50, 100}}.imageRect()), Rect(4.75, 4.5, 0.5, 1));
    // An image without a size would mean dividing by zero; the result has to be the zero
    // rectangle.
    EXPECT_EQ((StitchCropGeometry{{432, 232}, {0, 0}}.displayRect({1, 1, 1, 1})), Rect::zero());
}

TEST_F(StitchCropViewTest, GesturesDrawMoveAndResizeTheCrop) {
    // With the whole image as the crop there is nowhere to move it, so a press inside draws a new
    // one. With a smaller crop the same press moves it, unless Alt is held.
    const Rect whole(0, 0, 100, 50);
    const struct Case {
        const char* name;
        Rect start;
        // The corner cases press off the exact corner on purpose. From (30.75, 30.75) to (35.75,
        // 31.75) the pointer travels (5, 1), so the corner goes from (30, 30) to (35, 31) and the
        // size is 25 × 21. Using the pointer's own position would round 35.75 up to 36 and give 26
        // × 22.
        std::vector<QPointF> path;
        Qt::KeyboardModifiers modifiers;
        // A new crop rounds outwards: the Alt drag from 30.75 to 40.75 covers pixels 30 up to 41,
        // a width of 11. Moving keeps the size instead, so a 20 × 20 crop stops at 100 - 20 = 80
        // and 50 - 20 = 30.
        Rect expected;
    } cases[] = {
        {"a drag over the whole image draws a new crop",
         whole,
         {at(10, 10), at(20, 15)},
         Qt::NoModifier,
         {10, 10, 10, 5}},
        {"a drag against the direction draws it too",
         whole,
         {at(20, 15), at(10, 10)},
         Qt::NoModifier,
         {10, 10, 10, 5}},
        {"a sub-pixel drag is widened to whole pixels",
         whole,
         {at(10.25, 10.25), at(10.5, 10.5)},
         Qt::NoModifier,
         {10, 10, 1, 1}},
        {"a drag inside the crop moves it",
         {10, 10, 20, 20},
         {at(20, 20), at(30, 25)},
         Qt::NoModifier,
         {20, 15, 20, 20}},
        {"moving stops at the image's edges",
         {10, 10, 20, 20},
         {at(20, 20), {2000, 2000}},
         Qt::NoModifier,
         {80, 30, 20, 20}},
        {"moving stops at the origin too",
         {10, 10, 20, 20},
         {at(20, 20), {-500, -500}},
         Qt::NoModifier,
         {0, 0, 20, 20}},
        {"a corner drags from the opposite corner",
         {10, 10, 20, 20},
         {at(30.75, 30.75) + QPointF(0, 0), at(35.75, 31.75)},
         Qt::NoModifier,
         {10, 10, 25, 21}},
        {"a corner near the press, not on it, is still taken",
         {10, 10, 20, 20},
         {at(10, 10) + QPointF(-8, 8), at(5, 5) + QPointF(-8, 8)},
         Qt::NoModifier,
         {5, 5, 25, 25}},
        {"a corner dragged past its opposite turns the crop over",
         {10, 10, 20, 20},
         {at(30, 30), at(5, 40)},
         Qt::NoModifier,
         {5, 10, 5, 30}},
        {"Alt at a corner starts over",
         {10, 10, 20, 20},
         {at(30.75, 30.75), at(40.75, 35.75)},
         Qt::AltModifier,
         {30, 30, 11, 6}},
        {"Alt inside the crop starts over",
         {10, 10, 20, 20},
         {at(20, 20), at(25, 22)},
         Qt::AltModifier,
         {20, 20, 5, 2}},
    };
    for (const Case& c : cases) {
        show(c.start);
        reported.clear();
        PointerScript pointer(view);
        pointer.press(c.path.front(), c.modifiers);
        for (std::size_t i = 1; i < c.path.size(); ++i)
            pointer.move(c.path[i], c.modifiers);
        EXPECT_TRUE(reported.empty()) << c.name << ": reported while dragging";
        pointer.release(c.path.back(), c.modifiers);
        EXPECT_EQ(crop(), c.expected) << c.name;
        // Comparing the whole list also proves that one gesture gives one report, not one for each
        // move.
        EXPECT_EQ(reported, std::vector<Rect>{c.expected}) << c.name;
        EXPECT_FALSE(view.gestureInProgress()) << c.name;
    }
}

TEST_F(StitchCropViewTest, GesturesThatChangeNothingReportNothing) {
    const struct Case {
        const char* name;
        Rect start;
        // A path of one point is a press and a release in the same place. The drag down a single
        // column has no width, so it must leave the old crop instead of an empty one.
        std::vector<QPointF> path;
    } cases[] = {
        {"a plain click inside the crop", {10, 10, 20, 20}, {at(20, 20)}},
        {"a plain click on the whole image", {0, 0, 100, 50}, {at(20, 20)}},
        {"a move that comes back", {10, 10, 20, 20}, {at(20, 20), at(30, 30), at(20, 20)}},
        {"a drag back onto the anchor's column", {0, 0, 100, 50}, {at(10, 10), at(10, 30)}},
        {"a press outside the image and away from corners", {10, 10, 20, 20}, {{4, 4}, at(50, 40)}},
    };
    for (const Case& c : cases) {
        show(c.start);
        reported.clear();
        PointerScript pointer(view);
        pointer.press(c.path.front());
        for (std::size_t i = 1; i < c.path.size(); ++i)
            pointer.move(c.path[i]);
        pointer.release(c.path.back());
        EXPECT_EQ(crop(), c.start) << c.name;
        EXPECT_TRUE(reported.empty()) << c.name;
    }
}

TEST_F(StitchCropViewTest, EscapePutsTheCropBackAndEndsTheGesture) {
    show({10, 10, 20, 20});
    PointerScript pointer(view);
    pointer.press(at(20, 20));
    pointer.move(at(40, 30));
    // The pointer went 20 right and 10 down, and the crop has already followed. Without this
    // check, Escape could pass by having nothing to undo.
    EXPECT_EQ(crop(), Rect(30, 20, 20, 20));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(crop(), Rect(10, 10, 20, 20));
    EXPECT_FALSE(view.gestureInProgress());
    // The button is still down for the script, so these late events must not pick the cancelled
    // gesture up again.
    pointer.move(at(45, 35));
    pointer.release(at(45, 35));
    EXPECT_EQ(crop(), Rect(10, 10, 20, 20));
    EXPECT_TRUE(reported.empty());
}

TEST_F(StitchCropViewTest, ADisabledEditorAndAnotherSourceEndTheGesture) {
    show({10, 10, 20, 20});
    view.setCropEnabled(false);
    PointerScript pointer(view);
    pointer.drag({at(20, 20), at(40, 30)});
    EXPECT_EQ(crop(), Rect(10, 10, 20, 20));
    EXPECT_TRUE(reported.empty());

    view.setCropEnabled(true);
    pointer.press(at(20, 20));
    source->crop = {0, 0, 50, 50};
    view.setSource(source); // the same source with a new crop keeps the gesture
    EXPECT_TRUE(view.gestureInProgress());
    // The image is the same one, yet this counts as another source: sharing the picture is not
    // enough to keep a gesture alive.
    view.setSource(ImageStitchSource(source->image, QStringLiteral("other")));
    EXPECT_FALSE(view.gestureInProgress());
    pointer.move(at(40, 30));
    pointer.release(at(40, 30));
    EXPECT_TRUE(reported.empty());
}

TEST(StitchSupportingViewsTest, DropsTakeOnlyLocalFilesWhileAccepted) {
    ensureWidgetApplication();
    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/b"))});
    QMimeData web;
    // One remote address among local files spoils the whole set; the local file is not picked out.
    web.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                 QUrl(QStringLiteral("https://example.org/x.png"))});
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.png"));
    EXPECT_EQ(StitchDropView::fileURLs(&files).size(), 2);
    EXPECT_TRUE(StitchDropView::fileURLs(&web).isEmpty());
    EXPECT_TRUE(StitchDropView::fileURLs(&text).isEmpty());

    StitchDropView page;
    bool accepting = false;
    QList<QUrl> received;
    page.acceptsFiles = [&] {
        return accepting;
    };
    page.dropped = [&](const QList<QUrl>& urls) {
        received = urls;
    };
    const auto drop = [&](const QMimeData& data) {
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // QWidget::event is protected while QObject::event is public, so the cast lets the test
        // deliver the event directly.
        static_cast<QObject&>(page).event(&event);
        return event.isAccepted();
    };
    EXPECT_FALSE(drop(files));
    EXPECT_TRUE(received.isEmpty());
    accepting = true;
    EXPECT_FALSE(drop(web));
    EXPECT_TRUE(drop(files));
    EXPECT_EQ(received.size(), 2);
}

TEST(StitchSupportingViewsTest, MoveControlsFollowTheControlSize) {
    // In both sizes the width is twice the height plus one: 2 × 40 + 1 = 81 and 2 × 44 + 1 = 89.
    EXPECT_EQ(StitchSourceOrderControls::sizeFor(false), QSize(81, 40));
    EXPECT_EQ(StitchSourceOrderControls::sizeFor(true), QSize(89, 44));
}
