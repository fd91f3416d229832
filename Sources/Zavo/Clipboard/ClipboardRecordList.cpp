/*
 * Builds the list pane and holds the state behind it: the listed records, the checked ids, the
 * focused id and the id whose row hosts the action bar. The table's model and delegate are given
 * callbacks that read this state. A refresh starts with show, which replaces the records and trims
 * the checks to them; the empty state, the select-all box and the action bar are then worked out
 * from the result. A selection made in the table comes back through tableSelectionChanged. The
 * toggles and clear change only the ids, so the table's highlighting follows at the next show.
 */
#include "Clipboard/ClipboardRecordList.h"

#include "Clipboard/ClipboardActionBar.h"
#include "Clipboard/ClipboardPageWidgets.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "Kit/ActionButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {
namespace {

// Decomposed, marks dropped, case folded: "Café" and "CAFE" meet as "cafe".
QString searchFold(const QString& text) {
    // Decomposition has to come first: a composed "é" is a single letter, and only in form D is
    // its accent a separate mark that the loop can drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    // This walks UTF-16 units, so both halves of a surrogate pair have a surrogate category and
    // are kept.
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            folded.append(c);
    return folded.toCaseFolded();
}

} // namespace

// The service is held by reference and must outlive the list. In a task import `selectionCount` is
// not placed in the selection row.
ClipboardRecordList::ClipboardRecordList(const ClipboardHistoryService& service, bool taskImport,
                                         QLabel* selectionCount, QWidget* actionHost, QObject* parent)
    : QObject(parent), service_(service), isTaskImport_(taskImport) {
    QPointer<ClipboardRecordList> self(this);
    // Every control holds the list weakly: one outliving it does nothing.
    auto emitting = [self](void (ClipboardRecordList::*signal)()) {
        return [self, signal] {
            if (self)
                emit(self.data()->*signal)();
        };
    };
    selectAllButton_ = new QCheckBox;
    selectAllButton_->setObjectName(QStringLiteral("clipboard-select-all"));
    selectAllButton_->setTristate(true);
    // A click emits clicked, while setCheckState does not, so refreshSelectAll cannot set off a
    // toggle. The click also moves the tristate box to its own next state, which refreshSelectAll
    // later overwrites from the actual checks.
    connect(selectAllButton_, &QCheckBox::clicked, this, [this] { emit selectAllClicked(); });
    count_ = clipboardPage::label("clipboard-record-count", 11, QFont::Normal, true);
    count_->setWordWrap(false);
    clearSelectionButton_ = clipboardPage::text("Clear selection", "square", "clipboard-clear-selection",
                                                emitting(&ClipboardRecordList::clearSelectionRequested));
    QWidget* selectionRow =
        isTaskImport_ ? clipboardPage::row({selectAllButton_, count_, clearSelectionButton_})
                      : clipboardPage::row({selectAllButton_, count_, selectionCount, clearSelectionButton_});

    // The table.
    auto rows = [this] {
        return int(entries_.size());
    };
    // The state carries a pointer into entries_, so it is good only until show() replaces the
    // vector. A row out of range gets the default state.
    auto lookup = [this](int row) {
        ClipboardRecordRowState state;
        if (row < 0 || std::size_t(row) >= entries_.size())
            return state;
        const Entry& record = entries_[std::size_t(row)];
        state.record = &record;
        state.checked = selectedIDs_.contains(record.id);
        // An empty inlineActionID_ equals no id, so without an inline bar no row claims to host
        // it.
        state.hostsActions = inlineActionID_ == record.id;
        state.enabled = !service_.isBusy();
        return state;
    };
    table_ = new ClipboardRecordTable;
    model_ = new ClipboardRecordModel(rows, lookup, table_);
    delegate_ = new ClipboardRecordDelegate(lookup, table_);
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setColumnWidth(0, 30);
    table_->onSelectAll = emitting(&ClipboardRecordList::selectAllRequested);
    table_->onWidthChanged = emitting(&ClipboardRecordList::widthChanged);
    // In a task import these two stay unset, so the list never emits copyRequested or
    // deleteRequested.
    if (!isTaskImport_) {
        table_->onCopy = emitting(&ClipboardRecordList::copyRequested);
        table_->onDelete = emitting(&ClipboardRecordList::deleteRequested);
    }
    connect(table_, &ClipboardRecordTable::checkClicked, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < entries_.size())
            emit checkClicked(entries_[std::size_t(row)].id);
    });
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit recordDoubleClicked(index.row()); });
    // This has to follow setModel, which gives the table a new selection model; a connection made
    // earlier would be to the wrong object.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableSelectionChanged(); });

    // The pane: the table, or the empty state centred in its place.
    listHeading_ = clipboardPage::label(nullptr, 13, QFont::DemiBold, false);
    listEmpty_ = clipboardPage::label("clipboard-empty-list", 13, QFont::Normal, true);
    listEmpty_->setAlignment(Qt::AlignCenter);
    resetSearchButton_ =
        clipboardPage::text("Reset search and filters", "arrow.counterclockwise", "clipboard-reset-filter",
                            emitting(&ClipboardRecordList::resetRequested));
    emptyActions_ = new QWidget;
    {
        auto* layout = new QVBoxLayout(emptyActions_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(listEmpty_);
        layout->addWidget(resetSearchButton_, 0, Qt::AlignHCenter);
        emptyActions_->setMaximumWidth(350);
        emptyActions_->setObjectName(QStringLiteral("clipboard-empty-actions"));
    }
    auto* viewport = new QWidget;
    viewport->setObjectName(QStringLiteral("clipboard-list-viewport"));
    viewport->setMinimumHeight(300);
    {
        // The table and the empty state share the viewport; one of them is shown.
        auto* layout = new QGridLayout(viewport);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table_, 0, 0);
        // emptyActions_ is pointed at this wrapper below, so the accessor returns the wrapper,
        // while the object name and the 350 pixel limit stay on the inner column.
        auto* centred = new QWidget;
        auto* inner = new QHBoxLayout(centred);
        inner->setContentsMargins(16, 0, 16, 0);
        inner->addWidget(emptyActions_, 0, Qt::AlignCenter);
        layout->addWidget(centred, 0, 0);
        // Hidden as a whole, so that it never stands over the table's rows.
        emptyActions_ = centred;
    }
    auto* listStack = clipboardPage::vertical({listHeading_, selectionRow, actionHost, viewport}, 8);
    // Index 3 is the viewport, the fourth widget in the list above. A widget added before it would
    // shift the index and stretch the wrong one.
    static_cast<QVBoxLayout*>(listStack->layout())->setStretch(3, 1);
    pane_ = clipboardPage::surface(listStack, "clipboard-list-pane", 12);
}

