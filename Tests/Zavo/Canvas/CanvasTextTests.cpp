/*
 * Drives the canvas's text editing with synthetic key, input-method and pointer events, then
 * checks the open session, the scene's marks and the number of recorded actions. Typed text lives
 * in the session and reaches the scene as one action when the session is finished, while
 * cancelling drops it. A pending composition or a property field that is composing holds the
 * session open, so the tests must clear that state before they can finish or cancel.
 */
#include "CanvasTestSupport.h"
#include "Editing/TextEditingSession.h"
#include "GoldenImage.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <numbers>

namespace zavo::test {
namespace {

struct TextFixture : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        model.selectTool(Tool::text);
    }
    // A Qt key event starts out accepted, so false means that delivery explicitly ignored it.
    // Delivery is synchronous, which lets a test check the result on its next line.
    bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        QCoreApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    }
    // Sends one press per UTF-16 unit with key code 0, so only the event's text carries the
    // character. An empty string sends nothing, which the emptied-text cases rely on.
    void type(const QString& text) {
        for (QChar c : text)
            key(0, Qt::NoModifier, QString(c));
    }
    // Preedit text is only pending, and a commit string turns into real text. Calling it with both
    // empty clears a pending composition without inserting anything.
    void compose(const QString& preedit, const QString& commit = {}) {
        QInputMethodEvent event(preedit, {});
        if (!commit.isEmpty())
            event.setCommitString(commit);
        QCoreApplication::sendEvent(canvas.get(), &event);
    }
    // Gives an empty string both for no session and for an empty one, so tests check textSession()
    // separately.
    QString shown() const { return canvas->textSession() ? canvas->textSession()->shownText() : QString(); }
};

