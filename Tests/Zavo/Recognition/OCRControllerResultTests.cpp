/*
 * Runs the OCR controller through its window, from recognised lines to copied, cut, edited or
 * inserted text. A fake recognizer supplies the lines and a fake host plays the pasteboard, so a
 * test can refuse a write or change the clipboard at a chosen moment. Segment 0 shows the blocks
 * in position and segment 1 the editable text, and the one shown decides which selection an action
 * uses. A copy is only prepared by pressCopy and written when settle() runs the event loop, so
 * whatever a test does between the two happens while the copy is pending.
 */
#include "OCRControllerTestSupport.h"

#include <QKeyEvent>

namespace zavo::test {
namespace {

using Pass = platform::FakeTextRecognizer::Pass;
using CopyPhase = OCRController::CopyPhase;

// A finished window over three recognised lines.
class OCRResultTest : public OCRControllerTest {
public:
    // The checks here are EXPECT_ because the ASSERT_ macros return from the function, which a
    // constructor does not allow.
    OCRResultTest() {
        recognizer->script(
            {Pass{{line("alpha beta", 0.8), line("gamma", 0.6), line("delta 👨‍👩‍👧 end", 0.4)}},
             Pass{}});
        open();
        EXPECT_TRUE(waitFinished());
        settle();
    }
    // Compares whole block texts, and a text that matches no block is dropped silently. The line
    // "alpha beta" is found as "alpha", since the blocks are smaller than the lines.
    QSet<QUuid> idsOf(const QStringList& texts) const {
        QSet<QUuid> ids;
        for (const OCRTextBlock& block : controller->recognitionResult()->blocks)
            if (texts.contains(block.text))
                ids.insert(block.id);
        return ids;
    }
    void copyAndWait() {
        pressCopy();
        settle();
    }
};

TEST_F(OCRResultTest, TheTextAnActionUses) {
    const QString all = QStringLiteral("alpha beta\ngamma\ndelta 👨‍👩‍👧 end");
    ASSERT_EQ(textView()->toPlainText(), all);
    // The family starts at UTF-16 index 23 and is 8 units long: three emoji of two units each,
    // with two joiners between them.
    const qsizetype family = all.indexOf(QStringLiteral("👨"));
    const qsizetype familyLength = QStringLiteral("👨‍👩‍👧").size();
    struct Case {
        const char* name;
        int segment;
        QStringList blocks;
        Utf16Range selection;
        QString expected;
    };
    // A range that cuts the family is widened to all of it. {22, 3} covers the space and the first
    // emoji, yet gives the space and all 8 units; {25, 1} covers just a joiner and gives the whole
    // family. The picked blocks come back in reading order, as a set of ids has none of its own.
    const std::vector<Case> cases = {
        {"positions, nothing selected", 0, {}, {0, 0}, all},
        {"positions, two blocks picked out of order",
         0,
         {"gamma", "alpha"},
         {0, 0},
         QStringLiteral("alpha\ngamma")},
        {"positions ignore a text selection", 0, {}, {0, 3}, all},
        {"edit, three characters", 1, {}, {6, 3}, QStringLiteral("bet")},
        {"edit, a selection ending inside the emoji",
         1,
         {},
         {family - 1, 3},
         QStringLiteral(" ") + QStringLiteral("👨‍👩‍👧")},
        {"edit, inside the emoji only", 1, {}, {family + 2, 1}, all.mid(family, familyLength)},
        {"edit, no selection", 1, {}, {0, 0}, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectSegment(c.segment);
        if (!c.blocks.isEmpty())
            blocks()->setSelected(idsOf(c.blocks));
        textView()->setSelectedRange(c.selection);
        EXPECT_EQ(controller->currentValue(), std::optional<QString>(c.expected));
        // Cleared so that the blocks picked in one row do not decide the value in a later
        // positions row.
        blocks()->setSelected({});
    }
    // An open composition gives nothing and says why.
    selectSegment(1);
    // Text still being composed is not settled, so the controller returns no value at all rather
    // than the text without it.
    compose(QStringLiteral("zh"));
    EXPECT_EQ(controller->currentValue(), std::nullopt);
    EXPECT_EQ(status(), QStringLiteral("Finish composing text first"));
}

TEST_F(OCRResultTest, CopyWritesOnceAfterATurnOfTheEventLoop) {
    const QString before = host.pasteboard;
    pressCopy();
    EXPECT_EQ(controller->copyPhase(), CopyPhase::copying);
    EXPECT_EQ(button("ocr-copy-result")->title(), QStringLiteral("Copying…"));
    EXPECT_FALSE(button("ocr-copy-result")->commandEnabled());
    // Still the old content: the write waits for the event loop, which gives the window a turn to
    // show "Copying…".
    EXPECT_EQ(host.pasteboard, before);
    // A second copy while the first waits is ignored.
    QKeyEvent copyKey(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(blocks(), &copyKey);
    settle();
    EXPECT_EQ(host.writes, 1);
    EXPECT_EQ(host.pasteboard, textView()->toPlainText());
    EXPECT_EQ(status(), QStringLiteral("Copied"));
    EXPECT_EQ(button("ocr-copy-result")->title(), QStringLiteral("Copied"));
    // The next selection change puts the status back.
    blocks()->setSelected(idsOf({"gamma"}));
    settle();
    EXPECT_EQ(status(), QStringLiteral("Recognition complete"));
    // The title is "Copy selected blocks" and not "Copy all" because the change that ended the
    // feedback also selected a block.
    EXPECT_EQ(button("ocr-copy-result")->title(), QStringLiteral("Copy selected blocks"));
}

// Each row interferes between the press and the delayed write, the only time at which a pending
// copy can lose the pasteboard.
TEST_F(OCRResultTest, ACopyThatLostThePasteboardWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(FakeOCRHost&)> between;
        QString status;
        QString pasteboard;
    };
    // In the second row only the clipboard's identity changes and its text stays "mine before", so
    // comparing the text would not notice it; the controller has to compare the identity.
    const std::vector<Case> cases = {
        {"another application wrote", [](FakeOCRHost& h) { h.foreignWrite(QStringLiteral("theirs")); },
         QStringLiteral("Clipboard changed. Copy again."), QStringLiteral("theirs")},
        {"another copy in the program", [](FakeOCRHost& h) { h.renewClipboardID(); },
         QStringLiteral("Clipboard changed. Copy again."), QStringLiteral("mine before")},
        {"the pasteboard refused", [](FakeOCRHost& h) { h.refuseWrites = true; },
         QStringLiteral("Copy failed. Try again."), QStringLiteral("mine before")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.pasteboard = QStringLiteral("mine before");
        host.refuseWrites = false;
        pressCopy();
        c.between(host);
        settle();
        EXPECT_EQ(controller->copyPhase(), CopyPhase::failed);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(host.pasteboard, c.pasteboard);
        // A failed copy must leave the button usable, since both messages ask the user to copy
        // again.
        EXPECT_TRUE(button("ocr-copy-result")->commandEnabled());
        blocks()->setSelected({});
        settle();
    }
}

TEST_F(OCRResultTest, ASelectionChangeBeforeTheWriteVoidsIt) {
    pressCopy();
    blocks()->setSelected(idsOf({"gamma"}));
    settle();
    EXPECT_EQ(host.writes, 0);
    // The phase is ready and not failed: a copy dropped because the user chose something else is
    // no error, and no message should say so.
    EXPECT_EQ(controller->copyPhase(), CopyPhase::ready);
}

TEST_F(OCRResultTest, ACaretMoveInTheTextIsASelectionChange) {
    selectSegment(1);
    // A caret move without any selection still voids a pending copy...
    pressCopy();
    textView()->setSelectedRange({3, 0});
    settle();
    EXPECT_EQ(host.writes, 0);
    EXPECT_EQ(controller->copyPhase(), CopyPhase::ready);
    // ...and takes back the copy's feedback.
    copyAndWait();
    EXPECT_EQ(status(), QStringLiteral("Copied"));
    textView()->setSelectedRange({5, 0});
    settle();
    EXPECT_EQ(status(), QStringLiteral("Recognition complete"));
}

TEST_F(OCRResultTest, HandEditsReplaceTheBlocks) {
    selectSegment(1);
    textView()->setSelectedRange({0, 5});
    // Replaces the five selected characters "alpha", so the text now begins "omega beta". The
    // blocks are made anew from it and have no place in the image, hence no spatial layout.
    textView()->insertPlainText(QStringLiteral("omega"));
    EXPECT_EQ(status(), QStringLiteral("Text edited. Block selection has been reset."));
    EXPECT_EQ(controller->recognitionResult()->text, textView()->toPlainText());
    EXPECT_EQ(blocks()->blocks().front().text, QStringLiteral("omega"));
    EXPECT_FALSE(blocks()->spatialAvailable());

    textView()->selectAll();
    textView()->textCursor().removeSelectedText();
    EXPECT_EQ(stateText(), QStringLiteral("Type or paste text here, or recognize the image again."));
    EXPECT_FALSE(button("ocr-copy-result")->commandEnabled());
    EXPECT_FALSE(button("ocr-insert")->commandEnabled());
    EXPECT_EQ(button("ocr-cancel")->title(), QStringLiteral("Done"));

    // A megabyte pasted in is taken as text like any other edit.
    const QString line = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed\n");
    // The line has 59 characters, so the division gives 17772 repeats, 1048548 characters in all,
    // just under 1 << 20.
    const QString megabyte = line.repeated((1 << 20) / line.size());
    textView()->insertPlainText(megabyte);
    EXPECT_EQ(controller->recognitionResult()->text, megabyte);
    EXPECT_TRUE(button("ocr-copy-result")->commandEnabled());
}

TEST_F(OCRResultTest, CutRemovesTheSelectionOnlyWhenItsCopySucceeded) {
    selectSegment(0);
    textView()->setSelectedRange({0, 5});
    // The positions view is shown here, so the text view's selection is not the one in use and the
    // cut must not even try to write.
    textView()->cutSelection();
    EXPECT_EQ(host.writes, 0);

    selectSegment(1);
    // The write has to succeed before the text is removed; in the other order a refused write
    // would lose the user's words.
    host.refuseWrites = true;
    textView()->setSelectedRange({0, 5});
    textView()->cutSelection();
    EXPECT_TRUE(textView()->toPlainText().startsWith(QStringLiteral("alpha")));
    EXPECT_EQ(status(), QStringLiteral("Copy failed. Try again."));

    host.refuseWrites = false;
    textView()->setSelectedRange({0, 6});
    QKeyEvent cutKey(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    // Unlike a copy, a cut writes at once: the pasteboard is checked without settle(), because the
    // deletion depends on the result of the write.
    QCoreApplication::sendEvent(textView(), &cutKey);
    EXPECT_EQ(host.pasteboard, QStringLiteral("alpha "));
    EXPECT_TRUE(textView()->toPlainText().startsWith(QStringLiteral("beta")));
    // The deletion is an ordinary edit: undo brings it back.
    textView()->undo();
    EXPECT_TRUE(textView()->toPlainText().startsWith(QStringLiteral("alpha beta")));
}

// The application's Edit menu reaches the focused view through its copy() and cut() slots by name.
TEST_F(OCRResultTest, TheEditMenuCommandsGoThroughTheOwner) {
    selectSegment(1);
    host.refuseWrites = true;
    textView()->setSelectedRange({0, 5});
    // invokeMethod finds the slot by its name at run time, so renaming it would still compile and
    // break only here.
    QMetaObject::invokeMethod(textView(), "cut");
    // The refused attempt is counted too, which shows that the cut reached the host and did not go
    // round it to the system clipboard.
    EXPECT_EQ(host.writes, 1);
    EXPECT_TRUE(textView()->toPlainText().startsWith(QStringLiteral("alpha")));

    host.refuseWrites = false;
    textView()->setSelectedRange({0, 5});
    QMetaObject::invokeMethod(textView(), "copy");
    // The copying phase shows that the slot starts the controller's own delayed copy and not the
    // text widget's built-in one.
    EXPECT_EQ(controller->copyPhase(), CopyPhase::copying);
    settle();
    EXPECT_EQ(host.pasteboard, QStringLiteral("alpha"));
}

TEST_F(OCRResultTest, InsertHandsOverTheChosenText) {
    // The handler turns the text down at first. The window and the selection must survive that, so
    // the second click can hand over the same "gamma"; the list keeps both attempts.
    insertAccepted = false;
    blocks()->setSelected(idsOf({"gamma"}));
    settle();
    EXPECT_EQ(button("ocr-insert")->title(), QStringLiteral("Insert selection"));
    button("ocr-insert")->performClick();
    EXPECT_EQ(inserted, QStringList{"gamma"});
    EXPECT_NE(controller->window(), nullptr);
    EXPECT_EQ(status(), QStringLiteral("Insertion failed. Finish editing the source, then try again."));

    insertAccepted = true;
    button("ocr-insert")->performClick();
    EXPECT_EQ(inserted, (QStringList{"gamma", "gamma"}));
    // An accepted insertion ends the request, and both the window and the request id go with it.
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(controller->requestID(), std::nullopt);
}

TEST_F(OCRResultTest, ButtonsFollowTheViewAndSelection) {
    struct Case {
        const char* name;
        int segment;
        bool select;
        QString copy;
        QString insert;
        QString hint;
    };
    const QString positionsHint =
        QStringLiteral("Select lines in their original positions. With no selection, actions use all text.");
    const QString editHint =
        QStringLiteral("Select characters or edit the text. With no selection, actions use all text.");
    // The loop does not clear "gamma" after the second row, and the third must still say "Copy
    // all": a block selection does not count in the edit view.
    const std::vector<Case> cases = {
        {"positions", 0, false, "Copy all", "Insert all text", positionsHint},
        {"positions with blocks", 0, true, "Copy selected blocks", "Insert selection", positionsHint},
        {"edit", 1, false, "Copy all", "Insert all text", editHint},
        {"edit with characters", 1, true, "Copy selection", "Insert selection", editHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectSegment(c.segment);
        EXPECT_EQ(blocks()->isHidden(), c.segment == 1);
        if (c.select) {
            if (c.segment == 0)
                blocks()->setSelected(idsOf({"gamma"}));
            else
                textView()->setSelectedRange({0, 2});
        }
        settle();
        EXPECT_EQ(button("ocr-copy-result")->title(), c.copy);
        EXPECT_EQ(button("ocr-insert")->title(), c.insert);
        EXPECT_EQ(child<QLabel>("ocr-result-hint")->text(), c.hint);
    }
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

// Inserting may change the source so that its own recognition ends within the insertion: what the
// insertion holds lives through its call, and the ended request is not ended again.
TEST_F(OCRControllerTest, AnInsertionThatEndsItsOwnRequestRunsToItsEnd) {
    recognizer->script({platform::FakeTextRecognizer::Pass{{line("gamma")}}});
    auto held = std::make_shared<QString>(QStringLiteral("held "));
    controller->recognize(
        image(), nullptr, nullptr,
        [this, held](const QString& text) {
            // Ends the request from inside its own insertion handler. The handler still reads its
            // captures on the next line, so the controller has to keep it alive until the call
            // returns.
            controller->cancel();
            inserted.append(*held + text);
            return true;
        },
        std::nullopt, [this] { return ownerValid; });
    // Leaves the handler's copy as the last owner of the string. If cancel() destroyed the
    // handler, the string would go with it and the test would notice, which it could not while
    // this pointer held on.
    held.reset();
    ASSERT_TRUE(waitFinished());
    settle();
    button("ocr-insert")->performClick();
    EXPECT_EQ(inserted, QStringList{"held gamma"});
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(controller->requestID(), std::nullopt);
}

} // namespace
} // namespace zavo::test