// A lone "#" is too short for the tag branch and is searched as ordinary text. The tag branch
// compares whole tags and keeps accents: "#work" finds "Work" but not "homework", and "#cafe" does
// not find "Café". Form C only makes composed and decomposed spellings of the same tag equal.
bool ClipboardRecordList::matchesQuery(const Entry& record, const QString& query) {
    if (query.size() > 1 && query.startsWith(QLatin1Char('#'))) {
        // Trimming lets "# work" match like "#work".
        const QString tag = query.mid(1).trimmed().normalized(QString::NormalizationForm_C).toCaseFolded();
        return std::any_of(record.tags.begin(), record.tags.end(), [&](const std::string& candidate) {
            return QString::fromStdString(candidate)
                       .normalized(QString::NormalizationForm_C)
                       .toCaseFolded() == tag;
        });
    }
    if (query.isEmpty())
        return true;
    // A query of nothing but combining marks folds to an empty needle, which matches each record
    // just as an empty query does.
    const QString needle = searchFold(query);
    auto contains = [&needle](const std::string& haystack) {
        return searchFold(QString::fromStdString(haystack)).contains(needle);
    };
    return contains(record.title) || (record.text && contains(*record.text)) ||
           std::any_of(record.tags.begin(), record.tags.end(), contains);
}

std::vector<ClipboardHistoryEntry> ClipboardRecordList::filtered(const std::vector<Entry>& source,
                                                                 int segment, const QString& query) {
    // Segments 1 to 4 each apply one test; any other number lets all records through.
    auto passes = [segment](const Entry& entry) {
        switch (segment) {
        case 1:
            return entry.kind == ClipboardContentKind::text;
        case 2:
            return entry.kind == ClipboardContentKind::image;
        case 3:
            return entry.isFavorite;
        case 4:
            return entry.isPinned;
        default:
            return true;
        }
    };
    std::vector<Entry> rows;
    for (const Entry& entry : source)
        if (passes(entry) && matchesQuery(entry, query))
            rows.push_back(entry);
    // Pinned records first, then the latest change first; ties keep the service's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) {
        // The pinned test decides before the date: a pinned record changed at 10 comes before
        // unpinned ones changed at 30 and 20, which follow in that order.
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        return a.updatedAt.sinceReferenceDate > b.updatedAt.sinceReferenceDate;
    });
    return rows;
}

