/*
 * Exercises the controls drawn around a text while it is edited on the canvas: border, corner and
 * width grips, and the bar with Done and Cancel. Tests open a session by pressing with the text
 * tool or by calling beginText, act through pointer, key and input method events, and read the
 * session's mark and chrome placement. Moves, scaling, typing and style changes are steps of the
 * session's own undo, and the document history gains one action when the session commits. Chrome
 * geometry is in local coordinates and must be offset by the chrome's frame before it can be
 * clicked.
 */
#include "Canvas/PropertyCanvasAccess.h"
#include "CanvasTestSupport.h"
#include "Editing/TextEditingSession.h"
#include "GoldenImage.h"
#include "Kit/KitServices.h"
#include "Rendering/TextLayout.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <numbers>

namespace zavo::test {
namespace {

using Part = TextChromePlacement::Part;

struct TextChromeFixture : CanvasFixture {
    // Replaces the base SetUp because these tests need a 400 by 300 canvas. The services and the
    // bar preference are in place before the canvas is built.
    void SetUp() override {
        KitServices::install({&defaults, &center, nullptr, nullptr, {}});
        setToolbarVisible(true);
        makeCanvas({400, 300}, sampleBase(400, 300));
        model.selectTool(Tool::text);
    }
    // The installed services point at members of this fixture, so they are cleared before those
    // members are destroyed.
    void TearDown() override { KitServices::install({}); }

    void setToolbarVisible(bool visible) {
        defaults.set(QString::fromLatin1(KitKeys::textEditingToolbarVisible), DefaultsValue(visible));
    }
    // Sends one key press per UTF-16 unit with no key code, so the text alone decides what is
    // inserted.
    void type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(canvas.get(), &event);
        }
    }
    // A text mark in the scene, committed as one action.
    Mark addText(Point at, const QString& text, double rotation = 0, std::optional<double> width = {}) {
        // The returned copy has the same id as the mark in the scene, so passing it to beginText
        // edits the committed text.
        Mark mark(Tool::text, {at}, text, model.style(), 1);
        mark.textRotation = rotation;
        mark.textContainerWidth = width;
        Scene next = scene();
        next.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(model.commit(next));
        return mark;
    }
    // Opens a new text at `at` and types `text`.
    void openText(Point at, const QString& text) {
        pointer->drag({{at.x, at.y}});
        // A failed assertion here leaves just this helper; the calling test would carry on.
        ASSERT_TRUE(canvas->textSession());
        type(text);
    }
    // Needs an open text session, since there is no chrome to dereference otherwise.
    const TextChromePlacement& chrome() const { return *canvas->textChrome(); }
    // A point of the chrome in canvas view coordinates.
    QPointF onCanvas(Point local) const {
        return {local.x + chrome().frame.minX(), local.y + chrome().frame.minY()};
    }
    // The edited text's box in the canvas, turned with it.
    Rect editorBounds() const {
        // The four corners are mapped one by one and then enclosed, so a turned text yields the
        // upright rectangle around it and not its own unrotated box.
        const Rect e = canvas->textEditorFrame();
        const Point corners[4] = {
            canvas->textEditorToCanvas({0, 0}), canvas->textEditorToCanvas({e.width(), 0}),
            canvas->textEditorToCanvas({0, e.height()}), canvas->textEditorToCanvas({e.width(), e.height()})};
        return Rect::enclosing(corners);
    }
    bool canUndoText() const { return canvas->canUndoEditing(); }
};

