#pragma once

#include "Clipboard/ClipboardHistoryService.h"

#include <QObject>
#include <QSet>
#include <QUuid>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QWidget;

namespace zavo {

class ActionButton;
class ClipboardActionBar;
class ClipboardRecordDelegate;
class ClipboardRecordModel;
class ClipboardRecordTable;

// The clipboard window's list pane: the records that pass the search and the filter, which of them are
// checked and which one is focused, and the empty state in their place. Main thread only.
class ClipboardRecordList : public QObject {
    Q_OBJECT
public:
    using Entry = ClipboardHistoryEntry;

    // `selectionCount` and `actionHost` are placed in the pane's selection row and above its table.
    ClipboardRecordList(const ClipboardHistoryService& service, bool taskImport, QLabel* selectionCount,
                        QWidget* actionHost, QObject* parent = nullptr);

    // The search test: "#tag" (more than the sign) matches one tag exactly, ignoring case; any other
    // query is contained in the title, the text or a tag, ignoring case and diacritics.
    static bool matchesQuery(const Entry& record, const QString& query);
    // The records of `source` that pass filter `segment` and `query`: pinned first, then the latest change.
    static std::vector<Entry> filtered(const std::vector<Entry>& source, int segment, const QString& query);

    QWidget* pane() const { return pane_; }
    ClipboardRecordTable* table() const { return table_; }
    QLabel* listEmpty() const { return listEmpty_; }
    QWidget* emptyActions() const { return emptyActions_; }
    ActionButton* resetSearchButton() const { return resetSearchButton_; }
    QCheckBox* selectAllButton() const { return selectAllButton_; }
    ActionButton* clearSelectionButton() const { return clearSelectionButton_; }
    QLabel* count() const { return count_; }

    const std::vector<Entry>& entries() const { return entries_; }
    const QSet<QUuid>& selectedIDs() const { return selectedIDs_; }
    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    const std::optional<QUuid>& inlineActionID() const { return inlineActionID_; }
    std::optional<int> rowOf(const QUuid& id) const;
    // The checked records that are listed, in list order.
    std::vector<Entry> checkedEntries() const;

    // Lists `rows`, keeping the checks and the focus on the records still listed.
    void show(std::vector<Entry> rows);
    // The empty state and the count for a list drawn from `sourceCount` records; `narrowed` when a search or
    // a filter is in effect.
    void showEmptyState(std::size_t sourceCount, bool trash, bool narrowed);
    void refreshSelectAll(bool busy);
    // The action bar above the list for a batch, in the row of a single checked record (unless `allowActions`
    // is off), hidden otherwise.
    void placeActions(ClipboardActionBar& bar, bool allowActions, const QString& accessibleName);
    void refreshLanguage();

    // Each toggle returns whether the checks changed.
    bool toggle(const QUuid& id);
    bool toggleAll();
    void clear();

signals:
    void selectAllClicked();
    void selectAllRequested();
    void clearSelectionRequested();
    void resetRequested();
    void checkClicked(const QUuid& id);
    void recordDoubleClicked(int row);
    // The user changed the selection in the table; the checks and the focus follow it already.
    void selectionEdited();
    void copyRequested();
    void deleteRequested();
    void widthChanged();

private:
    void tableSelectionChanged();
    void reselectRows();

    const ClipboardHistoryService& service_;
    QWidget* pane_ = nullptr;
    QLabel* listHeading_ = nullptr;
    QLabel* listEmpty_ = nullptr;
    QWidget* emptyActions_ = nullptr;
    ActionButton* resetSearchButton_ = nullptr;
    QCheckBox* selectAllButton_ = nullptr;
    ActionButton* clearSelectionButton_ = nullptr;
    QLabel* count_ = nullptr;
    ClipboardRecordTable* table_ = nullptr;
    ClipboardRecordModel* model_ = nullptr;
    ClipboardRecordDelegate* delegate_ = nullptr;

    std::vector<Entry> entries_;
    QSet<QUuid> selectedIDs_;
    std::optional<QUuid> selectedID_;
    std::optional<QUuid> inlineActionID_;
    bool reloading_ = false;
    bool didSelectInitialRecord_ = false;
    bool isTaskImport_;
};

} // namespace zavo