// The row is a position in entries_ and holds only until the next show().
std::optional<int> ClipboardRecordList::rowOf(const QUuid& id) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id)
            return int(i);
    return std::nullopt;
}

std::vector<ClipboardHistoryEntry> ClipboardRecordList::checkedEntries() const {
    std::vector<Entry> records;
    for (const Entry& entry : entries_)
        if (selectedIDs_.contains(entry.id))
            records.push_back(entry);
    return records;
}

void ClipboardRecordList::show(std::vector<Entry> rows) {
    entries_ = std::move(rows);
    // reselectRows changes the table's selection, which would otherwise come back through
    // tableSelectionChanged as a user's edit and overwrite the checks and the focus.
    reloading_ = true;
    // The row number is read before the reload, so that it survives even if the index does not.
    const QModelIndex previousRow = table_->selectionModel()->currentIndex();
    const int remembered = previousRow.isValid() ? previousRow.row() : 0;
    model_->reload();
    QSet<QUuid> visible;
    for (const Entry& entry : entries_)
        visible.insert(entry.id);
    // Checks on records no longer listed are dropped for good: widening the search again does not
    // bring them back.
    selectedIDs_.intersect(visible);
    // The first listing that has records checks one of them by itself, at the remembered row
    // clamped to the list: row 5 with three records gives row 2. This happens once, and not at all
    // after a toggle, a clear or a selection by the user.
    if (!didSelectInitialRecord_ && !entries_.empty()) {
        const int row = std::min(int(entries_.size()) - 1, std::max(remembered, 0));
        selectedID_ = entries_[std::size_t(row)].id;
        selectedIDs_.insert(*selectedID_);
        didSelectInitialRecord_ = true;
    }
    // The focus must be a checked record. If it is not, it moves to the first checked one in list
    // order, or to none.
    if (!selectedID_ || !selectedIDs_.contains(*selectedID_)) {
        selectedID_.reset();
        for (const Entry& entry : entries_)
            if (selectedIDs_.contains(entry.id)) {
                selectedID_ = entry.id;
                break;
            }
    }
    reselectRows();
    reloading_ = false;
}

void ClipboardRecordList::showEmptyState(std::size_t sourceCount, bool trash, bool narrowed) {
    const bool empty = entries_.empty();
    table_->setHidden(empty);
    emptyActions_->setHidden(!empty);
    resetSearchButton_->setHidden(!narrowed);
    // The text depends on the source, not on `narrowed`: once there are source records, an empty
    // list means that none matched. `narrowed` decides only whether the reset button shows.
    listEmpty_->setText(clipboardPage::tr(
        sourceCount != 0 ? QStringLiteral("No matching records. Try another search or filter.")
        : trash          ? QStringLiteral("Trash is empty.")
                : QStringLiteral("No clipboard records yet. Save a copy or add your first record.")));
    count_->setText(QStringLiteral("%1 / %2").arg(entries_.size()).arg(sourceCount));
    count_->setAccessibleName(clipboardPage::tr(QStringLiteral("Visible clipboard records")) +
                              QStringLiteral(": ") + count_->text());
}

void ClipboardRecordList::refreshSelectAll(bool busy) {
    const auto checked = std::count_if(entries_.begin(), entries_.end(),
                                       [this](const Entry& e) { return selectedIDs_.contains(e.id); });
    const QSignalBlocker quiet(selectAllButton_);
    // Zero is tested first, so an empty list reads as unchecked, although its 0 checked records
    // also equal its size.
    selectAllButton_->setCheckState(checked == 0                              ? Qt::Unchecked
                                    : std::size_t(checked) == entries_.size() ? Qt::Checked
                                                                              : Qt::PartiallyChecked);
    selectAllButton_->setEnabled(!busy && !entries_.empty());
}

void ClipboardRecordList::reselectRows() {
    // The rows are gathered into one selection and applied in one step. Each spans columns 0 and
    // 1, because selectedRows() reports a row only when all its columns are selected.
    QItemSelection selection;
    for (std::size_t row = 0; row < entries_.size(); ++row)
        if (selectedIDs_.contains(entries_[row].id))
            selection.select(model_->index(int(row), 0), model_->index(int(row), 1));
    QItemSelectionModel* model = table_->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without touching the selection, so several checked rows
    // stay selected.
    if (selectedID_)
        if (auto row = rowOf(*selectedID_))
            model->setCurrentIndex(model_->index(*row, 1), QItemSelectionModel::NoUpdate);
}

