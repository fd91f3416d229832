#pragma once

#include "Clipboard/ClipboardHistoryService.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zavo {

class ClipboardRecordEditor;
class DefaultsStore;
class NotificationCenter;

// A question the window asks as a sheet: its buttons in order; the answer is the chosen button's index,
// or -1 when the sheet ended otherwise.
struct ClipboardAlert {
    QString message;
    QString informativeText;
    QStringList buttons;
};

// What the clipboard window is built over besides its service. Empty members take the program's own.
struct ClipboardControllerEnvironment {
    DefaultsStore* defaults = nullptr;
    NotificationCenter* center = nullptr;
    // Shows an alert as a sheet of `window`.
    std::function<void(QWidget* window, const ClipboardAlert&, std::function<void(int)>)> presentAlert;
    // Shows an open panel for one image file as a sheet of `window`; the path, or none when cancelled.
    std::function<void(QWidget* window, const QString& title, std::function<void(std::optional<QString>)>)>
        chooseImageFile;
    // A warning toast.
    std::function<void(const QString&)> warn;
};

// The sheets the clipboard window asks its questions with: the record editor, the image chooser and the
// confirmations before deleting and clearing. One at a time; each acts on the records only once it is
// answered. Main thread only.
class ClipboardRecordSheets : public QObject {
    Q_OBJECT
public:
    using Entry = ClipboardHistoryEntry;

    static constexpr const char* privacyPausedKey = "clipboardPrivacyPaused";

    ClipboardRecordSheets(ClipboardHistoryService& service, const ClipboardControllerEnvironment& environment,
                          QWidget* window, QObject* parent = nullptr);

    bool isOpen() const;
    ClipboardRecordEditor* editor() const;
    bool savingPaused() const;

    void presentAlert(const ClipboardAlert& alert, std::function<void(int)> completion);
    void editRecord(const std::optional<Entry>& record);
    void chooseImage(const std::optional<Entry>& replacing);
    void requestDelete(const std::vector<Entry>& records);
    // Empties the recycle bin, or moves the ordinary records into it.
    void clearRecords(bool trash);

private:
    QString tr(const QString& key) const;

    ClipboardHistoryService& service_;
    const ClipboardControllerEnvironment& environment_;
    QPointer<QWidget> window_;
    QPointer<ClipboardRecordEditor> editor_;
    bool sheetOpen_ = false;
};

} // namespace zavo