TEST_F(TextChromeFixture, ChromeSurroundsTheTextAsPlacedAndFollowsTheBarPreference) {
    struct Case {
        const char* name;
        Point anchor;
        double rotation;
        bool bar;
        bool above;
    };
    const double quarter = std::numbers::pi / 2;
    // An anchor at y 30 leaves no room for the bar above the text, so it is expected below. The
    // other cases with a bar have room above.
    const Case cases[] = {
        {"room above", {120, 150}, 0, true, true},
        {"near the top", {120, 30}, 0, true, false},
        {"bar off", {120, 150}, 0, false, false},
        {"quarter turn", {200, 120}, quarter, true, true},
        {"half turn", {250, 200}, std::numbers::pi, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setToolbarVisible(c.bar);
        const Mark mark = addText(c.anchor, QStringLiteral("Note"), c.rotation);
        canvas->beginText(mark);
        ASSERT_TRUE(canvas->textChrome());
        const Rect box = editorBounds();
        const Rect editing = chrome().editingRect.offsetBy(chrome().frame.minX(), chrome().frame.minY());
        EXPECT_NEAR(editing.minX(), box.minX(), 1e-6);
        EXPECT_NEAR(editing.minY(), box.minY(), 1e-6);
        EXPECT_NEAR(editing.width(), box.width(), 1e-6);
        EXPECT_EQ(chrome().toolbarShown(), c.bar);
        if (c.bar) {
            const Rect bar = chrome().toolbarRect().offsetBy(chrome().frame.minX(), chrome().frame.minY());
            if (c.above)
                EXPECT_LE(bar.maxY(), box.minY());
            else
                EXPECT_GE(bar.minY(), box.maxY());
        }
        // The grips sit beyond the middle of the text's left and right sides, along its width axis.
        const Rect e = canvas->textEditorFrame();
        // Unit vector of the text's width direction: (1, 0) when upright and about (0, 1) after a
        // quarter turn.
        const Point axis{std::cos(c.rotation), std::sin(c.rotation)};
        ASSERT_EQ(chrome().widthHandles.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Point side = canvas->textEditorToCanvas({i == 0 ? 0 : e.width(), e.height() / 2});
            const Point grip = chrome().widthHandles[i] + chrome().frame.origin;
            const Point out = grip - side;
            // The dot product gives the distance along the width axis, negative for the left grip
            // and positive for the right. The cross product checked next is zero when the grip has
            // no sideways offset.
            const double along = out.x * axis.x + out.y * axis.y;
            EXPECT_NEAR(out.x * axis.y - out.y * axis.x, 0, 1e-6); // on the axis
            EXPECT_LT(i == 0 ? along : -along, 0);                 // outward
        }
        // A half turn still runs horizontally, so the quarter turn is the one case with a vertical
        // resize cursor. The exact comparison works because the case stores this same value.
        EXPECT_EQ(chrome().widthCursorIsVertical(), c.rotation == quarter);
        canvas->cancelText();
        EXPECT_FALSE(canvas->textChrome());
        model.undo(); // each case alone in the scene
    }
}

TEST_F(TextChromeFixture, TheEditorBoxKeepsTwoZoomedPointsBeyondTheText) {
    struct Case {
        const char* name;
        double zoom;
        QString text;
        std::optional<double> width;
    };
    const Case cases[] = {
        {"automatic width", 1, QStringLiteral("Measured text"), std::nullopt},
        {"automatic width zoomed", 2, QStringLiteral("Measured text"), std::nullopt},
        {"fixed width", 1, QStringLiteral("Measured text that wraps"), 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->setZoom(c.zoom);
        Mark mark(Tool::text, {{40, 40}}, c.text, model.style(), 1);
        mark.textContainerWidth = c.width;
        canvas->beginText(mark);
        const InkStyle& style = canvas->textMark()->style;
        const Size laid = TextLayout::size(c.text, style, c.width);
        const Rect box = canvas->textEditorFrame();
        // A fixed width is just scaled by the zoom, 60 at zoom 1. An automatic width is rounded up
        // and gets 2 points times the zoom, so 4 at zoom 2. The height gets that allowance in both
        // cases.
        const double width = c.width ? *c.width * c.zoom
                                     : std::ceil(TextLayout::size(c.text, style).width * c.zoom) + 2 * c.zoom;
        EXPECT_NEAR(box.width(), width, 1e-6);
        EXPECT_NEAR(box.height(), std::ceil(laid.height * c.zoom) + 2 * c.zoom, 1e-6);
        canvas->cancelText();
    }
}

TEST_F(TextChromeFixture, ThePaintedChromeIsWhereItTakesClicks) {
    addText({40, 130}, QStringLiteral("Other"));
    openText({60, 150}, QStringLiteral("Edited text"));
    const QImage editing = canvas->renderedImage();
    // Placement and editor box are copied now, because finishing the text removes the chrome they
    // describe.
    const TextChromePlacement placed = chrome();
    const Rect editor = editorBounds();
    ASSERT_TRUE(canvas->finishText());
    // Deselecting keeps selection handles out of the second picture, so what differs between the
    // two is the editing chrome and the caret.
    model.setSelected({});
    const QImage committed = canvas->renderedImage();
    ASSERT_EQ(editing.size(), committed.size());

    // Corner grips come first, then width grips, Done and Cancel. The index printed on failure
    // follows this order.
    QList<Rect> targets = placed.cornerHandleHitRects() + placed.widthHandleHitRects();
    targets.append(placed.doneRect());
    targets.append(placed.cancelRect());
    QList<int> paintedIn(targets.size(), 0);
    int painted = 0;
    for (int y = 0; y < editing.height(); ++y) {
        for (int x = 0; x < editing.width(); ++x) {
            const QColor a = editing.pixelColor(x, y), b = committed.pixelColor(x, y);
            // Differences adding up to less than 60 over the three channels are treated as noise.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) <
                60)
                continue;
            // Chrome hit tests use local coordinates, so the pixel's centre is shifted by the
            // frame's origin. The editor box is in canvas coordinates and takes the unshifted
            // centre.
            const Point centre{x + 0.5 - placed.frame.minX(), y + 0.5 - placed.frame.minY()};
            // A negative inset grows the box by 2 points on each side.
            if (editor.insetBy(-2, -2).contains(Point{x + 0.5, y + 0.5}))
                continue; // the caret
            ++painted;
            // Every painted pixel lies on something that takes the click (up to the half point an
            // outline's antialiased edge spills over), never on another annotation.
            bool taken = false;
            for (const Point nudge : {Point{0, 0}, Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}})
                taken = taken || placed.takesPoint(centre + nudge);
            EXPECT_TRUE(taken) << x << "," << y;
            for (qsizetype i = 0; i < targets.size(); ++i)
                paintedIn[i] += targets[i].contains(centre);
        }
    }
    // Without this check the loop would pass trivially if the chrome were not drawn at all.
    EXPECT_GT(painted, 100);
    for (qsizetype i = 0; i < targets.size(); ++i)
        EXPECT_GT(paintedIn[i], 0) << "nothing painted where target " << i << " takes clicks";
}

