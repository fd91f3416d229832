#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class QTabBar;
class QWidget;

namespace zavo {

class ActionButton;
class ClipboardFilterLayout;

// The clipboard window's search field with its refresh button, and the filter: segments while their titles
// fit, a pop-up otherwise. The task picker offers the first three filters only. Main thread only.
class ClipboardSearchFilters : public QObject {
    Q_OBJECT
public:
    // The filters in segment order; the last one lists the recycle bin.
    static constexpr const char* filterKeys[] = {"All records", "Text",           "Images",
                                                 "Favorites",   "Pinned records", "Trash"};

    explicit ClipboardSearchFilters(bool taskImport, QObject* parent = nullptr);

    QWidget* searchRow() const { return searchRow_; }
    QLineEdit* search() const { return search_; }
    ActionButton* refreshButton() const { return refreshButton_; }
    QTabBar* filters() const { return filters_; }
    QComboBox* filterPicker() const { return filterPicker_; }
    ClipboardFilterLayout* filterLayout() const { return filterLayout_; }

    QString query() const;
    int segment() const;
    // Back to every record and no search, without telling.
    void reset();
    // Shows `segment` in the pop-up too and lays the filter out again.
    void showSegment(int segment);
    void refreshLanguage();

signals:
    void searchEdited();
    void searchEditingFinished();
    void segmentChanged(int segment);
    void refreshRequested();

private:
    void relayout();

    QWidget* searchRow_ = nullptr;
    QLineEdit* search_ = nullptr;
    ActionButton* refreshButton_ = nullptr;
    QTabBar* filters_ = nullptr;
    QComboBox* filterPicker_ = nullptr;
    ClipboardFilterLayout* filterLayout_ = nullptr;
};

} // namespace zavo
