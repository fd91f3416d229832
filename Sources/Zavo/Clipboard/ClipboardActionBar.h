#pragma once

#include "Clipboard/ClipboardHistoryService.h"

#include <QList>
#include <QObject>
#include <optional>
#include <vector>

class QVBoxLayout;
class QWidget;

namespace zavo {

class ActionButton;
class ClipboardRecordActions;
class ClipboardRecordTable;

// The commands on the checked records: a bar above the list while several are checked, or the actions
// inside the one checked row. Main thread only.
class ClipboardActionBar : public QObject {
    Q_OBJECT
public:
    using Entry = ClipboardHistoryEntry;

    explicit ClipboardActionBar(ClipboardHistoryService& service, QObject* parent = nullptr);

    ClipboardRecordActions* actions() const { return actions_; }
    QWidget* host() const { return host_; }
    const QList<ActionButton*>& buttons() const { return buttons_; }
    ActionButton* favorite() const { return favorite_; }
    ActionButton* pin() const { return pin_; }
    ActionButton* restore() const { return restore_; }
    ActionButton* remove() const { return delete_; }

    // Favorites, pins (each for all of them unless all have it already) or restores `checked`.
    void favorite(std::vector<Entry> checked);
    void pin(std::vector<Entry> checked);
    void restore(const std::vector<Entry>& checked);

    // Titles and availability for the checked records, in the recycle bin or not.
    void refresh(const std::vector<Entry>& checked, bool busy, bool trash);
    // Above the list for a batch, inside `inlineRow` of `table` for one record (its row, -1 when not
    // listed), hidden otherwise.
    void place(ClipboardRecordTable* table, bool batch, std::optional<int> inlineRow,
               const QString& accessibleName);

signals:
    void favoriteRequested();
    void pinRequested();
    void restoreRequested();
    void deleteRequested();

private:
    ClipboardHistoryService& service_;
    ClipboardRecordActions* actions_ = nullptr;
    QWidget* host_ = nullptr;
    QVBoxLayout* hostLayout_ = nullptr;
    ActionButton* favorite_ = nullptr;
    ActionButton* pin_ = nullptr;
    ActionButton* restore_ = nullptr;
    ActionButton* delete_ = nullptr;
    QList<ActionButton*> buttons_;
};

} // namespace zavo