TEST_F(TextChromeFixture, TextChromeGolden) {
    // A committed text next to the edited one puts both states into the same golden picture.
    addText({150, 130}, QStringLiteral("Beside"));
    openText({60, 120}, QStringLiteral("Golden text"));
    expectMatchesGolden(canvas->renderedImage(), QStringLiteral("canvas/text-chrome"));
}

TEST_F(TextChromeFixture, ACornerDragScalesAboutTheOppositeCornerAsOneUndoStep) {
    openText({60, 150}, QStringLiteral("Grow"));
    const Mark before = *canvas->textMark();
    const QList<Point> corners = chrome().cornerHandles();
    // The handle list holds just the corners that have a place, and cornerIndices tells which
    // corner each entry is. The position of corner 3 has to be looked up, and it is -1 when that
    // corner is missing.
    const int bottomRight = int(chrome().cornerIndices.indexOf(3));
    ASSERT_GE(bottomRight, 0);
    const QPointF from = onCanvas(corners[bottomRight]);
    pointer->drag({from, from + QPointF(20, 10), from + QPointF(40, 20)});
    const Mark after = *canvas->textMark();
    EXPECT_GT(after.style.fontSize, before.style.fontSize);
    EXPECT_EQ(after.points.first(), before.points.first()); // the top-left corner stays
    EXPECT_EQ(after.text, QStringLiteral("Grow"));
    // Scaling happens inside the session, so the document has nothing to undo yet.
    EXPECT_EQ(actions(), 0);

    canvas->undo();
    EXPECT_EQ(canvas->textMark()->style.fontSize, before.style.fontSize);
    EXPECT_EQ(canvas->textMark()->text, QStringLiteral("Grow"));
    canvas->redo();
    EXPECT_EQ(canvas->textMark()->style.fontSize, after.style.fontSize);
    // Undoing once more walks back into the typing.
    canvas->undo();
    canvas->undo();
    EXPECT_EQ(canvas->textSession()->text(), QStringLiteral("Gro"));
}

