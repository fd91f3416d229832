#pragma once

#include "Clipboard/ClipboardHistoryService.h"

#include <QObject>
#include <vector>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace zavo {

class ActionButton;

// The way back to the editing task: "Return to editing" and "Import selected and return" with the count of
// checked records. The picker keeps them in a footer under its page with the status line; the ordinary
// window shows them on its page while a task waits for it. Main thread only.
class ClipboardTaskActions : public QObject {
    Q_OBJECT
public:
    using Entry = ClipboardHistoryEntry;

    static constexpr int maximumImportRecords = 32;

    explicit ClipboardTaskActions(QObject* parent = nullptr);

    QWidget* bar() const { return bar_; }
    ActionButton* returnButton() const { return returnButton_; }
    ActionButton* applyButton() const { return applyButton_; }
    QLabel* selectionCount() const { return selectionCount_; }

    // The picker's footer with `status` in `content` under the page; otherwise a row on `page`.
    void place(bool taskImport, QVBoxLayout* page, QVBoxLayout* content, QLabel* status);
    // Whether `checked` may be imported now, given what the task accepts.
    void refresh(const std::vector<Entry>& checked, bool idle, bool acceptsImport, bool acceptsText);
    void refreshLanguage();

signals:
    void returnRequested();
    void applyRequested();

private:
    QWidget* bar_ = nullptr;
    ActionButton* returnButton_ = nullptr;
    ActionButton* applyButton_ = nullptr;
    QLabel* selectionCount_ = nullptr;
};

} // namespace zavo
