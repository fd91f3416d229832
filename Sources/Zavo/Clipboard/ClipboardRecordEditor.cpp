/*
 * Lets the user edit a record's title, tags and, for text, its content in a window-modal sheet.
 * Saving gathers the fields into one input, validates it and passes the resulting values to the
 * `submit` callback; the sheet neither stores them nor closes itself afterwards. The owner reports
 * progress through setSaving and failures through showError, and both share one label below the
 * fields. While saving is on, the fields are read-only and neither saving again nor dismissing the
 * sheet has an effect.
 */
#include "Clipboard/ClipboardRecordEditor.h"

#include "Canvas/FieldCompositionWatch.h"
#include "ClipboardStore/ClipboardHistoryError.h"
#include "ClipboardStore/ClipboardText.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zavo {
namespace {

QLabel* heading(const QString& key, QWidget* parent) {
    auto* label = new QLabel(KitServices::current().tr(key), parent);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

// Without a record the sheet creates new text, so it counts as text too. Other kinds get only
// title and tags and a lower window.
ClipboardRecordEditor::ClipboardRecordEditor(const std::optional<ClipboardHistoryEntry>& record,
                                             QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      isText_(!record || record->kind == ClipboardContentKind::text) {
    const KitServices& kit = KitServices::current();
    setObjectName(QStringLiteral("clipboard-record-editor"));
    // A window takes no palette from its parent: the sheet follows its window's appearance itself.
    if (parent)
        ProductPalette::applyAppearance(this, ProductPalette::dark(parent));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(kit.tr(record ? QStringLiteral("Edit clipboard record") : QStringLiteral("New text")));
    setFixedSize(560, isText_ ? 510 : 290);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    stack->addWidget(heading(QStringLiteral("Record title"), this));
    titleField_ = new QLineEdit(record ? QString::fromStdString(record->title) : QString(), this);
    titleField_->setObjectName(QStringLiteral("clipboard-title-editor"));
    titleField_->setPlaceholderText(kit.tr(QStringLiteral("Optional title")));
    titleField_->setAccessibleName(kit.tr(QStringLiteral("Record title")));
    stack->addWidget(titleField_);

    stack->addWidget(heading(QStringLiteral("Tags (comma separated)"), this));
    // The tags are shown as one comma separated line, which validate splits again on saving.
    QStringList tags;
    if (record)
        for (const auto& tag : record->tags)
            tags << QString::fromStdString(tag);
    tagsField_ = new QLineEdit(tags.join(QStringLiteral(", ")), this);
    tagsField_->setObjectName(QStringLiteral("clipboard-tags-editor"));
    tagsField_->setAccessibleName(kit.tr(QStringLiteral("Tags (comma separated)")));
    tagsField_->setToolTip(kit.tr(QString::fromLatin1(tagsMessage)));
    stack->addWidget(tagsField_);

    if (isText_) {
        stack->addWidget(heading(QStringLiteral("Text content"), this));
        textView_ = new QPlainTextEdit(this);
        textView_->setObjectName(QStringLiteral("clipboard-text-editor"));
        // A text record that carries no text opens with an empty view.
        textView_->setPlainText(record && record->text ? QString::fromStdString(*record->text) : QString());
        QFont font = textView_->font();
        font.setPixelSize(14);
        textView_->setFont(font);
        textView_->document()->setDocumentMargin(8);
        textView_->setMinimumHeight(170);
        textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        textView_->setAccessibleName(kit.tr(QStringLiteral("Text content")));
        stack->addWidget(textView_, 1);
    }

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("clipboard-editor-error"));
    errorLabel_->setWordWrap(true);
    QFont errorFont = errorLabel_->font();
    errorFont.setPixelSize(11);
    errorLabel_->setFont(errorFont);
    stack->addWidget(errorLabel_);
    // Runs before the buttons exist, which is why setSaving checks them for null. It gives the
    // label its error colour and leaves it empty.
    setSaving(false);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The button callbacks hold a guarded pointer, so one that runs after the sheet is gone does
    // nothing.
    QPointer<ClipboardRecordEditor> self(this);
    cancelButton_ = new ActionButton(QStringLiteral("Cancel"), QString(), [self] {
        if (self && self->cancel)
            self->cancel();
    });
    cancelButton_->setObjectName(QStringLiteral("clipboard-editor-cancel"));
    saveButton_ = new ActionButton(QStringLiteral("Save"), QString(), [self] {
        if (self)
            self->save();
    });
    saveButton_->setObjectName(QStringLiteral("clipboard-editor-save"));
    saveButton_->setCommandRole(ActionButton::CommandRole::primary);
    // Buttons in a dialog are auto-default otherwise, and plain Return in a line field would press
    // one of them.
    cancelButton_->setAutoDefault(false);
    saveButton_->setAutoDefault(false);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    stack->addLayout(buttons);
    // With no text view to fill the height, the stretch keeps the fields together at the top.
    if (!isText_)
        stack->addStretch(1);

    // The text view is null for records that are not text and is skipped.
    for (QWidget* field : {static_cast<QWidget*>(titleField_), static_cast<QWidget*>(tagsField_),
                           static_cast<QWidget*>(textView_)})
        if (field)
            field->installEventFilter(this);

    // Focus given to the sheet later goes to the same field that has it at opening.
    setFocusProxy(isText_ ? static_cast<QWidget*>(textView_) : titleField_);
    (isText_ ? static_cast<QWidget*>(textView_) : titleField_)->setFocus();
}

// Returns either the key of a message, still untranslated, or the values ready to submit. The
// checks run in order and the first failure wins, so only one message is reported at a time.
std::variant<QString, ClipboardRecordEditorValues>
ClipboardRecordEditor::validate(const ClipboardRecordEditorInput& input) {
    // Text still being composed by an input method is not yet part of the field, so saving now
    // would lose it.
    if (input.composing)
        return QStringLiteral("Finish composing text first");
    if (input.isText && input.text.isEmpty())
        return QStringLiteral("Enter text before saving.");
    // The limit applies to UTF-8 bytes after trimming, not to characters: 100 Chinese characters
    // of three bytes each count as 300.
    const QByteArray title = input.title.trimmed().toUtf8();
    if (std::size_t(title.size()) > maximumTitleBytes)
        return QStringLiteral("Clipboard title exceeds the 1 KB limit.");
    // Unlike the title, the content is not trimmed: its spaces and line breaks are kept, and text
    // made only of spaces passes the check above.
    const QByteArray text = input.text.toUtf8();
    if (input.isText && std::size_t(text.size()) > maximumTextBytes)
        return QStringLiteral("Clipboard text exceeds the 1 MB limit.");
    std::vector<std::string> pieces;
    // Splits at the ASCII comma and at the full-width one (U+FF0C), so "a,b，c" gives three pieces.
    // Blank pieces are passed on as well.
    for (const QString& piece : input.tags.split(QRegularExpression(QStringLiteral("[,\\x{FF0C}]"))))
        pieces.push_back(piece.toStdString());
    ClipboardRecordEditorValues values;
    // Only the clipboard's own error becomes a message here; another exception leaves the
    // function.
    try {
        values.tags = ClipboardText::normalizedTags(pieces);
    } catch (const ClipboardHistoryError&) {
        return QString::fromLatin1(tagsMessage);
    }
    values.title = title.toStdString();
    // For other kinds `text` keeps its default, as there was no view to edit it in.
    if (input.isText)
        values.text = text.toStdString();
    return values;
}

void ClipboardRecordEditor::save() {
    // The shortcut reaches this method without the button, so disabling the button alone would not
    // stop a second save.
    if (saving_)
        return;
    ClipboardRecordEditorInput input;
    // Has to be read before focus is cleared below, since it asks about the widget that has focus
    // now.
    input.composing = FieldCompositionWatch::shared().composing(QApplication::focusWidget());
    input.isText = isText_;
    input.title = titleField_->text();
    input.text = textView_ ? textView_->toPlainText() : QString();
    input.tags = tagsField_->text();
    auto outcome = validate(input);
    // A refused save changes neither fields nor focus, so the user can go on typing.
    if (auto* message = std::get_if<QString>(&outcome)) {
        showError(*message);
        return;
    }
    // Only focus inside the sheet is cleared; a focused widget of another window is left alone.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    // The saving state is not set here: it is up to the callback's owner to call setSaving(true)
    // while work is under way.
    if (submit)
        submit(std::get<ClipboardRecordEditorValues>(outcome));
}

// Switches the whole sheet between editing and waiting. Either way the label is rewritten, so an
// earlier error disappears; after a failed save, call this with false first and showError second.
void ClipboardRecordEditor::setSaving(bool saving) {
    saving_ = saving;
    if (saveButton_)
        saveButton_->setCommandEnabled(!saving);
    if (cancelButton_)
        cancelButton_->setCommandEnabled(!saving);
    // Read-only instead of disabled, so the text stays readable and selectable during the save.
    titleField_->setReadOnly(saving);
    tagsField_->setReadOnly(saving);
    if (textView_)
        textView_->setReadOnly(saving);
    const ProductColors colors = ProductPalette::colors(this);
    QPalette palette = errorLabel_->palette();
    // The label is red for errors and muted for the progress text. showError sets only the text
    // and relies on the colour chosen here.
    palette.setColor(QPalette::WindowText, saving ? colors.secondaryLabel : QColor(255, 59, 48));
    errorLabel_->setPalette(palette);
    errorLabel_->setText(saving ? KitServices::current().tr(QStringLiteral("Updating clipboard history…"))
                                : QString());
}

void ClipboardRecordEditor::showError(const QString& key) {
    errorLabel_->setText(KitServices::current().tr(key));
}

// Returns what the label shows, already translated, and during a save that is the progress text.
QString ClipboardRecordEditor::errorText() const {
    return errorLabel_->text();
}

bool ClipboardRecordEditor::handlesKey(QKeyEvent* event) {
    // Enter on the numeric pad carries the keypad modifier; masking it lets Ctrl+Enter there match
    // like Ctrl+Return.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        modifiers == Qt::ControlModifier) {
        save();
        return true;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        // While saving, reject does nothing, yet the key still counts as handled and goes no
        // further.
        reject();
        return true;
    }
    return false;
}

// The text view takes Return and the fields Escape for themselves: the sheet's keys are caught first.
bool ClipboardRecordEditor::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the key from the field, so Ctrl+Return adds no line break to the text.
    if (event->type() == QEvent::KeyPress && handlesKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Takes key presses that did not pass a filtered field, for example with focus on a button.
// Unhandled ones go on to the dialog.
void ClipboardRecordEditor::keyPressEvent(QKeyEvent* event) {
    if (!handlesKey(event))
        QDialog::keyPressEvent(event);
}

// Escape and the window's close button end up here: they cancel, except while saving.
void ClipboardRecordEditor::reject() {
    if (saving_)
        return;
    // With a `cancel` callback set, the dialog does not close by itself; closing is then left to
    // the callback.
    if (cancel)
        cancel();
    else
        QDialog::reject();
}

} // namespace zavo