TEST_F(TextChromeFixture, FontSizeStopsAtItsLimits) {
    struct Case {
        double font;
        double scale;
        double expected;
    };
    // Columns are font size, requested scale and expected size. Results stay between 3 and 400: 3
    // * 0.5 = 1.5 becomes 3 and 300 * 2 = 600 becomes 400.
    const Case cases[] = {
        {400, 2, 400}, {400, 0.5, 200}, {3, 0.5, 3}, {3, 2, 6}, {20, 0.1, 10}, {300, 2, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        InkStyle style = model.style();
        style.fontSize = c.font;
        model.setStyle(style);
        canvas->hosting.outsideFrameHosted = true; // no window clip: every corner has its place
        openText({10, 10}, QStringLiteral("A"));
        // A corner drag step on the right edge by the box's own width doubles; by minus half, halves.
        const QList<Point> corners = chrome().cornerHandles();
        const int bottomRight = int(chrome().cornerIndices.indexOf(3));
        ASSERT_GE(bottomRight, 0);
        const QPointF from = onCanvas(corners[bottomRight]);
        const Rect e = chrome().editingRect;
        // One drag scales by at least 0.5 and at most 2, so the requested 0.1 halves a size of 20
        // to 10.
        const double s = std::clamp(c.scale, 0.5, 2.0);
        // Moving by (dx, dx) projects onto the box's diagonal as dx * (w + h) / (w * w + h * h),
        // which has to equal s - 1. For a 30 by 10 box and s = 2, dx is 1000 / 40 = 25.
        const double dx =
            (s - 1) * (e.width() * e.width() + e.height() * e.height()) / (e.width() + e.height());
        pointer->drag({from, from + QPointF(dx, dx)});
        EXPECT_NEAR(canvas->textMark()->style.fontSize, c.expected, 1e-6);
        canvas->cancelText();
    }
}

TEST_F(TextChromeFixture, AMoveKeepsTheBoxInsideTheImage) {
    openText({100, 150}, QStringLiteral("Move me"));
    const Rect border = chrome().border();
    const QPointF from = onCanvas({border.midX(), border.minY()});
    // The far target lies well outside the image; the box stops with its top left corner at the
    // origin and is not pushed out.
    pointer->drag({from, from + QPointF(10, 0), from + QPointF(-500, -500)});
    const Rect box = editorBounds();
    EXPECT_NEAR(box.minX(), 0, 1e-6);
    EXPECT_NEAR(box.minY(), 0, 1e-6);
    // The chrome moved with the text, so the border has to be located again before the second
    // grab.
    const QPointF again = onCanvas({chrome().border().midX(), chrome().border().minY()});
    pointer->drag({again, again + QPointF(10, 0), again + QPointF(900, 900)});
    const Rect moved = editorBounds();
    EXPECT_NEAR(moved.maxX(), 400, 1e-6);
    EXPECT_NEAR(moved.maxY(), 300, 1e-6);
    EXPECT_EQ(actions(), 0);
    // Two drags, two steps.
    canvas->undo();
    canvas->undo();
    EXPECT_EQ(canvas->textMark()->points.first(), (Point{100, 150}));
}

// However a session on an existing text ends, the history sees the whole session as one action or not
// at all, and the session's own steps (typing, moves, scaling) never outlive it.
TEST_F(TextChromeFixture, WhatEndsASessionAndWhatTheHistorySeesOfIt) {
    enum class End {
        commitKey,
        doneButton,
        pressElsewhere,
        textToolPress,
        escape,
        cancelButton,
        borderClick
    };
    const struct {
        const char* name;
        End end;
        bool committed;
    } cases[] = {
        {"Ctrl+Return commits", End::commitKey, true},
        {"Done commits", End::doneButton, true},
        {"a press off the text commits", End::pressElsewhere, true},
        {"a text tool press off the text commits and opens a new text", End::textToolPress, true},
        {"a border click commits and selects", End::borderClick, true},
        {"Escape discards", End::escape, false},
        {"Cancel discards", End::cancelButton, false},
    };
    const auto key = [this](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QCoreApplication::sendEvent(canvas.get(), &event);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Committing an empty scene removes what the previous case left, so the mark added next is
        // the only one.
        ASSERT_TRUE(model.commit(Scene()));
        const Mark original = addText({100, 150}, QStringLiteral("Old"));
        // A full copy, compared later to show that discarding or undoing restores the whole scene
        // and not just the text.
        const Scene before = scene();
        const qsizetype actionsBefore = actions();
        // The active tool decides what a press off the text does after committing: the text tool
        // opens a new text there, the select tool does not.
        model.selectTool(c.end == End::textToolPress ? Tool::text : Tool::select);
        canvas->beginText(original);
        ASSERT_TRUE(canvas->textSession());
        // A move through the border and some typing: two steps of the session's own undo.
        const QPointF grab = onCanvas({chrome().border().midX(), chrome().border().minY()});
        // Offsets count from the press, not from the previous point, so the text moves by (30, 20)
        // in total, from (100, 150) to (130, 170).
        pointer->drag({grab, grab + QPointF(10, 0), grab + QPointF(30, 20)});
        type(QStringLiteral("!"));
        ASSERT_EQ(canvas->textMark()->points.first(), (Point{130, 170}));
        EXPECT_TRUE(canvas->canUndoEditing());
        // Two session steps exist by now, yet the document's count has not changed.
        EXPECT_EQ(actions(), actionsBefore);

        switch (c.end) {
        case End::commitKey:
            key(Qt::Key_Return, Qt::ControlModifier);
            break;
        case End::doneButton:
            pointer->drag({onCanvas(chrome().doneRect().center())});
            break;
        case End::pressElsewhere:
        case End::textToolPress:
            // Far enough from the moved text at (130, 170) to miss its chrome.
            pointer->drag({{20, 280}});
            break;
        case End::escape:
            key(Qt::Key_Escape);
            break;
        case End::cancelButton:
            pointer->drag({onCanvas(chrome().cancelRect().center())});
            break;
        case End::borderClick: {
            // Read again after the move, since the earlier grab point no longer lies on the
            // border.
            const QPointF click = onCanvas({chrome().border().midX(), chrome().border().minY()});
            pointer->drag({click});
            break;
        }
        }

        if (c.end == End::textToolPress) {
            // The press that ended the session opened a fresh one where it landed, with nothing to undo.
            ASSERT_TRUE(canvas->textSession());
            EXPECT_NE(canvas->textMark()->id, original.id);
            EXPECT_EQ(canvas->textMark()->points.first(), (Point{20, 280}));
            EXPECT_FALSE(canvas->canUndoEditing());
            // The new empty session is closed here so that the shared checks below can expect none
            // to be open.
            canvas->cancelText();
        }
        EXPECT_FALSE(canvas->textSession());
        EXPECT_FALSE(canvas->textChrome());
        if (!c.committed) {
            // A discarded session leaves the journal untouched, including its move and its typing.
            EXPECT_EQ(actions(), actionsBefore);
            EXPECT_TRUE(scene() == before);
            // Undo is the document's again: it takes back the text's own creation.
            canvas->undo();
            EXPECT_TRUE(scene().marks().isEmpty());
            continue;
        }
        // Exactly one more action, although the session itself had two steps.
        ASSERT_EQ(actions(), actionsBefore + 1);
        ASSERT_EQ(scene().marks().size(), 1);
        const Mark& committed = scene().marks().first();
        EXPECT_EQ(committed.id, original.id);
        EXPECT_EQ(committed.text, QStringLiteral("Old!"));
        EXPECT_EQ(committed.points.first(), (Point{130, 170}));
        if (c.end == End::borderClick) {
            EXPECT_EQ(model.selected(), QSet<QUuid>{original.id});
        }
        // One document undo takes the whole session back, move and typing together.
        canvas->undo();
        EXPECT_TRUE(scene() == before);
    }
}

TEST_F(TextChromeFixture, ABorderClickSelectsTheTextAndAPressWithoutEffectRecordsNothing) {
    openText({100, 150}, QStringLiteral("Pick"));
    // Taken while the session is open, to recognise the committed mark after its end.
    const QUuid id = canvas->textMark()->id;
    // A press on a grip released where it began changes nothing and records no step.
    const QPointF grip = onCanvas(chrome().widthHandles.last());
    pointer->drag({grip});
    EXPECT_TRUE(canvas->textSession());
    canvas->undo();
    EXPECT_EQ(canvas->textSession()->text(), QStringLiteral("Pic")); // only the typing was undone
    // Puts back the letter that the undo removed.
    type("k");

    // Moving within the click slop is still a click.
    const Rect border = chrome().border();
    const QPointF click = onCanvas({border.midX(), border.minY()});
    // The border click commits the new text, switches to the select tool and selects it. An offset
    // of (2, 1) is too small to count as a move.
    pointer->drag({click, click + QPointF(2, 1)});
    EXPECT_FALSE(canvas->textSession());
    EXPECT_FALSE(canvas->textChrome());
    EXPECT_EQ(model.tool(), Tool::select);
    EXPECT_EQ(model.selected(), QSet<QUuid>{id});
    EXPECT_EQ(actions(), 1);
}

TEST_F(TextChromeFixture, WidthGripsFixAndDoubleClickFreesTheWidth) {
    canvas->hosting.outsideFrameHosted = true; // the narrowest text is taller than the image
    openText({100, 150}, QStringLiteral("Wrap these words"));
    EXPECT_FALSE(canvas->textMark()->textContainerWidth);
    // At zoom 1 the editor's width is also the width a grip drag starts from, so pulling the right
    // grip 40 to the left fixes it at natural - 40.
    const double natural = canvas->textEditorFrame().width();
    const QPointF right = onCanvas(chrome().widthHandles.last());
    pointer->drag({right, right - QPointF(20, 0), right - QPointF(40, 0)});
    ASSERT_TRUE(canvas->textMark()->textContainerWidth);
    EXPECT_NEAR(*canvas->textMark()->textContainerWidth, natural - 40, 1e-6);
    EXPECT_EQ(canvas->textMark()->points.first(), (Point{100, 150}));

    // The left grip keeps the right side where it is.
    const double rightSide = 100 + *canvas->textMark()->textContainerWidth;
    const QPointF left = onCanvas(chrome().widthHandles.first());
    pointer->drag({left, left + QPointF(15, 0)});
    EXPECT_NEAR(canvas->textMark()->points.first().x + *canvas->textMark()->textContainerWidth, rightSide,
                1e-6);
    // Never narrower than 8 points.
    const QPointF left2 = onCanvas(chrome().widthHandles.first());
    pointer->drag({left2, left2 + QPointF(1000, 0)});
    EXPECT_NEAR(*canvas->textMark()->textContainerWidth, 8, 1e-6);

    // Double-clicking a grip returns to automatic width, wrapping 8 points before the image's edge.
    ASSERT_EQ(chrome().widthHandles.size(), 2);
    const QPointF grip = onCanvas(chrome().widthHandles.last());
    // The same sequence Qt delivers for a real double-click: press, release, double-click,
    // release. The first pair changes nothing and so records no step.
    pointer->press(grip);
    pointer->release(grip);
    pointer->doubleClick(grip);
    pointer->release(grip);
    const double wrap = 400 - canvas->textMark()->points.first().x - 8;
    EXPECT_NEAR(*canvas->textWrapLimit(), wrap, 1e-6);
    // Automatic again, unless the text is wider than that wrap width, which then fixes it there.
    EXPECT_NEAR(canvas->textMark()->textContainerWidth.value_or(wrap), wrap, 1e-6);
    // Freeing the width is a step of its own, so one undo returns to the narrowest width of 8.
    canvas->undo();
    EXPECT_NEAR(*canvas->textMark()->textContainerWidth, 8, 1e-6);
}

TEST_F(TextChromeFixture, ALeftGripDragOnATurnedTextChangesWidthAlongItsAxis) {
    const Mark mark = addText({200, 60}, QStringLiteral("Upright"), std::numbers::pi / 2, 80.0);
    canvas->beginText(mark);
    // The right end of the text in canvas coordinates. It must stay put while the left grip moves,
    // which shows that the anchor is shifted along the turned axis.
    const Point rightBefore = canvas->textEditorToCanvas({canvas->textEditorFrame().width(), 0});
    // The text runs downwards: its left grip is above it, and dragging it down narrows the text.
    const QPointF left = onCanvas(chrome().widthHandles.first());
    // A net 30 points down the axis takes the width from 80 to 50.
    pointer->drag({left, left + QPointF(0, 10), left + QPointF(0, 30)});
    EXPECT_NEAR(*canvas->textMark()->textContainerWidth, 50, 1e-6);
    const Point rightAfter = canvas->textEditorToCanvas({canvas->textEditorFrame().width(), 0});
    EXPECT_NEAR(rightAfter.x, rightBefore.x, 1e-6);
    EXPECT_NEAR(rightAfter.y, rightBefore.y, 1e-6);
    // Sideways movement does not change the width.
    const QPointF again = onCanvas(chrome().widthHandles.first());
    pointer->drag({again, again + QPointF(30, 0)});
    EXPECT_NEAR(*canvas->textMark()->textContainerWidth, 50, 1e-6);
}

TEST_F(TextChromeFixture, DoneAndCancelActOnReleaseAndWaitForTheComposition) {
    openText({100, 150}, QStringLiteral("Done"));
    // Preedit text without a commit string puts the editor into composition, as when a word is
    // being spelled out.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(canvas.get(), &composing);
    EXPECT_FALSE(chrome().actionsEnabled);
    const QPointF done = onCanvas(chrome().doneRect().center());
    // The click on Done is swallowed during the composition, so the session stays open with its
    // text.
    pointer->drag({done});
    EXPECT_TRUE(canvas->textSession());
    // No chrome gesture starts while the input method composes.
    const QPointF corner = onCanvas(chrome().cornerHandles().last());
    const double font = canvas->textMark()->style.fontSize;
    pointer->drag({corner, corner + QPointF(30, 30)});
    EXPECT_EQ(canvas->textMark()->style.fontSize, font);

    // An empty preedit with a commit string ends the composition and inserts the character, which
    // enables the buttons again.
    QInputMethodEvent commit({}, {});
    commit.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(canvas.get(), &commit);
    EXPECT_TRUE(chrome().actionsEnabled);
    pointer->drag({onCanvas(chrome().doneRect().center())});
    EXPECT_FALSE(canvas->textSession());
    ASSERT_EQ(actions(), 1);
    EXPECT_EQ(scene().marks().last().text, QStringLiteral("Done你"));

    openText({100, 150}, QStringLiteral("Gone"));
    pointer->drag({onCanvas(chrome().cancelRect().center())});
    EXPECT_FALSE(canvas->textSession());
    // Cancelling a new text leaves no trace; the single action is the text committed before.
    EXPECT_EQ(actions(), 1);
}

TEST_F(TextChromeFixture, TheChromeMenuOffersItsActionsOnlyWhereTheChromeTakesClicks) {
    openText({100, 150}, QStringLiteral("Menu text that is long"));
    const QPointF grip = onCanvas(chrome().widthHandles.last());
    // Fixing the width first gives the menu's first item something to undo.
    pointer->drag({grip, grip - QPointF(30, 0)});
    ASSERT_TRUE(canvas->textMark()->textContainerWidth);
    // Over the text itself and away from the chrome there is no menu, so the call returns null.
    EXPECT_EQ(canvas->textChromeMenu(onCanvas(chrome().editingRect.center())), nullptr);
    EXPECT_EQ(canvas->textChromeMenu(QPointF(5, 5)), nullptr);
    // The buttons are controls of their own: no chrome menu over them, but over the bar around them.
    ASSERT_FALSE(chrome().toolbarRect().isEmpty());
    EXPECT_EQ(canvas->textChromeMenu(onCanvas(chrome().doneRect().center())), nullptr);
    EXPECT_EQ(canvas->textChromeMenu(onCanvas(chrome().cancelRect().center())), nullptr);
    const Rect bar = chrome().toolbarRect();
    // The caller owns the returned menu, so it is wrapped to be deleted even when only its
    // existence matters. The point 2 inside the bar's left end lies beside the buttons.
    EXPECT_TRUE(std::unique_ptr<QMenu>(canvas->textChromeMenu(onCanvas({bar.minX() + 2, bar.midY()}))));

    const auto titles = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    std::unique_ptr<QMenu> menu(canvas->textChromeMenu(onCanvas(chrome().widthHandles.last())));
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu.get()),
              (QStringList{"Fit text width", "Select whole text", "-", "Finish text", "Cancel text"}));
    // The first item frees the width just as a grip's double-click does, and one undo brings the
    // fixed width back.
    menu->actions().first()->trigger();
    EXPECT_FALSE(canvas->textMark()->textContainerWidth);
    canvas->undo();
    EXPECT_TRUE(canvas->textMark()->textContainerWidth);

    // While the input method composes every item is disabled.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(canvas.get(), &composing);
    // The menu is built anew because its items take their enabled state from the moment it is
    // created.
    std::unique_ptr<QMenu> quiet(canvas->textChromeMenu(onCanvas(chrome().widthHandles.last())));
    ASSERT_TRUE(quiet);
    for (QAction* action : quiet->actions())
        EXPECT_TRUE(action->isSeparator() || !action->isEnabled());
}

