#pragma once

#include <QObject>

class QComboBox;
class QWidget;

namespace zavo {

class ActionButton;

// The last row of the ordinary clipboard window: how long the recycle bin keeps its records, and clearing
// the ordinary records or emptying the recycle bin. The picker has the clearing command only, never shown.
class ClipboardClearingRow : public QObject {
    Q_OBJECT
public:
    explicit ClipboardClearingRow(bool taskImport, QObject* parent = nullptr);

    // None in the picker.
    QWidget* row() const { return row_; }
    QComboBox* retention() const { return retention_; }
    ActionButton* clearButton() const { return clearButton_; }

    // The days the pop-up's choice `index` keeps deleted records; 0 until emptied.
    static int retentionDays(int index);
    void refreshRetention(int days, bool busy);
    // "Empty" while the recycle bin is listed, "Clear" otherwise.
    void refreshClearing(bool enabled, bool trash);
    void refreshLanguage();

signals:
    void clearRequested();
    void retentionChosen(int index);

private:
    QWidget* row_ = nullptr;
    QComboBox* retention_ = nullptr;
    ActionButton* clearButton_ = nullptr;
};

} // namespace zavo
