#pragma once

#include "ClipboardStore/ClipboardHistoryEntry.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace zavo {

// What one row of the record list shows besides its record.
struct ClipboardRecordRowState {
    const ClipboardHistoryEntry* record = nullptr;
    bool checked = false;
    bool hostsActions = false;
    // False while the service is busy: the check box is disabled.
    bool enabled = true;
};
using ClipboardRecordRows = std::function<int()>;
using ClipboardRecordRowLookup = std::function<ClipboardRecordRowState(int row)>;

// The two columns ("checked", "record") over the window's visible records. Rows are painted by
// ClipboardRecordDelegate; the model only counts them and names them for accessibility.
class ClipboardRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ClipboardRecordModel(ClipboardRecordRows rows, ClipboardRecordRowLookup lookup,
                         QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reload();
    void rowsChanged(const QList<int>& rows);

private:
    ClipboardRecordRows rows_;
    ClipboardRecordRowLookup lookup_;
};

// Paints a record row: the drawn selection across the row, the check box, and the record's icon, title,
// summary and date or badges, below the action bar when the row hosts it.
class ClipboardRecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ClipboardRecordDelegate(ClipboardRecordRowLookup lookup, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static void drawSelection(QPainter& painter, const QRectF& row, bool dark, bool highContrast);

private:
    void paintCheck(QPainter& painter, const QRectF& cell, const ClipboardRecordRowState& state,
                    const QWidget* widget) const;
    void paintRecord(QPainter& painter, const QRectF& cell, const ClipboardRecordRowState& state,
                     const QWidget* widget) const;
    ClipboardRecordRowLookup lookup_;
};

// The record list's table: selection and check boxes show one set, keys reach the window's callbacks,
// and width changes are reported once per turn of the event loop.
class ClipboardRecordTable : public QTableView {
    Q_OBJECT
public:
    explicit ClipboardRecordTable(QWidget* parent = nullptr);

    std::function<void()> onCopy;
    std::function<void()> onDelete;
    std::function<void()> onSelectAll;
    std::function<void()> onWidthChanged;
    bool resizing() const { return resizing_; }

    // Shows `bar` over the record cell of `row` (none: -1), as a child of the list.
    void setInlineActions(QWidget* bar, int row);
    int inlineActionsRow() const { return inlineRow_; }
    // Row heights of the rows, one each.
    void applyRowHeights(const std::function<bool(int row)>& hostsActions);

    static QColor backgroundColor(bool dark);

public slots:
    // The Edit menu's commands.
    void copy();
    void selectAll() override;

signals:
    // A left click on the check box of `row`: only that record's check toggles.
    void checkClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    void placeInlineActions();
    void applyBackground();

    bool resizing_ = false;
    QPointer<QWidget> inlineBar_;
    int inlineRow_ = -1;
};

} // namespace zavo