TEST_F(TextChromeFixture, AStyleChangeIsUndoneInsideTheSession) {
    openText({100, 150}, QStringLiteral("Styled"));
    const InkStyle before = canvas->textMark()->style;
    InkStyle red = before;
    red.color = InkColor{1, 0, 0, 1};
    red.fontSize = before.fontSize + 10;
    // The change applies to the edited text and to the model's current style together, so both are
    // checked here and again after each undo.
    ASSERT_TRUE(propertyCanvas::updateEditingStyle(*canvas, red));
    EXPECT_EQ(canvas->textMark()->style, red);
    EXPECT_EQ(model.style(), red);
    EXPECT_EQ(actions(), 0);

    canvas->undo();
    EXPECT_EQ(canvas->textMark()->style, before);
    EXPECT_EQ(model.style(), before);
    // Undoing the style takes back that step alone; the typed text stays.
    EXPECT_EQ(canvas->textSession()->text(), QStringLiteral("Styled"));
    canvas->redo();
    EXPECT_EQ(canvas->textMark()->style, red);
    // An undo while the input method composes is refused and keeps its step for later.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(canvas.get(), &composing);
    canvas->undo();
    EXPECT_EQ(canvas->textMark()->style, red);
    // An event with neither preedit nor commit string abandons the composition and inserts
    // nothing.
    QInputMethodEvent abandoned({}, {});
    QCoreApplication::sendEvent(canvas.get(), &abandoned);
    EXPECT_TRUE(canvas->canUndoEditing());
    canvas->undo();
    EXPECT_EQ(canvas->textMark()->style, before);
    // The style is redone before typing, so the committed mark has to carry both the red style and
    // the extra character.
    canvas->redo();
    type("!");
    ASSERT_TRUE(canvas->finishText());
    ASSERT_EQ(actions(), 1);
    EXPECT_EQ(scene().marks().last().style, red);
    EXPECT_EQ(scene().marks().last().text, QStringLiteral("Styled!"));
    // The session's steps are gone with it: undo now acts on the history.
    canvas->undo();
    EXPECT_TRUE(scene().marks().isEmpty());
}

