#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <exception>
#include <functional>
#include <optional>

namespace zavo {

class CanvasView;
class DefaultsStore;
class Localizer;
class NotificationCenter;

// What the desktop annotation session needs of the application object. Every member but the shared
// objects has a harmless default, so a test overrides only what it watches.
class DesktopHost {
public:
    virtual ~DesktopHost() = default;

    virtual NotificationCenter& notifications() = 0;
    virtual DefaultsStore& defaults() = 0;
    virtual const Localizer* localizer() const { return nullptr; }

    // Shows the toast of the message table's `key`.
    virtual void toast(const QString& /*key*/) {}
    virtual void beep() {}
    virtual void error(const std::exception_ptr& /*error*/) {}

    // A dialog runs, of the program's own presentation or another modal window.
    virtual bool modalUp() const { return false; }
    // Runs `action` once no dialog runs any more (at once when none does).
    virtual void deferUntilModalsFinish(std::function<void()> action) {
        if (action)
            action();
    }

    // Another capture's frozen region overlay owns the screen; `allowing` names the capture that is
    // itself asking, whose overlay does not count.
    virtual bool frozenRegionOwnsPresentation(const std::optional<QUuid>& /*allowing*/) const {
        return false;
    }
    // The capture `captureID` owns its live, unpaused overlay on a current display.
    virtual bool regionCaptureAllows(const QUuid& /*captureID*/) const { return false; }
    virtual bool captureRunning() const { return false; }
    virtual bool longScreenshotActive() const { return false; }
    // Commits the text being typed in every open image document; false at the first that refuses.
    virtual bool finishDocumentTexts() { return true; }

    // Puts the home window away while the session covers the screen, remembering where it stood, and
    // notes the windows that tasks show above their own (which hide as the session takes the keyboard);
    // asked again during the session, it keeps what it remembered when first put away.
    virtual void putAwayWindows() {}
    // Brings the home window back as it stood when the session put it away, and the tasks' windows
    // hidden since; nothing for a window that was not showing then, shows already or was closed.
    virtual void bringBackWindows() {}
    // The home window is key and shows the image section.
    virtual bool homeShowsImagesAndIsKey() const { return false; }
    virtual void scheduleDraftSave() {}
    // The application's "Restore initial" and "Clear annotations and history" for a display's canvas
    // (the latter asks first); true when they acted.
    virtual bool restoreInitial(CanvasView& /*canvas*/) { return false; }
    virtual bool clearAllToInitial(CanvasView& /*canvas*/) { return false; }

    // ---- what a display's canvas asks of the application
    virtual void captureFullScreen() {}
    virtual void pasteImage() {}
    virtual void importFiles(const QList<QUrl>& /*urls*/) {}
    virtual void importImageData(const QByteArray& /*data*/) {}
};

} // namespace zavo
