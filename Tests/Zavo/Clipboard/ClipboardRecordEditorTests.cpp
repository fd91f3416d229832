/*
 * Tests the record editor at three levels. The static validation is fed plain inputs and yields
 * either an error message or the values to save. The editor widget is then driven by key presses
 * with its submit and cancel callbacks replaced by counters. Last, a real controller opens the
 * editor over the fixture's service, so a save travels through to the store and a refusal comes
 * back as the editor's error text.
 */
#include "Clipboard/ClipboardRecordEditor.h"
#include "ClipboardTestSupport.h"
#include "Kit/ActionButton.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace zavo::test {
namespace {

using Editor = ClipboardRecordEditor;
using Input = ClipboardRecordEditorInput;

// Turns the validation outcome into one comparable string. An empty result means the input was
// accepted, which is why the accepted rows in the table below expect "".
QString messageOf(const Input& input) {
    const auto outcome = Editor::validate(input);
    const QString* message = std::get_if<QString>(&outcome);
    return message ? *message : QString();
}

// The composing row also has empty text, so it shows that unfinished composition is reported
// before missing text. Text made only of spaces counts as text and is accepted.
TEST(ClipboardRecordEditorValidation, ChecksEachLimitInOrder) {
    // The title limit counts UTF-8 bytes, not characters: 342 characters of three bytes each make
    // 1,026, just over 1,024.
    const QString threeByte(342, QChar(0x4E2D)); // 1,026 bytes
    const QString mebibyte(1'048'576, QLatin1Char('a'));
    const struct {
        const char* what;
        Input input;
        QString message;
    } cases[] = {
        {"composing", {true, true, "", "", ""}, "Finish composing text first"},
        {"empty text", {false, true, "", "", ""}, "Enter text before saving."},
        {"only spaces", {false, true, "", "   ", ""}, ""},
        {"1024-byte title, trimmed first", {false, true, "  " + QString(1024, 'x') + "  ", "t", ""}, ""},
        {"1026-byte title", {false, true, threeByte, "t", ""}, "Clipboard title exceeds the 1 KB limit."},
        {"1 MiB text", {false, true, "", mebibyte, ""}, ""},
        {"1 MiB + 1 text", {false, true, "", mebibyte + "b", ""}, "Clipboard text exceeds the 1 MB limit."},
        {"image record ignores text", {false, false, "", "", ""}, ""},
        {"17 tags", {false, true, "", "t", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"}, Editor::tagsMessage},
        {"33-character tag", {false, true, "", "t", QString(33, 'g')}, Editor::tagsMessage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.input), c.message) << c.what;

    // std::get throws if validation returned a message instead, so a wrongly refused input fails
    // the test here.
    const auto values = std::get<ClipboardRecordEditorValues>(
        Editor::validate({false, true, "  Title ", " keep ", QStringLiteral("a, b\uFF0Cc")}));
    EXPECT_EQ(values.title, "Title");
    EXPECT_EQ(values.text, " keep ") << "the text is saved untrimmed";
    EXPECT_EQ(values.tags, (std::vector<std::string>{"a", "b", "c"})) << "comma and full-width comma";
    // With the second flag false the input is for an image record, and the values carry no text
    // even though "x" was passed in.
    EXPECT_FALSE(std::get<ClipboardRecordEditorValues>(Editor::validate({false, false, "", "x", ""})).text);
}

class ClipboardRecordEditorTest : public ClipboardWindowTest {};

TEST_F(ClipboardRecordEditorTest, SavesWithControlReturnCancelsWithEscapeAndFitsTheRecordKind) {
    auto window = windowWith(new QWidget, {100, 100, 800, 700});
    ClipboardHistoryEntry image;
    image.kind = ClipboardContentKind::image;
    // An image record has no text to edit, so the editor has no text view and is 290 high instead
    // of 510.
    Editor imageEditor(image, window.get());
    EXPECT_FALSE(imageEditor.textView());
    EXPECT_EQ(imageEditor.height(), 290);

    Editor editor(std::nullopt, window.get());
    int submitted = 0, cancelled = 0;
    editor.submit = [&](const ClipboardRecordEditorValues& values) {
        ++submitted;
        EXPECT_EQ(values.text, "hello");
    };
    editor.cancel = [&] {
        ++cancelled;
    };
    editor.open();
    editor.textView()->setFocus();
    EXPECT_EQ(editor.height(), 510);
    // The shortcut is sent to the text view, which has the focus, and must still reach the
    // editor's save. With no text yet, the save ends in an error and submit isn't called.
    QTest::keyClick(editor.textView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(submitted, 0);
    EXPECT_EQ(editor.errorText(), "Enter text before saving.");
    QTest::keyClick(editor.textView(), Qt::Key_Tab);
    EXPECT_EQ(editor.textView()->toPlainText(), "\t") << "a text record can hold tabs";
    editor.textView()->setPlainText(QStringLiteral("hello"));
    QTest::keyClick(editor.textView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(submitted, 1);

    // While saving is set, both ways out are blocked: Escape doesn't cancel, and another save
    // doesn't submit a second time. Clearing it makes Escape work again.
    editor.setSaving(true);
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 0) << "no cancel while saving";
    editor.save();
    EXPECT_EQ(submitted, 1);
    editor.setSaving(false);
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(ClipboardRecordEditorTest, SubmitSavesThroughTheServiceAndRefusesARecordGoneMeanwhile) {
    ClipboardHistoryController& window = makeController();
    window.showWindow();
    const ClipboardHistoryEntry record = addText("first");

    window.editRecord(record);
    ASSERT_TRUE(window.editor());
    // A second request while an editor is open must not replace it. The rename below reaches the
    // first record, which shows that its editor is still the one in use.
    window.editRecord(std::nullopt);
    ClipboardRecordEditor* editor = window.editor();
    editor->titleField()->setText(QStringLiteral("Renamed"));
    editor->save();
    settle();
    // The sheet goes away through the event loop after the store has finished, so settling the
    // service alone isn't enough.
    ASSERT_TRUE(spinUntil([&] { return !window.editor(); })) << "success ends the sheet";
    EXPECT_EQ(current(record.id).title, "Renamed");

    window.editRecord(current(record.id));
    editor = window.editor();
    // The record goes away behind the open editor. The later lookup of its text still works
    // because current() searches the trashed entries too.
    service->deleteRecords({current(record.id)});
    settle();
    editor->textView()->setPlainText(QStringLiteral("changed"));
    editor->save();
    EXPECT_EQ(editor->errorText(), "Clipboard changes could not be saved. Try again.");
    EXPECT_EQ(current(record.id).text, "first");

    // Pausing takes effect on an editor that is already open: the same save now reports the pause
    // instead of the failed change.
    defaults.set(QStringLiteral("clipboardPrivacyPaused"), DefaultsValue(true));
    editor->save();
    EXPECT_EQ(editor->errorText(), "Clipboard saving is paused.");
    editor->cancel();
    ASSERT_TRUE(spinUntil([&] { return !window.editor(); }));
    window.editRecord(std::nullopt);
    EXPECT_FALSE(window.editor()) << "no editor while saving is paused";
}

} // namespace
} // namespace zavo::test