TEST_F(TextChromeFixture, TheOpacitySliderPreviewsOnTheCanvasAndCommitsOnce) {
    model.selectTool(Tool::select);
    const Mark a = addText({40, 40}, QStringLiteral("A"));
    const Mark b = addText({40, 120}, QStringLiteral("B"));
    model.setSelected({a.id, b.id});
    const qsizetype before = actions();
    ASSERT_TRUE(propertyCanvas::beginPropertyStylePreview(*canvas));
    for (double opacity : {0.8, 0.5, 0.3}) {
        // Starting from the style the property bar would show means opacity is the one value
        // changed.
        InkStyle style = propertyInkStyle(model, canvas.get());
        style.opacity = opacity;
        propertyCanvas::previewPropertyStyle(*canvas, style);
        // The scenes are held here: a loop over a temporary's member would read a destroyed list.
        const Scene previewed = canvas->chromeScene();
        for (const Mark& m : previewed.marks())
            EXPECT_DOUBLE_EQ(m.style.opacity, opacity);
        const Scene stored = scene();
        for (const Mark& m : stored.marks())
            EXPECT_DOUBLE_EQ(m.style.opacity, 1);
    }
    InkStyle last = propertyInkStyle(model, canvas.get());
    last.opacity = 0.3;
    EXPECT_TRUE(propertyCanvas::finishPropertyStylePreview(*canvas, last));
    // Two marks and three preview steps still make one action, and the undo below restores both
    // marks together.
    EXPECT_EQ(actions(), before + 1);
    for (const Mark& m : scene().marks())
        EXPECT_DOUBLE_EQ(m.style.opacity, 0.3);
    canvas->undo();
    for (const Mark& m : scene().marks())
        EXPECT_DOUBLE_EQ(m.style.opacity, 1);

    // A key that cancels the gesture ends the preview: the release applies nothing.
    ASSERT_TRUE(propertyCanvas::beginPropertyStylePreview(*canvas));
    propertyCanvas::previewPropertyStyle(*canvas, last);
    QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.get(), &arrow);
    // The finish call returns false when the preview is already over, and the stored marks keep
    // their opacity.
    EXPECT_FALSE(propertyCanvas::finishPropertyStylePreview(*canvas, last));
    for (const Mark& m : scene().marks())
        EXPECT_DOUBLE_EQ(m.style.opacity, 1);
}

