#pragma once

#include "Desktop/AutostartLoginItem.h"
#include "Shell/Peer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

class AppPresentation;
struct AppSessions;
class CaptureService;
class HotKeyManager;
class Localizer;
class TaskAuxiliaries;
class UserDefaults;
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
    // A copy run from its build folder writes no autostart entry by itself: it has nothing to authorize.
    // Fixed for the run, so the key leaves it out.
    bool installed = true;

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

    struct Peers {
        // The application object: the window does nothing once it has gone.
        QObject& context;
        UserDefaults& defaults;
        const Localizer& localizer;
        HotKeyManager& hotkeys;
        CaptureService& captureService;
        AppSessions& sessions;
        Peer<AppPresentation> presentation;
        // "Try screenshot": a region capture, as its global shortcut starts one.
        std::function<void()> tryScreenshot;
        Peer<TaskAuxiliaries> auxiliaries;
        // The login item as the program's owner of it reads and sets it; filled in by that owner.
        std::function<platform::LoginItemStatus()> loginItemStatus;
        std::function<void(bool)> setLoginItemEnabled;
        // Whether this copy is installed; empty counts it as installed.
        std::function<bool()> installedProgram;
    };
    explicit AuthorizationGuide(const Peers& peers);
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

    Peers peers_;
    QPointer<QObject> app_;
    std::unique_ptr<QWidget> window_;
    QTimer timer_;
    std::optional<QString> snapshot_;
    // The values the buttons act on: those of the last rebuild.
    AuthorizationState shown_;
    QList<QUuid> observers_;
    int rebuilds_ = 0;
};

} // namespace zavo
