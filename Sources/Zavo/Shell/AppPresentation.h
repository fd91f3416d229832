#pragma once

#include "Kit/TransientToast.h"
#include "Shell/DocumentPresentationContext.h"
#include "Shell/Peer.h"

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

class AppCapture;
class AppHost;
class AppMenus;
struct AppSessions;
class TaskRegistry;
class WorkspaceController;
class Localizer;
struct AppServices;

// What the program says outside its task windows: the short toasts, the alert of a failed command with
// its localized message, and the snapshot of what the user is doing that decides whether a window opened
// in the background may come forward. Owned by the application object.
class AppPresentation {
public:
    AppPresentation(AppHost& host, AppSessions& sessions, TaskRegistry& tasks, Peer<AppMenus> menus,
                    Peer<WorkspaceController> workspace, Peer<AppCapture> capture, const Localizer& localizer,
                    const AppServices& services);
    ~AppPresentation();

    // Shows the short text and kind that the toast table gives for `message`; `kind` overrides the kind.
    void toast(const QString& message, std::optional<TransientToastContent::Kind> kind = std::nullopt);
    QWidget* toastPanel() const { return toasts_->panel(); }
    ToastPresenter& toasts() const { return *toasts_; }

    // Reports a failed command: nothing for a cancellation, otherwise an alert. `subject` (a file name)
    // heads the alert's text when the command worked on several and the reader must know which failed.
    void error(const std::exception_ptr& failure, const QString& subject = {});
    QString localizedError(const std::exception_ptr& failure) const;
    static constexpr const char* permissionDenied =
        "Zavo is not allowed to use this file or folder. Check its permissions and try again.";
    // Reports a project save that failed, as error does; only a save refused by its own check of the
    // history says that the project was not saved and the edits are still open, as it is not damaged.
    void projectSaveError(const std::exception_ptr& failure);

    // The window the user works in: the active one, unless that is a menu or a panel that never takes
    // the keyboard (an operation's progress), which some platforms report active all the same; then the
    // window that had the keyboard before it, or none when another program had it.
    QWidget* mainWindow() const;
    // What is on screen and underway now (AppPresentationState.cpp).
    PresentationState presentationState() const;
    // The same once `window`, just brought forward, has become the active window with its `canvas`.
    PresentationState presentationStateInFront(QWidget* window, QObject* canvas) const;
    // Adjusts what the window system reported of the foreground (the active window, the program in
    // front); empty in the program, where the window system's answer stands. Tests whose windows come and
    // go under another window manager pin it here.
    std::function<void(PresentationState&)> presentationProbe;

private:
    void alert(const QString& message, const QString& informative);

    AppHost& host_;
    AppSessions& sessions_;
    TaskRegistry& tasks_;
    Peer<AppMenus> menus_;
    Peer<WorkspaceController> workspace_;
    Peer<AppCapture> capture_;
    const AppServices& services_;
    const Localizer& localizer_;
    std::unique_ptr<ToastPresenter> toasts_;
    static bool passesKeyboardOn(Qt::WindowFlags flags);

    QPointer<QWidget> lastKeyWindow_;
    QObject focusWatch_;
};

} // namespace zavo