TEST_F(TextChromeFixture, TheChromeExplainsItselfAsTooltipAndAccessibleGroup) {
    const QString help = QStringLiteral(
        "Click the border to select the whole text object; Delete removes it. Drag the border to move. Side "
        "grips change width; double-click a side grip restores automatic width. Corners change font size. "
        "Double-click or Return edits text. Ctrl+Return finishes; Escape cancels.");
    openText({100, 150}, QStringLiteral("Explained"));
    const Rect border = chrome().border();
    struct Case {
        const char* name;
        QPointF point;
        bool tip;
    };
    // The points are worked out while the session is open, since they depend on the current
    // chrome. All chrome parts share one help text, while the text and the area outside give an
    // empty string.
    const Case cases[] = {
        {"border", onCanvas({border.midX(), border.minY()}), true},
        {"corner", onCanvas(chrome().cornerHandles().first()), true},
        {"width grip", onCanvas(chrome().widthHandles.last()), true},
        {"text", onCanvas(chrome().editingRect.center()), false},
        {"outside", QPointF(5, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canvas->textChromeToolTip(c.point), c.tip ? help : QString());
    }

    // Searches the canvas's accessible children for a grouping element and returns null when there
    // is none. It is called again after the session ends, because the earlier pointer must not be
    // used then.
    const auto chromeElement = [&]() -> QAccessibleInterface* {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(canvas.get());
        for (int i = 0; i < face->childCount(); ++i)
            if (face->child(i)->role() == QAccessible::Grouping)
                return face->child(i);
        return nullptr;
    };
    QAccessibleInterface* group = chromeElement();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->text(QAccessible::Name), "Text editing controls");
    EXPECT_EQ(group->text(QAccessible::Help), help);
    // Qt keeps one interface per object, so comparing the pointers is enough to identify the
    // canvas as parent.
    EXPECT_EQ(group->parent(), QAccessible::queryAccessibleInterface(canvas.get()));

    ASSERT_TRUE(canvas->finishText());
    EXPECT_EQ(chromeElement(), nullptr);
    EXPECT_TRUE(canvas->textChromeToolTip(QPointF(100, 150)).isEmpty());
}

