/*
 * Keeps one set of four record commands and moves it between a bar of its own and a row of the
 * table. Clicks only emit request signals; favorite(), pin() and restore() take the records from
 * their caller and pass them to the history service, while deleting is only requested here.
 * refresh() derives titles and availability from the checked records, and place() decides which
 * widget holds the actions.
 */
#include "Clipboard/ClipboardActionBar.h"

#include "Clipboard/ClipboardPageWidgets.h"
#include "Clipboard/ClipboardRecordActions.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "Kit/ActionButton.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {
namespace {

// Sets the flag on every record unless all of them have it already; then it clears it on all.
template <typename Flag, typename Apply>
void toggleFlag(std::vector<ClipboardHistoryEntry> records, Flag flag, Apply apply) {
    // Works on a by-value copy: trashed records neither get the flag nor count in the test below.
    std::erase_if(records, [](const ClipboardHistoryEntry& e) { return e.isInTrash(); });
    if (records.empty())
        return;
    // With flags on, off, on, all_of is false and the flag is set on all three; the next toggle
    // finds all of them set and clears them. An empty list has to return earlier, because all_of
    // is true for it and would ask for a clearing.
    apply(records, !std::all_of(records.begin(), records.end(), flag));
}

} // namespace

ClipboardActionBar::ClipboardActionBar(ClipboardHistoryService& service, QObject* parent)
    : QObject(parent), service_(service) {
    QPointer<ClipboardActionBar> self(this);
    actions_ = new ClipboardRecordActions;
    actions_->setObjectName(QStringLiteral("clipboard-batch-actions"));
    // Created without a parent, since a QWidget can only be the child of another widget, not of
    // this QObject. The widget it is placed under takes over its ownership.
    host_ = new QWidget;
    host_->setObjectName(QStringLiteral("clipboard-batch-action-bar"));
    hostLayout_ = new QVBoxLayout(host_);
    hostLayout_->setContentsMargins(0, 0, 0, 0);
    host_->hide();
    // Takes the signal as a member pointer, so one click handler serves all four buttons. The
    // order of the calls below is the order in buttons_, and so the order configure() receives.
    auto button = [&](const char* key, const char* symbol, const char* identifier,
                      void (ClipboardActionBar::*signal)()) {
        // A button outliving the bar does nothing.
        auto* made = new ActionButton(QString::fromUtf8(key), QString::fromUtf8(symbol), [self, signal] {
            if (self)
                emit(self.data()->*signal)();
        });
        made->setCommandRole(ActionButton::CommandRole::quiet);
        made->setObjectName(QString::fromLatin1(identifier));
        buttons_ << made;
        return made;
    };
    favorite_ = button("Add to favorites", "star", "clipboard-batch-favorite",
                       &ClipboardActionBar::favoriteRequested);
    pin_ = button("Pin record", "pin", "clipboard-batch-pin", &ClipboardActionBar::pinRequested);
    restore_ = button("Restore record", "arrow.uturn.backward", "clipboard-batch-restore",
                      &ClipboardActionBar::restoreRequested);
    delete_ =
        button("Move to Trash", "trash", "clipboard-batch-delete", &ClipboardActionBar::deleteRequested);
    actions_->configure({buttons_.begin(), buttons_.end()});
}

void ClipboardActionBar::favorite(std::vector<Entry> checked) {
    toggleFlag(
        std::move(checked), [](const Entry& e) { return e.isFavorite; },
        [this](const std::vector<Entry>& records, bool on) { service_.setFavorite(records, on); });
}

void ClipboardActionBar::pin(std::vector<Entry> checked) {
    toggleFlag(
        std::move(checked), [](const Entry& e) { return e.isPinned; },
        [this](const std::vector<Entry>& records, bool on) { service_.setPinned(records, on); });
}

void ClipboardActionBar::restore(const std::vector<Entry>& checked) {
    if (!checked.empty())
        service_.restore(checked);
}

void ClipboardActionBar::refresh(const std::vector<Entry>& checked, bool busy, bool trash) {
    const std::size_t n = checked.size();
    const bool canAct = n > 0 && !busy;
    favorite_->setHidden(trash);
    pin_->setHidden(trash);
    restore_->setHidden(!trash);
    favorite_->setUnavailableReason(QStringLiteral("Restore deleted records before this action."));
    pin_->setUnavailableReason(QStringLiteral("Restore deleted records before this action."));
    restore_->setUnavailableReason(QStringLiteral("Select a deleted record to restore."));
    // Two checked records while idle enable favorite, pin and delete outside the trash, but
    // restore and delete inside it. A busy state or an empty selection disables all four.
    favorite_->setCommandEnabled(canAct && !trash);
    pin_->setCommandEnabled(canAct && !trash);
    restore_->setCommandEnabled(canAct && trash);
    delete_->setCommandEnabled(canAct);

    // The test for n > 0 is needed because all_of is true for an empty range, which would offer a
    // removal with nothing checked.
    const bool allFavorite =
        n > 0 && std::all_of(checked.begin(), checked.end(), [](const Entry& e) { return e.isFavorite; });
    const bool allPinned =
        n > 0 && std::all_of(checked.begin(), checked.end(), [](const Entry& e) { return e.isPinned; });
    // Each button gets its final title, image, tooltip and accessible name in one pass, and the row is laid
    // out once afterwards: the row's title is the short key, the tooltip and accessible name the longer one.
    struct Titles {
        ActionButton* button;
        QString key;
        QString shortKey;
        const char* symbol;
    };
    const Titles titles[] = {
        {favorite_,
         allFavorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites"),
         allFavorite ? QStringLiteral("Remove favorite") : QStringLiteral("Favorite"), "star"},
        {pin_, allPinned ? QStringLiteral("Unpin record") : QStringLiteral("Pin record"),
         allPinned ? QStringLiteral("Unpin record") : QStringLiteral("Pin"), "pin"},
        {restore_, QStringLiteral("Restore record"), QStringLiteral("Restore"), "arrow.uturn.backward"},
        {delete_, trash ? QStringLiteral("Delete permanently") : QStringLiteral("Move to Trash"),
         trash ? QStringLiteral("Delete") : QStringLiteral("Trash"), "trash"},
    };
    for (const Titles& t : titles)
        clipboardPage::setButton(t.button, t.key, QString::fromLatin1(t.symbol), t.shortKey);
    actions_->layoutButtons();
}

void ClipboardActionBar::place(ClipboardRecordTable* table, bool batch, std::optional<int> inlineRow,
                               const QString& accessibleName) {
    host_->setAccessibleName(accessibleName);
    if (batch) {
        // Comes before the parent check below, because the table may be holding the actions until
        // this call.
        table->setInlineActions(nullptr, -1);
        // Repeated calls for a batch find the parent unchanged and do not add the widget to the
        // layout again.
        if (actions_->parentWidget() != host_) {
            actions_->setParent(host_);
            hostLayout_->addWidget(actions_);
        }
        // Qt hides a widget when its parent changes, and the last branch hides it as well, so it
        // has to be shown explicitly.
        actions_->show();
    } else if (inlineRow) {
        // Ends only the layout's hold on the widget; it neither hides nor reparents it. An
        // inlineRow that holds -1 still takes this branch, and only an empty optional reaches the
        // next one.
        hostLayout_->removeWidget(actions_);
        table->setInlineActions(actions_, *inlineRow);
    } else {
        table->setInlineActions(nullptr, -1);
        actions_->hide();
    }
    host_->setVisible(batch);
}

} // namespace zavo
