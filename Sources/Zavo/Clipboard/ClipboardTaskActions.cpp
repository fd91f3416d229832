/*
 * Creates the controls that lead back to a waiting editing task and decides when the import may be
 * pressed. The constructor only makes the buttons and the count; place then arranges them for the
 * picker or the ordinary window, and refresh sets the import button from the checked records and
 * the task's state. A press leaves as a signal, so nothing here carries out the import.
 */
#include "Clipboard/ClipboardTaskActions.h"

#include "Clipboard/ClipboardPageWidgets.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {

ClipboardTaskActions::ClipboardTaskActions(QObject* parent) : QObject(parent) {
    // The buttons sit in widgets this object does not own, so a press may come after it has gone;
    // the guarded pointer turns that press into nothing.
    QPointer<ClipboardTaskActions> self(this);
    returnButton_ =
        clipboardPage::text("Return to editing", "arrow.uturn.backward", "clipboard-return-to-task", [self] {
            if (self)
                emit self->returnRequested();
        });
    applyButton_ = clipboardPage::primary("Import selected and return", "square.and.arrow.down",
                                          "clipboard-apply-selection", [self] {
                                              if (self)
                                                  emit self->applyRequested();
                                          });
    selectionCount_ = clipboardPage::label("clipboard-selection-count", 12, QFont::Medium, false);
    selectionCount_->setWordWrap(false);
    QFont font = selectionCount_->font();
    font.setStyleHint(QFont::Monospace);
    selectionCount_->setFont(font);
}

void ClipboardTaskActions::place(bool taskImport, QVBoxLayout* page, QVBoxLayout* content, QLabel* status) {
    using clipboardPage::row;
    using clipboardPage::vertical;
    if (taskImport) {
        bar_ = vertical({status, row({returnButton_, selectionCount_, applyButton_})}, 8);
        bar_->setObjectName(QStringLiteral("clipboard-import-footer"));
        bar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* footer = new QWidget;
        pin(bar_, footer, 16);
        // A new QWidget has no layout until pin gives it one, so the margins can only be set after
        // that call.
        footer->layout()->setContentsMargins(16, 0, 16, 16);
        content->addWidget(footer);
    } else {
        // The count and `status` belong to the picker's footer; this row holds just the two
        // buttons.
        bar_ = vertical({row({returnButton_, applyButton_})}, 8);
        page->addWidget(bar_);
    }
}

void ClipboardTaskActions::refresh(const std::vector<Entry>& checked, bool idle, bool acceptsImport,
                                   bool acceptsText) {
    const std::size_t n = checked.size();
    const bool recycled =
        std::any_of(checked.begin(), checked.end(), [](const Entry& e) { return e.isInTrash(); });
    // True for an empty list as well, which is why the button's condition also asks for at least
    // one record.
    const bool allText = std::all_of(checked.begin(), checked.end(),
                                     [](const Entry& e) { return e.kind == ClipboardContentKind::text; });
    // Two texts and an image stay disabled for a task that takes text only, but not for one with
    // `acceptsImport`. A 33rd record or a single one from the recycle bin disables the button
    // whatever the task accepts.
    applyButton_->setCommandEnabled(n >= 1 && idle && n <= std::size_t(maximumImportRecords) && !recycled &&
                                    (acceptsImport || (acceptsText && allText)));
    applyButton_->setCommandToolTip(clipboardPage::tr(
        n <= std::size_t(maximumImportRecords)
            ? QStringLiteral("Select text or images below, then import them into your original task. "
                             "Return to editing leaves the task unchanged.")
            : QStringLiteral("Select up to 32 records per import.")));
}

void ClipboardTaskActions::refreshLanguage() {
    clipboardPage::setButton(returnButton_, QStringLiteral("Return to editing"),
                             QStringLiteral("arrow.uturn.backward"));
    clipboardPage::setButton(applyButton_, QStringLiteral("Import selected and return"),
                             QStringLiteral("square.and.arrow.down"));
}

} // namespace zavo
