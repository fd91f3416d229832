#pragma once

#include "Clipboard/ClipboardHistoryService.h"

#include <QObject>
#include <QString>
#include <optional>

class QLabel;
class QWidget;

namespace zavo {

class ActionButton;
class ClipboardHistoryCheckbox;

// What the clipboard window collects and how it is doing: the recording and pause switches with the way to
// the permissions (ordinary window only), and the status line below them, which the picker shows in its
// footer. A failure of the window's own work stays on the status line until the next command starts.
// Main thread only.
class ClipboardCollectionControls : public QObject {
    Q_OBJECT
public:
    // `paletteSource` lends the status line its ordinary text colour.
    ClipboardCollectionControls(const ClipboardHistoryService& service, bool taskImport,
                                QWidget* paletteSource, QObject* parent = nullptr);

    // The switches with the status line; none in the picker.
    QWidget* controls() const { return controls_; }
    QLabel* status() const { return status_; }
    ClipboardHistoryCheckbox* recording() const { return recording_; }
    ClipboardHistoryCheckbox* savingPaused() const { return savingPaused_; }
    ActionButton* authorizationButton() const { return authorizationButton_; }

    bool hasLocalError() const { return localError_.has_value(); }
    void clearLocalError() { localError_.reset(); }
    void setStatus(const QString& key, bool error);
    // The service's failure, the window's own, or what the window is doing.
    void refreshStatusLine(bool importing, bool paused);
    void refreshSwitches(bool paused);
    void refreshLanguage();

signals:
    void recordingToggled(bool on);
    void savingPausedToggled(bool on);
    void authorizationRequested();

private:
    static QString tr(const QString& key);

    const ClipboardHistoryService& service_;
    bool isTaskImport_;
    QWidget* paletteSource_;
    QWidget* controls_ = nullptr;
    QLabel* status_ = nullptr;
    ClipboardHistoryCheckbox* recording_ = nullptr;
    ClipboardHistoryCheckbox* savingPaused_ = nullptr;
    ActionButton* authorizationButton_ = nullptr;
    std::optional<QString> localError_;
};

} // namespace zavo