void ClipboardRecordList::placeActions(ClipboardActionBar& bar, bool allowActions,
                                       const QString& accessibleName) {
    // The old host is kept because its row must be redrawn too. When a second record is checked,
    // the first one's row loses the bar and the batch bar takes over.
    const std::optional<QUuid> previous = inlineActionID_;
    inlineActionID_.reset();
    if (allowActions && selectedIDs_.size() == 1)
        inlineActionID_ = *selectedIDs_.begin();
    const bool batch = allowActions && selectedIDs_.size() >= 2;
    // No value means that no row hosts the bar; -1 means that the single checked record has no
    // listed row.
    bar.place(table_, batch,
              inlineActionID_ ? std::optional<int>(rowOf(*inlineActionID_).value_or(-1)) : std::nullopt,
              accessibleName);
    // Changing heights and notifying the model must not be taken for a user's selection either. An
    // old host that has left the list has no row and is skipped.
    reloading_ = true;
    QList<int> rows;
    for (const auto& id : {previous, inlineActionID_})
        if (id)
            if (auto row = rowOf(*id))
                rows << *row;
    table_->applyRowHeights([this](int row) { return inlineActionID_ == entries_[std::size_t(row)].id; });
    model_->rowsChanged(rows);
    reloading_ = false;
}

// The heading and the select-all text are set only here, so they are blank until the first call.
// The empty-state text and the count's accessible name come from showEmptyState, which a language
// change needs as well.
void ClipboardRecordList::refreshLanguage() {
    listHeading_->setText(clipboardPage::tr(isTaskImport_ ? QStringLiteral("Choose text or images")
                                                          : QStringLiteral("Clipboard records")));
    selectAllButton_->setText(clipboardPage::tr(QStringLiteral("Select all")));
    selectAllButton_->setToolTip(clipboardPage::tr(
        QStringLiteral("Select all visible clipboard records; click again to clear them.")));
    table_->setAccessibleName(clipboardPage::tr(QStringLiteral("Clipboard records")));
    clipboardPage::setButton(resetSearchButton_, QStringLiteral("Reset search and filters"),
                             QStringLiteral("arrow.counterclockwise"));
}

void ClipboardRecordList::tableSelectionChanged() {
    if (reloading_)
        return;
    // The table's selection replaces the checks as a whole instead of adding to them.
    QSet<QUuid> ids;
    std::optional<QUuid> last;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (index.row() >= 0 && std::size_t(index.row()) < entries_.size()) {
            ids.insert(entries_[std::size_t(index.row())].id);
            last = entries_[std::size_t(index.row())].id;
        }
    selectedIDs_ = ids;
    // The focus is the row the user chose last; when that row was just deselected, another selected one.
    const QModelIndex current = table_->selectionModel()->currentIndex();
    if (current.isValid() && table_->selectionModel()->isRowSelected(current.row()) &&
        std::size_t(current.row()) < entries_.size())
        selectedID_ = entries_[std::size_t(current.row())].id;
    else
        selectedID_ = last;
    didSelectInitialRecord_ = true;
    emit selectionEdited();
}

// Refusing unlisted ids keeps the checks within the listed records. Unchecking the focused record
// leaves selectedID_ as it is until the next show() moves it.
bool ClipboardRecordList::toggle(const QUuid& id) {
    if (!rowOf(id))
        return false;
    if (selectedIDs_.contains(id)) {
        selectedIDs_.remove(id);
    } else {
        selectedIDs_.insert(id);
        selectedID_ = id;
    }
    didSelectInitialRecord_ = true;
    return true;
}

bool ClipboardRecordList::toggleAll() {
    if (entries_.empty())
        return false;
    // This is settled before the loop, which changes the set it reads. With two of three records
    // checked, the first call checks the third and the next call clears all three. The focus is
    // left alone.
    const bool all = std::all_of(entries_.begin(), entries_.end(),
                                 [this](const Entry& entry) { return selectedIDs_.contains(entry.id); });
    for (const Entry& entry : entries_) {
        if (all)
            selectedIDs_.remove(entry.id);
        else
            selectedIDs_.insert(entry.id);
    }
    didSelectInitialRecord_ = true;
    return true;
}

// Setting the flag keeps a later show() from checking a record by itself after the user has
// cleared the selection.
void ClipboardRecordList::clear() {
    selectedIDs_.clear();
    selectedID_.reset();
    didSelectInitialRecord_ = true;
}

} // namespace zavo