TEST_F(TextChromeFixture, AccessibilityHearsTheTextSessionBeginAndEnd) {
    // The update handler is a plain function pointer, so its lambda cannot capture the local list
    // and reaches it through this static pointer.
    static QList<QAccessible::Event>* heard = nullptr;
    QList<QAccessible::Event> events;
    heard = &events;
    QAccessible::setActive(true);
    const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (heard)
            heard->append(event->type());
    });
    // Where the platform cannot turn accessibility on no events would arrive, so the test restores
    // the old handler and skips.
    if (!QAccessible::isActive()) {
        QAccessible::installUpdateHandler(previous);
        GTEST_SKIP() << "no accessibility on this platform";
    }
    openText({100, 150}, QStringLiteral("Heard"));
    EXPECT_TRUE(events.contains(QAccessible::ObjectReorder));
    EXPECT_TRUE(events.contains(QAccessible::Focus));
    // Cleared between phases so that an event from the opening cannot satisfy a check on the
    // ending.
    events.clear();
    ASSERT_TRUE(canvas->finishText());
    EXPECT_TRUE(events.contains(QAccessible::ObjectReorder));
    events.clear();
    const Mark mark = scene().marks().last();
    canvas->beginText(mark);
    const Rect border = chrome().border();
    pointer->drag({onCanvas({border.midX(), border.minY()})});
    EXPECT_TRUE(events.contains(QAccessible::SelectionWithin));
    // The old handler returns and the pointer is reset while the list still exists, so a later
    // event cannot be appended to a destroyed list.
    QAccessible::installUpdateHandler(previous);
    heard = nullptr;
}

// A field that keeps the keyboard when its text is refused, as the property fields do.
class RefusingField : public QLineEdit {
protected:
    // The refusal is flagged during the focus change itself, so a caller sees it right after
    // taking the focus away. Taking the focus back waits for the event loop, after which the flag
    // is cleared.
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        setProperty(CanvasView::fieldRefusesLeavingProperty, true);
        QTimer::singleShot(0, this, [this] {
            setFocus();
            setProperty(CanvasView::fieldRefusesLeavingProperty, false);
        });
    }
};

TEST_F(TextChromeFixture, APendingPropertyFieldIsFinishedBeforeACommand) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    // Created without a parent; adding it to the layout makes the window its parent and owner.
    auto* refusing = new RefusingField;
    layout->addWidget(field);
    layout->addWidget(refusing);
    canvas->setParent(&window);
    int committed = 0;
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++committed; });

    EXPECT_FALSE(canvas->hasPendingPropertyField());
    field->setFocus();
    // Giving the field focus is followed by a real edit, so finishing it has something to commit.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(field, &typed);
    EXPECT_TRUE(canvas->hasPendingPropertyField());
    // Preserving the field's own window leaves it editing.
    EXPECT_TRUE(canvas->finishPropertyFieldEditing(&window));
    EXPECT_TRUE(canvas->hasPendingPropertyField());
    // Without a window to preserve, the field loses the keyboard and emits editingFinished exactly
    // once.
    EXPECT_TRUE(canvas->finishPropertyFieldEditing());
    EXPECT_EQ(committed, 1);
    EXPECT_FALSE(canvas->hasPendingPropertyField());

    // The canvas's own text editing is not a property field.
    openText({100, 150}, QStringLiteral("Mine"));
    canvas->setFocus();
    EXPECT_FALSE(canvas->hasPendingPropertyField());
    EXPECT_TRUE(canvas->finishText());

    // A field that refuses to let go refuses the command; so does an open composition.
    refusing->setFocus();
    EXPECT_FALSE(canvas->finishPropertyFieldEditing());
    // Runs the refusing field's zero timer, which returns the focus and clears its flag, before
    // another field is tried.
    QCoreApplication::processEvents();
    field->setFocus();
    // Stands in for an input method composing in the focused field. The command is refused and the
    // field keeps its edit.
    canvas->markedFieldTextQuery = [] {
        return true;
    };
    EXPECT_FALSE(canvas->finishPropertyFieldEditing());
    EXPECT_TRUE(canvas->hasPendingPropertyField());
    canvas->markedFieldTextQuery = nullptr;
    // The fixture owns the canvas, so it is detached before the window is destroyed; as a child it
    // would be deleted twice.
    canvas->setParent(nullptr);
}

} // namespace
} // namespace zavo::test
