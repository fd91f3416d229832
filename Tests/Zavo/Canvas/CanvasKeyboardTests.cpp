/*
 * Sends key events, and in one test input-method events, straight to the canvas or a neighbouring
 * field, then checks two things: whether the canvas kept the key and what changed in the model. An
 * accepted event means the canvas used the key, while an ignored one is left for its surroundings,
 * such as a window shortcut. Marks are committed directly to the model without any drawing, which
 * costs one action each, so the action baselines are read afterwards. Tests that hand the canvas
 * to another owner also drop the pointer driver before that owner goes away.
 */
#include "Canvas/FieldCompositionWatch.h"
#include "CanvasTestSupport.h"
#include "Editing/EditorKeys.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavo::test {
namespace {

InkStyle ink() {
    return InkStyle(InkColor(0.2, 0.4, 0.9, 1), 4, 18, false, QString());
}

struct KeyboardFixture : CanvasFixture {
    // True when the canvas used the key; false when it went on to the next responder.
    bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        // Qt creates key events already accepted, so the result is false only if a handler ignored
        // the event. sendEvent delivers synchronously, which is why the flag can be read right
        // away.
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        QCoreApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    }
    void release(int code) {
        QKeyEvent event(QEvent::KeyRelease, code, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
    }
    // Commits one mark as one action and returns a copy with the same id. Later commits do not
    // update that copy, so tests use it for its id or as the base for a replacement.
    Mark add(Tool tool, QList<Point> points, const QString& text = {}) {
        Mark mark(tool, std::move(points), text, ink(), 1);
        Scene s = scene();
        s.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(model.commit(s));
        return mark;
    }
};

TEST_F(KeyboardFixture, ArrowsMoveTheSelectionByOneOrTenWithOneActionEach) {
    const Mark mark = add(Tool::rectangle, {{20, 20}, {60, 50}});
    model.setSelected({mark.id});
    // The steps add up on one mark: from (20, 20) one right, one down, then ten left and ten up
    // with Shift give (11, 11).
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        Point first;
    } cases[] = {
        {Qt::Key_Right, Qt::NoModifier, {21, 20}},
        {Qt::Key_Down, Qt::NoModifier, {21, 21}},
        {Qt::Key_Left, Qt::ShiftModifier, {11, 21}},
        {Qt::Key_Up, Qt::ShiftModifier, {11, 11}},
    };
    for (const auto& c : cases) {
        const qsizetype before = actions();
        EXPECT_TRUE(key(c.key, c.modifiers));
        EXPECT_EQ(actions(), before + 1);
        EXPECT_EQ(scene().marks().first().points.first(), c.first);
    }
    // With Ctrl held an arrow belongs to the window.
    EXPECT_FALSE(key(Qt::Key_Right, Qt::ControlModifier));
    // The refused key must not have moved the mark either.
    EXPECT_EQ(scene().marks().first().points.first(), (Point{11, 11}));
}

