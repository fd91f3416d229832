/*
 * Forwards what an image document asks of the application to the coordinator that does the work:
 * presentation, drafts, files, workspace, inspectors, sessions or pins. Control passes from a
 * document through the DocumentHost interface to the AppController held here, and results come
 * straight back. The adapter keeps no state besides that reference, so each call sees the
 * application as it is at that moment. Callbacks and shared handles are moved onward, which leaves
 * their lifetime to the receiver.
 */
#include "Shell/AppDocumentHost.h"

#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Output/ClipboardCopy.h"
#include "Output/OutputDestination.h"
#include "Output/OutputPreferences.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/SettingsControls.h"
#include "Settings/TaskGeneralSettingsController.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppQuit.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureSaves.h"
#include "Shell/DesktopPins.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/FileOpening.h"
#include "Shell/OCRSession.h"
#include "Shell/SavedImageNotices.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceController.h"

namespace zavo {

// Hands out the application object, so work tied to this context is bound to its lifetime and not
// to that of a single document.
QObject& AppDocumentHost::context() {
    return app_;
}
UserDefaults& AppDocumentHost::defaults() {
    return app_.defaults();
}
NotificationCenter& AppDocumentHost::notifications() {
    return app_.notifications();
}
const Localizer& AppDocumentHost::localizer() {
    return app_.localizer();
}
OperationRegistry& AppDocumentHost::operations() {
    return app_.operations();
}
FileExportQueue& AppDocumentHost::outputQueue() {
    return app_.outputQueue();
}
ClipboardCopier& AppDocumentHost::clipboardCopier() {
    return app_.clipboardCopier();
}
WorkspaceController& AppDocumentHost::workspace() {
    return app_.workspace();
}
DocumentRegistry& AppDocumentHost::documents() {
    return app_.documentRegistry();
}
// An empty kind is passed on as it is; choosing the look of a plain toast is left to the
// presentation.
void AppDocumentHost::toast(const QString& message, std::optional<TransientToastContent::Kind> kind) {
    app_.presentation().toast(message, kind);
}
void AppDocumentHost::error(const std::exception_ptr& failure) {
    app_.presentation().error(failure);
}
void AppDocumentHost::projectSaveError(const std::exception_ptr& failure) {
    app_.presentation().projectSaveError(failure);
}
void AppDocumentHost::scheduleDraftSave() {
    app_.drafts().scheduleDraftSave();
}
// The callback is moved on and not called here, so when it runs is decided by the drafts
// coordinator.
void AppDocumentHost::saveDrafts(std::function<void(bool saved)> done) {
    app_.drafts().saveDrafts(std::move(done));
}
void AppDocumentHost::removeDraft(const QUuid& id, bool permanently) {
    app_.drafts().removeDraft(id, permanently);
}
// Asked of the application on each call and not kept here, so after a renewal no document can read
// an outdated value from this adapter.
QUuid AppDocumentHost::clipboardID() const {
    return app_.clipboardID();
}
void AppDocumentHost::renewClipboardID() {
    app_.renewClipboardID();
}
bool AppDocumentHost::canSwitchWorkspace() const {
    return app_.canSwitchWorkspace();
}
void AppDocumentHost::showHome() {
    app_.showHome();
}
// Goes directly to the workspace controller, unlike showHome, which passes through the application
// object.
void AppDocumentHost::showEmptyImageWorkspace(bool standalone) {
    app_.workspace().showEmptyImageWorkspace(standalone);
}
void AppDocumentHost::openPanel() {
    app_.files().openPanel();
}
void AppDocumentHost::openFiles(const QStringList& paths) {
    app_.files().openFiles(paths);
}
void AppDocumentHost::pasteImage() {
    app_.files().pasteImage();
}
void AppDocumentHost::addRecent(const QString& path) {
    app_.files().addRecent(path);
}
bool AppDocumentHost::isReviewingTermination() {
    return app_.quit().isReviewingTermination();
}
// Gives null when there is no recognition session or when it is not an OCRSession, so callers have
// to test the result before using it.
OCRController* AppDocumentHost::ocr() {
    // Tests may hold a recognition session of their own, which has no window.
    auto* session = dynamic_cast<OCRSession*>(app_.sessions().ocr.get());
    // A dynamic_cast of a null pointer yields null, so the missing session needs no test of its
    // own.
    return session ? &session->controller() : nullptr;
}
bool AppDocumentHost::presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow,
                                           bool registerInput) {
    return app_.auxiliaries().presentTaskAuxiliary(window, canvas, sourceWindow, registerInput);
}
TaskCommandHooks AppDocumentHost::taskCommandHooks() {
    return app_.histories().taskCommandHooks();
}
void AppDocumentHost::showLayers(CanvasView& canvas) {
    app_.inspectors().showLayers(canvas);
}
// Reads through the clipboard history session without a test, so that session has to exist before
// a document can ask for an import.
void AppDocumentHost::showClipboardImport(CanvasView& canvas) {
    app_.sessions().clipboardHistory->showImport(canvas);
}
ImageInspectorController& AppDocumentHost::inspector() {
    return app_.inspectors().inspector();
}
void AppDocumentHost::presentAfterCapturePauseHide(ImageDocument& document) {
    app_.auxiliaries().presentImageDocumentAfterCapturePauseHide(document);
}
// Ownership of `holding` is shared; moving it passes this call's share to the notice without
// keeping a further one here.
void AppDocumentHost::showImageSaved(const QString& path, QScreen* screen,
                                     std::shared_ptr<OutputDestination> holding, QWidget* sourceWindow,
                                     QWidget* expectedContent) {
    app_.savedImages().showImageSaved(path, screen, std::move(holding), sourceWindow, expectedContent);
}
// An empty result means there is no place to insert at present. A caller takes the target first
// and later passes it to pinEncodedImage, so the place is fixed before any slow work begins.
std::optional<DesktopInsertionTarget> AppDocumentHost::captureDesktopInsertionTarget() {
    return app_.pins().captureDesktopInsertionTarget();
}
// The bytes, the cancellation and the completion are moved on, so they must not be read here after
// the call. The target is the one the caller captured earlier and is not looked up again.
void AppDocumentHost::pinEncodedImage(QByteArray png, double width, double height,
                                      const DesktopInsertionTarget& target,
                                      std::shared_ptr<OperationCancellation> cancellation,
                                      std::optional<QUuid> regionCaptureID,
                                      std::function<void(bool, std::exception_ptr)> completion) {
    app_.pins().pinEncodedImage(std::move(png), width, height, target, std::move(cancellation),
                                regionCaptureID, std::move(completion));
}

// An empty tab is forwarded unchanged, leaving the choice of page to the application object.
void AppDocumentHost::showTaskSettings(CanvasView& canvas, std::optional<int> tab) {
    app_.showTaskSettings(canvas, tab);
}

} // namespace zavo
