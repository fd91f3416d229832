#pragma once

#include "Kit/TransientToast.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QScreen;
class QWidget;

namespace zavo {

class CanvasView;
class ClipboardCopier;
class DocumentRegistry;
class FileExportQueue;
class ImageDocument;
class ImageInspectorController;
class Localizer;
class NotificationCenter;
class OCRController;
class OperationCancellation;
class OperationRegistry;
class UserDefaults;
class WorkspaceController;
struct DesktopInsertionTarget;
struct OutputDestination;
struct TaskCommandHooks;

// What an image document needs of the program around it. The application object answers it; the
// document never sees the rest of the application.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // The object documents are parented to and their background work reports back on; documents
    // check it is still there before touching the host from a late callback.
    virtual QObject& context() = 0;
    virtual UserDefaults& defaults() = 0;
    virtual NotificationCenter& notifications() = 0;
    virtual const Localizer& localizer() = 0;
    virtual OperationRegistry& operations() = 0;
    virtual FileExportQueue& outputQueue() = 0;
    virtual ClipboardCopier& clipboardCopier() = 0;
    virtual WorkspaceController& workspace() = 0;
    // The open documents and the active one.
    virtual DocumentRegistry& documents() = 0;

    virtual void toast(const QString& message,
                       std::optional<TransientToastContent::Kind> kind = std::nullopt) = 0;
    virtual void error(const std::exception_ptr& failure) = 0;
    // The alert of a project save that failed.
    virtual void projectSaveError(const std::exception_ptr& failure) = 0;

    // Drafts: a write soon after a burst of changes, a write now off the main thread (false after a
    // failure), a removal.
    virtual void scheduleDraftSave() = 0;
    virtual void saveDrafts(std::function<void(bool saved)> done) = 0;
    virtual void removeDraft(const QUuid& id, bool permanently) = 0;

    // The identifier of what the program last put on the pasteboard, and its renewal.
    virtual QUuid clipboardID() const = 0;
    virtual void renewClipboardID() = 0;

    // The workspace's rule for leaving the current page, and the roads a document takes the user along.
    virtual bool canSwitchWorkspace() const = 0;
    virtual void showHome() = 0;
    virtual void showEmptyImageWorkspace(bool standalone) = 0;
    virtual void openPanel() = 0;
    virtual void openFiles(const QStringList& paths) = 0;
    virtual void pasteImage() = 0;
    virtual void addRecent(const QString& path) = 0;
    virtual bool isReviewingTermination() = 0;

    // The windows of a document's task.
    virtual bool presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow,
                                      bool registerInput) = 0;
    virtual TaskCommandHooks taskCommandHooks() = 0;
    virtual void showLayers(CanvasView& canvas) = 0;
    // Opens the clipboard picker to import into the task of `canvas`.
    virtual void showClipboardImport(CanvasView&) {}
    // Opens the shared "General settings" of the task of `canvas` on `tab` (none keeps the page).
    virtual void showTaskSettings(CanvasView&, std::optional<int> /*tab*/) {}
    virtual ImageInspectorController& inspector() = 0;
    // The text recognition window's controller, made on first use; none where the program runs without
    // text recognition.
    virtual OCRController* ocr() = 0;
    virtual void presentAfterCapturePauseHide(ImageDocument& document) = 0;

    // Announces a written file; see the application object's saved-image notice.
    virtual void showImageSaved(const QString& path, QScreen* screen,
                                std::shared_ptr<OutputDestination> holding, QWidget* sourceWindow,
                                QWidget* expectedContent) = 0;

    // Pinning a prepared image to the desktop.
    virtual std::optional<DesktopInsertionTarget> captureDesktopInsertionTarget() = 0;
    virtual void pinEncodedImage(QByteArray png, double width, double height,
                                 const DesktopInsertionTarget& target,
                                 std::shared_ptr<OperationCancellation> cancellation,
                                 std::optional<QUuid> regionCaptureID,
                                 std::function<void(bool, std::exception_ptr)> completion) = 0;
};

// The host as a late callback holds it: empty once the application object has gone.
class DocumentHostPointer {
public:
    explicit DocumentHostPointer(DocumentHost& host) : host_(&host), alive_(&host.context()) {}
    explicit operator bool() const { return !alive_.isNull(); }
    DocumentHost* operator->() const { return alive_ ? host_ : nullptr; }

private:
    DocumentHost* host_;
    QPointer<QObject> alive_;
};

} // namespace zavo