TEST_F(KeyboardFixture, ToolKeysFollowTheStoredTable) {
    // A row without a stored value runs on the built-in table. A stored dictionary replaces that
    // table whole instead of merging with it: once the pen is bound to x, the default V picks
    // nothing.
    const struct {
        const char* name;
        std::optional<DefaultsValue> stored;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool used;
        Tool tool; // the tool afterwards; every case starts from the ellipse
    } cases[] = {
        {"letter", std::nullopt, Qt::Key_R, Qt::NoModifier, true, Tool::rectangle},
        {"shift only changes the case", std::nullopt, Qt::Key_R, Qt::ShiftModifier, true, Tool::rectangle},
        {"ctrl goes on", std::nullopt, Qt::Key_R, Qt::ControlModifier, false, Tool::ellipse},
        {"unbound letter goes on", std::nullopt, Qt::Key_Z, Qt::NoModifier, false, Tool::ellipse},
        {"shift-h without a line picks highlight", std::nullopt, Qt::Key_H, Qt::ShiftModifier, true,
         Tool::highlight},
        {"replaced table", DefaultsValue(DefaultsValue::Dictionary{{"pen", "x"}}), Qt::Key_X, Qt::NoModifier,
         true, Tool::pen},
        {"old default gone", DefaultsValue(DefaultsValue::Dictionary{{"pen", "x"}}), Qt::Key_V,
         Qt::NoModifier, false, Tool::ellipse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the table left by the row before; otherwise a later row without a stored value
        // would still see it.
        defaults.values.erase(EditorKeys::defaultsKey);
        if (c.stored)
            defaults.set(EditorKeys::defaultsKey, *c.stored);
        model.selectTool(Tool::ellipse);
        // No text is passed with the event, so the key code and modifiers alone must lead to the
        // tool.
        EXPECT_EQ(key(c.key, c.modifiers), c.used);
        EXPECT_EQ(model.tool(), c.tool);
    }
}

TEST_F(KeyboardFixture, MosaicKeyWithoutAnImageReportsAndKeepsTheTool) {
    makeCanvas({200, 150}, std::nullopt);
    defaults.set(EditorKeys::defaultsKey, DefaultsValue::Dictionary{{"mosaic", "m"}});
    model.selectTool(Tool::pen);
    // The key counts as used although the tool stays the same: it was bound and the refusal was
    // reported, so nothing else should act on it.
    EXPECT_TRUE(key(Qt::Key_M));
    EXPECT_EQ(model.tool(), Tool::pen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], CanvasView::mosaicNeedsImageMessage.toStdString());
}

TEST_F(KeyboardFixture, ReturnOpensOnlyASingleEditableText) {
    const Mark text = add(Tool::text, {{30, 30}}, "Hello");
    const Mark other = add(Tool::rectangle, {{80, 80}, {100, 100}});
    Mark locked = add(Tool::text, {{30, 90}}, "Fixed");
    Scene s = scene();
    locked.locked = true;
    // Index 2 because the locked text was the third mark added; the replacement keeps its id.
    s.replaceMark(2, locked);
    ASSERT_TRUE(model.commit(s));

    // Two marks are refused even though one of them is an editable text, since Return needs a
    // single target.
    model.setSelected({text.id, other.id});
    EXPECT_FALSE(key(Qt::Key_Return));
    model.setSelected({locked.id});
    EXPECT_FALSE(key(Qt::Key_Return));
    EXPECT_FALSE(canvas->textMark());
    model.setSelected({text.id});
    EXPECT_TRUE(key(Qt::Key_Return));
    ASSERT_TRUE(canvas->textMark());
    EXPECT_EQ(canvas->textMark()->id, text.id);
}

TEST_F(KeyboardFixture, EscapeEndsTheGestureFirstThenTheSelection) {
    const Mark mark = add(Tool::rectangle, {{20, 20}, {60, 50}});
    model.selectTool(Tool::select);
    int toolChanges = 0;
    canvas->onToolChanged = [&] {
        ++toolChanges;
    };
    // Starts on empty ground and drags up and left across the rectangle, so the marquee is open
    // and has already selected the mark when Escape arrives.
    pointer->press({120, 120});
    pointer->move({10, 10});
    ASSERT_TRUE(canvas->marquee());
    EXPECT_EQ(model.selected(), QSet<QUuid>{mark.id});
    // Counted just before the key, so notifications from the press and the move cannot satisfy the
    // check below.
    const int beforeEscape = toolChanges;
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(canvas->marquee());
    EXPECT_GT(toolChanges, beforeEscape);
    // The late release of the cancelled marquee must change nothing.
    pointer->release({10, 10});
    EXPECT_EQ(model.selected(), QSet<QUuid>{mark.id}); // the cancelled marquee's selection stays

    // With no gesture left to end, the same key now clears the selection. Neither Escape is
    // recorded; the one action counted below comes from adding the mark.
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(model.selected().isEmpty());
    EXPECT_EQ(actions(), 1);
}