TEST_F(TextFixture, ChineseCompositionCommitsNothingUntilTheInputMethodDoes) {
    pointer->drag({{30, 40}});
    ASSERT_TRUE(canvas->textSession());
    type("Hi ");
    // The input method composes pinyin, then shows the characters, then commits them.
    for (const QString& preedit : {QStringLiteral("n"), QStringLiteral("ni"), QStringLiteral("nih"),
                                   QStringLiteral("nihao"), QStringLiteral("你好")}) {
        compose(preedit);
        EXPECT_EQ(shown(), "Hi " + preedit);
        canvas->setZoom(2); // refused while composing
        EXPECT_EQ(canvas->zoom(), 1);
        EXPECT_EQ(canvas->textMark()->text, "Hi "); // the pending composition is not text
        // Neither commit nor the keys that would end the session act while it is pending.
        EXPECT_FALSE(canvas->finishText());
        // Both keys are accepted although they end nothing; the session is still there at the end
        // of each round.
        EXPECT_TRUE(key(Qt::Key_Return, Qt::ControlModifier));
        EXPECT_TRUE(key(Qt::Key_Escape));
        canvas->cancelText();
        ASSERT_TRUE(canvas->textSession());
    }
    EXPECT_EQ(actions(), 0);
    // The empty preedit clears the pending characters while the commit string inserts them, so
    // they appear once.
    compose({}, QStringLiteral("你好"));
    EXPECT_EQ(canvas->textMark()->text, "Hi 你好");
    EXPECT_TRUE(key(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_FALSE(canvas->textSession());
    ASSERT_EQ(actions(), 1);
    EXPECT_EQ(scene().marks().last().text, "Hi 你好");
    EXPECT_EQ(scene().marks().last().points.first(), (Point{30, 40}));
}

TEST_F(TextFixture, KeysEditTheTextAndUndoStaysInsideTheSession) {
    pointer->drag({{30, 40}});
    type("abc");
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    type("d");
    EXPECT_EQ(shown(), "ab\nd");
    EXPECT_TRUE(canvas->canUndoEditing());
    // Takes back only the typed "d"; the line break before it stays.
    canvas->undo();
    EXPECT_EQ(shown(), "ab\n");
    canvas->redo();
    EXPECT_EQ(shown(), "ab\nd");
    // Selecting everything first makes the next typed character replace the whole text.
    key(Qt::Key_A, Qt::ControlModifier);
    type("x");
    EXPECT_EQ(shown(), "x");
    EXPECT_EQ(actions(), 0);
    EXPECT_TRUE(canvas->hasUncommittedText());
    EXPECT_TRUE(canvas->finishText());
    EXPECT_EQ(actions(), 1);

    // A fresh session starts without the old steps; after it, undo is the document's again.
    model.selectTool(Tool::select);
    // Lands near the point (30, 40) where the text was placed, which reopens the committed mark
    // instead of starting a new one.
    pointer->doubleClick({32, 45});
    ASSERT_TRUE(canvas->textSession());
    EXPECT_FALSE(canvas->hasUncommittedText());
    EXPECT_FALSE(canvas->canUndoEditing());
    type("y");
    key(Qt::Key_Escape);
    EXPECT_FALSE(canvas->textSession());
    EXPECT_EQ(scene().marks().last().text, "x");
    // With the session closed, this reverts the one recorded action, the one that added "x"; the
    // escaped "y" never became an action.
    canvas->undo();
    EXPECT_TRUE(scene().marks().isEmpty());
}

TEST_F(TextFixture, CommitOutcomes) {
    const struct {
        const char* name;
        bool existing;
        QString typed; // replaces the whole text
        qsizetype actions;
        qsizetype marks;
    } cases[] = {
        {"new empty text leaves nothing", false, "", 0, 0},
        {"new text is appended", false, "new", 1, 1},
        {"spaces are text", false, "  ", 1, 1},
        {"unchanged text records nothing", true, "old", 0, 1},
        {"emptied text is removed", true, "", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene start;
        Mark old(Tool::text, {{50, 50}}, "old", model.style(), 1);
        if (c.existing)
            start.updateMarks([&](MarkList& marks) { marks.append(old); });
        ASSERT_TRUE(model.commit(start));
        // Read after the starting scene is committed, so that the setup does not count towards the
        // case's own actions.
        const qsizetype before = actions();
        if (c.existing)
            canvas->beginText(old);
        else
            pointer->drag({{50, 50}});
        ASSERT_TRUE(canvas->textSession());
        // Clears the old text so that typing replaces it. Retyping "old" ends with the same text,
        // and finishing then succeeds with no action recorded.
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        type(c.typed);
        EXPECT_TRUE(canvas->finishText());
        EXPECT_EQ(actions() - before, c.actions);
        EXPECT_EQ(scene().marks().size(), c.marks);
    }
}

TEST_F(TextFixture, NewTextWrapsBeforeTheRightEdgeAndTheWidthBecomesFixedWhenOutgrown) {
    const struct {
        double x;
        double limit;
    } cases[] = {{170, 40}, {20, 172}, {192, 40}};
    // The expected limits fit 192 - x with a floor of 40: x = 20 gives 172, while x = 170 leaves
    // 22 and x = 192 leaves 0, both raised to 40.
    for (const auto& c : cases) {
        pointer->drag({{c.x, 20}});
        ASSERT_TRUE(canvas->textSession());
        EXPECT_EQ(canvas->textWrapLimit(), c.limit) << c.x;
        canvas->cancelText();
    }
    pointer->drag({{20, 20}});
    type("short");
    // Text that still fits carries no fixed width; once it outgrows the limit, the width is set to
    // that limit, 172 here.
    EXPECT_FALSE(canvas->textMark()->textContainerWidth);
    type(" and then a sentence long enough to pass the right edge of the picture");
    ASSERT_TRUE(canvas->textMark()->textContainerWidth);
    EXPECT_EQ(*canvas->textMark()->textContainerWidth, 172);
}

TEST_F(TextFixture, InsertedTextWaitsForTheNextPressWithoutAnEditor) {
    model.selectTool(Tool::select);
    EXPECT_FALSE(canvas->insertAnnotationText({}));
    // With no session open the text is held and the tool switches; the next press places it.
    EXPECT_TRUE(canvas->insertAnnotationText("recognised"));
    EXPECT_EQ(model.tool(), Tool::text);
    pointer->drag({{40, 40}});
    EXPECT_EQ(shown(), "recognised");
    // Moves the caret before the final "d", showing that insertion into an open session happens at
    // the caret.
    key(Qt::Key_Left);
    EXPECT_TRUE(canvas->insertAnnotationText("!"));
    EXPECT_EQ(shown(), "recognise!d");
}

TEST_F(TextFixture, AFailedCommitKeepsTheText) {
    pointer->drag({{30, 40}});
    type("kept");
    // A property field composing elsewhere in the window blocks the commit and the keys.
    canvas->markedFieldTextQuery = [] {
        return true;
    };
    EXPECT_FALSE(canvas->finishText());
    type("lost");
    EXPECT_EQ(shown(), "kept");
    EXPECT_EQ(actions(), 0);
    canvas->markedFieldTextQuery = nullptr;
    EXPECT_TRUE(canvas->finishText());
    EXPECT_EQ(scene().marks().last().text, "kept");
}

TEST_F(TextFixture, EditedTextPicturesPlainRotatedAndComposing) {
    InkStyle style(InkColor(0.85, 0.1, 0.1, 1), 3, 20, false, QString());
    style.usesPixelMetrics = true;
    style.textBackgroundEnabled = true;
    const struct {
        const char* name;
        double rotation;
        QString preedit;
    } cases[] = {
        {"text-editing-plain", 0, {}},
        {"text-editing-rotated", std::numbers::pi / 2, {}},
        {"text-editing-composing", 0, QStringLiteral("你好")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mark mark(Tool::text, {{c.rotation ? 120.0 : 30.0, 30}}, "Zavo", style, 1);
        mark.textRotation = c.rotation;
        canvas->beginText(mark);
        if (!c.preedit.isEmpty())
            compose(c.preedit);
        expectMatchesGolden(canvas->renderedImage(), QStringLiteral("canvas/%1").arg(c.name));
        // Ends any pending composition first, because cancelText() does nothing while one is
        // pending and the session would carry over into the next case.
        compose({});
        canvas->cancelText();
    }
}

} // namespace
} // namespace zavo::test
