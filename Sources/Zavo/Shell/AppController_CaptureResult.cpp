// The application object as the capture result panel sees it.
#include "Capture/CaptureResultLayout.h"
#include "Capture/CaptureResultPanel.h"
#include "Desktop/WindowLevel.h"
#include "Inspectors/ImageInspectorController.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/CaptureSaves.h"
#include "Shell/DesktopPins.h"
#include "Shell/DocumentOpenings.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace zavo {

// The application object is itself the QObject handed out here.
QObject& AppCaptureHost::context() {
    return app_;
}
const Localizer& AppCaptureHost::localizer() {
    return app_.localizer();
}
UserDefaults& AppCaptureHost::defaults() {
    return app_.defaults();
}
NotificationCenter& AppCaptureHost::notifications() {
    return app_.notifications();
}
OperationRegistry& AppCaptureHost::operations() {
    return app_.operations();
}
ClipboardCopier& AppCaptureHost::clipboardCopier() {
    return app_.clipboardCopier();
}
// Handed out by reference, so a change made through the panel reaches the preferences that the
// capture saves hold.
OutputPreferences& AppCaptureHost::captureOutput() {
    return app_.captureSaves().captureOutput();
}
QWidget* AppCaptureHost::resultPanel() const {
    return app_.results().resultPanel();
}
void AppCaptureHost::showLayers(CanvasView& canvas) {
    app_.inspectors().showLayers(canvas);
}
// The clipboard history session is used without a test, so it must exist before a capture task can
// ask for the import.
void AppCaptureHost::showClipboardImport(CanvasView& canvas) {
    app_.sessions().clipboardHistory->showImport(canvas);
}
// The image is passed separately from the canvas, so the inspector shows what the caller hands
// over and not what it would read from the canvas.
void AppCaptureHost::showImageInspector(const QImage& image, CanvasView& canvas, QWidget* sourceWindow) {
    app_.inspectors().inspector().show(image, &canvas, sourceWindow);
}
TaskCommandHooks AppCaptureHost::taskCommandHooks() {
    return app_.taskCommandHooks();
}
void AppCaptureHost::dismissResult(QWidget* panel) {
    app_.results().dismissResult(panel);
}
// The opened document stays with the openings object; the caller learns just whether there is one,
// a null pointer becoming false.
bool AppCaptureHost::openCaptureDocument(const QImage& image, const Scene& scene,
                                         const std::optional<CanvasHistoryPersistence>& history, Tool tool) {
    return app_.openings().openCaptureDocument(image, scene, history, tool) != nullptr;
}
// An empty result means there is nowhere to pin. Take the target before the image is prepared, as
// beginPin does, and hand that same one to pinEncodedImage.
std::optional<DesktopInsertionTarget> AppCaptureHost::captureDesktopInsertionTarget() {
    return app_.pins().captureDesktopInsertionTarget();
}
// For callers that already hold encoded PNG bytes. It ends in the same call as beginPin but begins
// no operation, so progress and error reports are left to the caller's completion.
void AppCaptureHost::pinEncodedImage(QByteArray png, double width, double height,
                                     const DesktopInsertionTarget& target,
                                     std::shared_ptr<OperationCancellation> cancellation,
                                     std::optional<QUuid> regionCaptureID,
                                     std::function<void(bool, std::exception_ptr)> completion) {
    app_.pins().pinEncodedImage(std::move(png), width, height, target, std::move(cancellation),
                                regionCaptureID, std::move(completion));
}

} // namespace zavo