TEST_F(KeyboardFixture, DeleteWithOrWithoutCtrlRemovesTheEditableSelection) {
    for (int code : {Qt::Key_Backspace, Qt::Key_Delete}) {
        for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ControlModifier}) {
            // A new mark for each of the four combinations, since the previous round has deleted
            // its own and left the scene empty.
            const Mark mark = add(Tool::rectangle, {{20, 20}, {60, 50}});
            model.setSelected({mark.id});
            const qsizetype before = actions();
            EXPECT_TRUE(key(code, modifiers));
            EXPECT_EQ(actions(), before + 1);
            EXPECT_TRUE(scene().marks().isEmpty());
        }
    }
}

TEST_F(KeyboardFixture, KeysThatChangeTheSelectionTellAssistiveTools) {
    // The handler is a plain function pointer and its lambda cannot capture, so it reaches the
    // local list through this static pointer. The pointer is set back to null before the list goes
    // out of scope.
    static QList<QAccessible::Event>* heard = nullptr;
    QList<QAccessible::Event> events;
    heard = &events;
    QAccessible::setActive(true);
    const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (heard)
            heard->append(event->type());
    });
    // Accessibility may stay off on a platform even after the request. The previous handler is put
    // back before skipping, because the installation is global to the process.
    if (!QAccessible::isActive()) {
        QAccessible::installUpdateHandler(previous);
        heard = nullptr;
        GTEST_SKIP() << "no accessibility on this platform";
    }
    model.selectTool(Tool::select);
    const struct {
        const char* name;
        bool marquee;
        int key;
    } cases[] = {
        {"escape with a selection", false, Qt::Key_Escape},
        {"escape during a marquee", true, Qt::Key_Escape},
        {"delete", false, Qt::Key_Delete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mark mark = add(Tool::rectangle, {{20, 20}, {60, 50}});
        model.setSelected({mark.id});
        if (c.marquee) {
            pointer->press({120, 120});
            pointer->move({10, 10});
            ASSERT_TRUE(canvas->marquee());
        }
        // Selecting the mark and opening the marquee may announce changes themselves; only what
        // the key causes should count.
        events.clear();
        EXPECT_TRUE(key(c.key));
        EXPECT_TRUE(events.contains(QAccessible::SelectionWithin));
        // Ends the press of this row so that the next one starts with the button up.
        if (c.marquee)
            pointer->release({10, 10});
    }
    QAccessible::installUpdateHandler(previous);
    heard = nullptr;
}

TEST_F(KeyboardFixture, TabWalksTheVisibleObjectsInLayerOrder) {
    const Mark a = add(Tool::rectangle, {{10, 10}, {20, 20}});
    Mark hidden = add(Tool::rectangle, {{30, 30}, {40, 40}});
    const Mark c = add(Tool::rectangle, {{50, 50}, {60, 60}});
    Scene s = scene();
    hidden.visible = false;
    s.replaceMark(1, hidden);
    ASSERT_TRUE(model.commit(s));

    // Qt reports Shift+Tab as Backtab. Tab then wraps from the last mark to the first, and the
    // next Tab steps over the hidden mark between them.
    EXPECT_TRUE(key(Qt::Key_Backtab, Qt::ShiftModifier)); // nothing selected: the last one
    EXPECT_EQ(model.selected(), QSet<QUuid>{c.id});
    EXPECT_TRUE(key(Qt::Key_Tab));
    EXPECT_EQ(model.selected(), QSet<QUuid>{a.id});
    EXPECT_TRUE(key(Qt::Key_Tab));
    EXPECT_EQ(model.selected(), QSet<QUuid>{c.id});

    Scene none = scene();
    none.updateMarks([](MarkList& marks) {
        for (qsizetype i = 0; i < marks.size(); ++i)
            marks[i].visible = false;
    });
    ASSERT_TRUE(model.commit(none));
    // With nothing visible to select the key is left unused, so Tab stays available to its
    // surroundings.
    EXPECT_FALSE(key(Qt::Key_Tab));
}

