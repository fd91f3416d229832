#pragma once

#include "Desktop/AutostartLoginItem.h"
#include "Document/OpenDocument.h"
#include "Kit/TransientToast.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

namespace platform {
class ScreenCaptureBackend;
}

class DesktopPlatform;
class KitClock;
class Localizer;
class NotificationCenter;
class UserDefaults;

// What the application object is built over. Every member may be left empty: the program's own shared
// objects are used then. Tests hand in their own defaults, data folder, dialogs and toast scheduling.
struct AppServices {
    UserDefaults* defaults = nullptr;
    NotificationCenter* center = nullptr;
    Localizer* localizer = nullptr;
    // The user's data folder ($XDG_DATA_HOME); the private data root is made under it.
    std::optional<QString> dataLocation;
    // The command line, without the program's own name.
    QStringList arguments;
    // A warning alert with a message and an informative text; runs modally.
    std::function<void(const QString& message, const QString& informative)> alert;
    ToastPresenter::Services toast;
    // Whether windows are put on screen (tests of the launch order run without).
    bool showsWindows = true;
    // Makes the document window of a loaded image or project, not yet shown. Left empty, the shell
    // keeps a plain record that the workspace window lists.
    std::function<std::shared_ptr<OpenDocument>(LoadedDocument document)> makeDocument;
    // The open dialog: the chosen paths, empty when cancelled.
    std::function<QStringList()> openDialog;
    // Ends the event loop once the quit review allowed it (tests record it instead).
    std::function<void()> terminate;
    // The login item; empty reads and registers the program's own autostart entry.
    std::function<platform::LoginItemStatus()> loginItemStatus;
    std::function<void()> registerLoginItem;
    // Turns the login item on or off; throws with the system's reason.
    std::function<void(bool)> setLoginItem;
    // Whether this copy is an installed program rather than a build tree's; empty asks the platform.
    std::optional<bool> installedProgram;
    // Time for the draft autosave's delay; empty is the real clock.
    KitClock* clock = nullptr;
    // Where displays are read and grabbed; empty is the window system's own.
    std::shared_ptr<platform::ScreenCaptureBackend> captureBackend;
    // The displays the desktop session annotates; empty reads the window system's own.
    std::function<std::unique_ptr<DesktopPlatform>()> desktopPlatform;
};

} // namespace zavo
