#pragma once

#include "Desktop/AutostartLoginItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

namespace zavo {

class AppController;
class CanvasView;

// What the permissions page shows, read afresh at every refresh.
struct AuthorizationState {
    bool screenRecording = true;
    platform::LoginItemStatus loginItem = platform::LoginItemStatus::notRegistered;
    bool launchAtLoginDesired = true;
    bool clipboardRecording = true;
    bool clipboardPaused = false;
    // "unrestricted", "authorized", "needsApproval", "denied" or "unknown".
    QString clipboardAccess = QStringLiteral("unrestricted");
    int shortcutFailures = 0;
    QString languageCode;

    // The eight values joined by "|": the page is rebuilt only when this changes.
    QString key() const;
    bool clipboardAccessPermitsMonitoring() const;
    // Every point the page lists is satisfied.
    bool isReady() const;

    // The English status texts of the cards.
    QString screenStatus() const;
    QString clipboardStatus() const;
    QString loginStatus() const;
};

// The "Permissions and setup" window: one page of cards that say whether the program has what it needs
// and offer the action that fixes each point. Made once per run, hidden and shown again.
class AuthorizationGuide : public QObject {
    Q_OBJECT
public:
    static constexpr int refreshIntervalMs = 3000;

    explicit AuthorizationGuide(AppController& app);
    ~AuthorizationGuide() override;

    QWidget* window() const { return window_.get(); }
    void refresh();
    // Refreshes, then presents the window above `sourceWindow`, else above the task window of `canvas`,
    // else on its own; the refresh timer runs from then until the window closes.
    void show(CanvasView* canvas, QWidget* sourceWindow);
    void languageChanged();
    int rebuilds() const { return rebuilds_; }
    bool isTimerRunning() const { return timer_.isActive(); }

    // The state as the program reads it now.
    AuthorizationState readState() const;

private:
    void rebuild(const AuthorizationState& state);
    QWidget* card(const QString& title, const QString& identifier, const QString& status,
                  const QString& detail, const QList<QWidget*>& buttons) const;
    void toggleClipboardRecording();
    void setLaunchAtLogin(bool enabled);

    QPointer<AppController> app_;
    std::unique_ptr<QWidget> window_;
    QTimer timer_;
    std::optional<QString> snapshot_;
    // The values the buttons act on: those of the last rebuild.
    AuthorizationState shown_;
    QList<QUuid> observers_;
    int rebuilds_ = 0;
};

} // namespace zavo