TEST_F(KeyboardFixture, SelectionModeArrowsMoveAndResizeInImagePixelsInsideTheImage) {
    canvas->setSelectionMode(true);
    canvas->setSelectionRect(Rect(185, 20, 10, 10));
    // The rows build on each other. Ten to the right of 185 would put the right edge at 205,
    // outside the 200 wide image, so the rectangle stops at 190 with its size unchanged.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        Rect expected;
    } cases[] = {
        {Qt::Key_Right, Qt::ShiftModifier, Rect(190, 20, 10, 10)}, // held inside the image
        {Qt::Key_Up, Qt::NoModifier, Rect(190, 19, 10, 10)},
        {Qt::Key_Left, Qt::ShiftModifier, Rect(180, 19, 10, 10)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(key(c.key, c.modifiers));
        EXPECT_EQ(*canvas->selectionRect(), c.expected);
    }
    // Alt resizes instead of moving: Down with Shift grows the height from 10 to 20, and Left
    // without Shift cuts the width from 10 to 9.
    EXPECT_TRUE(key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_EQ(canvas->selectionRect()->height(), 20);
    EXPECT_TRUE(key(Qt::Key_Left, Qt::AltModifier));
    EXPECT_EQ(canvas->selectionRect()->width(), 9);
    // Keys without a meaning here are swallowed; Space does not enter pan mode.
    EXPECT_TRUE(key(Qt::Key_R));
    EXPECT_TRUE(key(Qt::Key_Space));
    EXPECT_FALSE(canvas->isSpaceDown);
    // Moving and resizing this rectangle is not part of the scene's history.
    EXPECT_EQ(actions(), 0);

    bool cancelled = false;
    canvas->onCancelSelection = [&] {
        cancelled = true;
    };
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(canvas->selectionMode());
}

TEST_F(KeyboardFixture, SpacePansOnlyInsideAScrollArea) {
    EXPECT_FALSE(key(Qt::Key_Space));
    EXPECT_FALSE(canvas->isSpaceDown);

    QScrollArea area;
    // The scroll area takes ownership of its widget, so the fixture has to give the canvas up or
    // it would be deleted twice. The key helper goes through the fixture's canvas and cannot be
    // used from here on.
    CanvasView* view = canvas.release();
    area.setWidget(view);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    EXPECT_TRUE(view->isSpaceDown);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &up);
    EXPECT_FALSE(view->isSpaceDown);
    // The pointer driver works on the canvas, which dies with the local scroll area before the
    // fixture is torn down.
    pointer.reset();
}

// A canvas whose host names no watch of its own still refuses its keys while a text field of its window
// composes: the key would change the scene under the unfinished text.
TEST_F(KeyboardFixture, KeysWaitWhileAFieldOfTheCanvasWindowComposes) {
    FieldCompositionWatch::shared();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    CanvasView* view = canvas.get();
    layout->addWidget(field);
    // The layout makes the canvas a child of the window, which then owns it. Adding a mark further
    // down still works because that goes through the model.
    layout->addWidget(canvas.release());
    field->setFocus();
    const Mark mark = add(Tool::rectangle, {{20, 20}, {60, 50}});
    model.setSelected({mark.id});

    // Preedit text without a commit string leaves the composition open.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &composing);
    EXPECT_TRUE(view->hasMarkedFieldText());
    QKeyEvent refused(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &refused);
    EXPECT_EQ(scene().marks().size(), 1);

    // An empty preedit together with a commit string ends the composition, after which the same
    // Delete key goes through.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(field, &committed);
    EXPECT_FALSE(view->hasMarkedFieldText());
    QKeyEvent taken(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &taken);
    EXPECT_TRUE(scene().marks().isEmpty());
    pointer.reset();
}

} // namespace
} // namespace zavo::test
