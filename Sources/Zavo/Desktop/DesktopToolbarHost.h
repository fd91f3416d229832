#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>

class QMenu;
class QWidget;

namespace zavo {

class CanvasView;
class DefaultsStore;
class NotificationCenter;
class Scene;
class SceneModel;

// What the desktop toolbar and its menus need of the application object. Every member but the shared
// objects has a harmless default, so a test overrides only what it watches.
class DesktopToolbarHost {
public:
    virtual ~DesktopToolbarHost() = default;

    virtual NotificationCenter& notifications() = 0;
    virtual DefaultsStore& defaults() = 0;

    // Captures of `region` (else the full screen) on the display `screen` (none: under the pointer).
    virtual void capture(bool /*region*/, std::optional<std::uint32_t> /*screen*/) {}
    // The capture commands of the main menu, appended to `menu`.
    virtual void fillCaptureMenu(QMenu& /*menu*/) {}
    virtual void showLayers(CanvasView& /*canvas*/) {}
    virtual void showClipboardHistory(CanvasView& /*canvas*/) {}
    virtual void showEditingHistory(CanvasView& /*canvas*/) {}
    virtual void showStyle(SceneModel& /*model*/) {}
    virtual void restoreInitial(CanvasView& /*canvas*/) {}
    // The task history commands of a desktop canvas and the property bar of its model, built anew.
    virtual QList<QWidget*> historyCommands(CanvasView& /*canvas*/) { return {}; }
    virtual QWidget* propertyBar(SceneModel& /*model*/, CanvasView& /*canvas*/) { return nullptr; }

    virtual void openImage() {}
    virtual void pasteImage() {}
    virtual void showSettings() {}
    virtual void showHome() {}
    // The workspace may take the user elsewhere now.
    virtual bool canSwitchWorkspace() const { return true; }
    // Shows the desktop page in the workspace window.
    virtual void presentDesktopPage() {}
    virtual void exportAnnotations(bool /*copy*/) {}
    virtual void saveDesktop() {}
    virtual void addSticker() {}
    // Opens a copy of a disconnected display's scene, over a transparent picture of `size` points, as a
    // new image document.
    virtual void recoverDisplay(const Scene& /*scene*/, QSizeF /*size*/) {}
    // Hands the text still being typed on a disconnected display to its recovery window.
    virtual void showDisconnectedInput(std::uint32_t /*display*/) {}
};

} // namespace zavo
