/*
 * Checks a text editing session that holds the text, the caret, a selection, an undo history and
 * the marked text of an input method. Edits go through insert, delete and compose, and undo must
 * lead back to the text the session started with. Marked text is only shown at the caret until it
 * is committed.
 */
#include "Editing/TextEditingSession.h"

#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The emoji takes two UTF-16 units in a QString, so one step must cover both. A new session has
// its caret at the end. In compose(), the second argument is the start relative to the caret and
// the third the length: with "ab", -10 and 50 are narrowed to the whole text, leaving "c".
TEST(TextEditingSession, EditsNeverSplitACharacterAndUndoWalksBack) {
    const QString face = QString::fromUtf8("😀");
    const struct {
        const char* name;
        QString start;
        std::function<void(TextEditingSession&)> edit;
        QString expected;
        int cursor;
    } cases[] = {
        {"backspace removes a whole emoji", "a" + face, [](auto& s) { s.deleteBackward(); }, "a", 1},
        {"left then delete removes a whole emoji", face + "b",
         [](auto& s) {
             s.moveLeft(false);
             s.moveLeft(false);
             s.deleteForward();
         },
         "b", 0},
        {"typing replaces the selection", "hello",
         [](auto& s) {
             s.moveLeft(true);
             s.moveLeft(true);
             s.insert("p!");
         },
         "help!", 5},
        {"backspace at the start does nothing", "x",
         [](auto& s) {
             s.moveToStart(false);
             s.deleteBackward();
         },
         "x", 0},
        {"the input method replaces before the caret", "nihao",
         [](auto& s) { s.compose(QString::fromUtf8("你好"), -5, 5, {}); }, QString::fromUtf8("你好"), 2},
        {"a replacement past the text is held inside it", "ab", [](auto& s) { s.compose("c", -10, 50, {}); },
         "c", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextEditingSession session(c.start);
        c.edit(session);
        EXPECT_EQ(session.text(), c.expected);
        EXPECT_EQ(session.cursor(), c.cursor);
        // Some cases take several steps or change nothing, so the loop runs until the history is
        // empty.
        while (session.canUndo())
            session.undo();
        EXPECT_EQ(session.text(), c.start);
    }
}

TEST(TextEditingSession, CompositionIsShownButIsNotText) {
    TextEditingSession session("ab");
    session.moveLeft(false);
    session.compose({}, 0, 0, "ni");
    EXPECT_TRUE(session.hasMarkedText());
    EXPECT_EQ(session.shownText(), "anib");
    EXPECT_EQ(session.text(), "ab");
    EXPECT_FALSE(session.canUndo());
    // Text to commit and no marked text ends the composition; the whole of it is one undo step.
    session.compose(QString::fromUtf8("你"), 0, 0, {});
    EXPECT_FALSE(session.hasMarkedText());
    EXPECT_EQ(session.text(), QString::fromUtf8("a你b"));
    session.undo();
    EXPECT_EQ(session.text(), "ab");
    session.redo();
    EXPECT_EQ(session.text(), QString::fromUtf8("a你b"));
}

} // namespace
} // namespace zavo::test
