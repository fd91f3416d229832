/*
 * Creates the clearing button and, outside task import, a retention combo box beside it, and
 * reports the user's choices as signals. The combo box index is the link between the labels,
 * retentionDays() and refreshRetention(), which maps days back to an index.
 */
#include "Clipboard/ClipboardClearingRow.h"

#include "Clipboard/ClipboardPageWidgets.h"
#include "Kit/ActionButton.h"

#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>

namespace zavo {
namespace {

// The order must match the days in retentionDays() and the indexes in refreshRetention().
constexpr const char* retentionKeys[] = {"Keep trash until emptied", "Delete trash after 7 days",
                                         "Delete trash after 30 days"};

} // namespace

ClipboardClearingRow::ClipboardClearingRow(bool taskImport, QObject* parent) : QObject(parent) {
    QPointer<ClipboardClearingRow> self(this);
    clearButton_ = clipboardPage::text("Clear ordinary records…", "trash", "clipboard-clear-records", [self] {
        if (self)
            emit self->clearRequested();
    });
    // row_ and retention_ stay null here, which is why the methods for the combo box check for it.
    if (taskImport)
        return;
    retention_ = new QComboBox;
    retention_->setObjectName(QStringLiteral("clipboard-trash-retention"));
    // Qt emits activated only for a user's choice, not for setCurrentIndex().
    connect(retention_, &QComboBox::activated, this, [this](int index) { emit retentionChosen(index); });
    row_ = clipboardPage::row({retention_, clearButton_});
}

int ClipboardClearingRow::retentionDays(int index) {
    static constexpr int days[] = {0, 7, 30};
    // Out-of-range indexes go to the nearest end: -1 gives 0, 1 gives 7 and 5 gives 30.
    return days[std::clamp(index, 0, 2)];
}

void ClipboardClearingRow::refreshRetention(int days, bool busy) {
    if (!retention_)
        return;
    const QSignalBlocker quiet(retention_);
    // Values other than 7 and 30 select the first choice.
    retention_->setCurrentIndex(days == 30 ? 2 : days == 7 ? 1 : 0);
    retention_->setEnabled(!busy);
}

void ClipboardClearingRow::refreshClearing(bool enabled, bool trash) {
    clearButton_->setCommandEnabled(enabled);
    clipboardPage::setButton(
        clearButton_, trash ? QStringLiteral("Empty Trash…") : QStringLiteral("Clear ordinary records…"),
        QStringLiteral("trash"));
}

void ClipboardClearingRow::refreshLanguage() {
    if (!retention_)
        return;
    const QSignalBlocker quiet(retention_);
    // Refilling moves the selection to the first item, so refreshRetention() has to run
    // afterwards.
    retention_->clear();
    for (const char* key : retentionKeys)
        retention_->addItem(clipboardPage::tr(QString::fromUtf8(key)));
    retention_->setAccessibleName(clipboardPage::tr(QStringLiteral("Trash retention")));
}

} // namespace zavo
