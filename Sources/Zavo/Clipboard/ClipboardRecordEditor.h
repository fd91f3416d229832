#pragma once

#include "ClipboardStore/ClipboardHistoryEntry.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zavo {

class ActionButton;

// What the record editor's fields hold when the user saves.
struct ClipboardRecordEditorInput {
    bool composing = false;
    bool isText = true;
    QString title;
    QString text;
    QString tags;
};

// What a valid input saves: the trimmed title, the text (none for an image record) and the tags.
struct ClipboardRecordEditorValues {
    std::string title;
    std::optional<std::string> text;
    std::vector<std::string> tags;
};

// The window-modal sheet in which the user writes a new text record, or edits a record's title, tags and
// (for a text record) text. It checks the input against the store's limits before handing it on.
class ClipboardRecordEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr std::size_t maximumTitleBytes = 1024;
    static constexpr std::size_t maximumTextBytes = 1'048'576;
    static constexpr const char* tagsMessage =
        "Use up to 16 tags, each up to 32 characters. Tags cannot contain commas or line breaks.";

    // No record means a new text record.
    explicit ClipboardRecordEditor(const std::optional<ClipboardHistoryEntry>& record,
                                   QWidget* parent = nullptr);

    // The first check the input fails, as its English message, or the values to save.
    static std::variant<QString, ClipboardRecordEditorValues>
    validate(const ClipboardRecordEditorInput& input);

    std::function<void(const ClipboardRecordEditorValues&)> submit;
    std::function<void()> cancel;

    void save();
    void setSaving(bool saving);
    bool isSaving() const { return saving_; }
    bool isText() const { return isText_; }
    // Shows a translated message in the error line.
    void showError(const QString& key);
    QString errorText() const;

    QLineEdit* titleField() const { return titleField_; }
    QLineEdit* tagsField() const { return tagsField_; }
    QPlainTextEdit* textView() const { return textView_; }
    ActionButton* saveButton() const { return saveButton_; }
    ActionButton* cancelButton() const { return cancelButton_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    bool handlesKey(QKeyEvent* event);

    bool isText_;
    bool saving_ = false;
    QLineEdit* titleField_ = nullptr;
    QLineEdit* tagsField_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    ActionButton* saveButton_ = nullptr;
    ActionButton* cancelButton_ = nullptr;
};

} // namespace zavo
