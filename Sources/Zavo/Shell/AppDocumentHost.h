/*
 * Declares the adapter through which image documents reach the application without depending on
 * AppController. Documents call the DocumentHost interface, and each override hands the request to
 * the application object or one of its coordinators. The single member is a reference to that
 * object, so the adapter can be created early but must not be used after the application object is
 * gone.
 */
#pragma once

#include "Document/DocumentHost.h"

namespace zavo {

// A forward declaration is enough for the stored reference; only the source file needs the full
// type.
class AppController;

// The application object as its image documents see it.
class AppDocumentHost : public DocumentHost {
public:
    // Just stores the reference and calls nothing on it, so the application object may still be
    // under construction at this point.
    explicit AppDocumentHost(AppController& app) : app_(app) {}

    QObject& context() override;
    UserDefaults& defaults() override;
    NotificationCenter& notifications() override;
    const Localizer& localizer() override;
    OperationRegistry& operations() override;
    FileExportQueue& outputQueue() override;
    ClipboardCopier& clipboardCopier() override;
    WorkspaceController& workspace() override;
    DocumentRegistry& documents() override;
    void toast(const QString& message, std::optional<TransientToastContent::Kind> kind) override;
    void error(const std::exception_ptr& failure) override;
    void projectSaveError(const std::exception_ptr& failure) override;
    void scheduleDraftSave() override;
    void saveDrafts(std::function<void(bool saved)> done) override;
    void removeDraft(const QUuid& id, bool permanently) override;
    QUuid clipboardID() const override;
    void renewClipboardID() override;
    bool canSwitchWorkspace() const override;
    void showHome() override;
    void showEmptyImageWorkspace(bool standalone) override;
    void openPanel() override;
    void openFiles(const QStringList& paths) override;
    void pasteImage() override;
    void addRecent(const QString& path) override;
    bool isReviewingTermination() override;
    bool presentTaskAuxiliary(QWidget* window, CanvasView* canvas, QWidget* sourceWindow,
                              bool registerInput) override;
    TaskCommandHooks taskCommandHooks() override;
    void showLayers(CanvasView& canvas) override;
    void showClipboardImport(CanvasView& canvas) override;
    void showTaskSettings(CanvasView& canvas, std::optional<int> tab) override;
    ImageInspectorController& inspector() override;
    // A pointer, unlike the inspector's reference, because there may be no recognition controller
    // to give.
    OCRController* ocr() override;
    void presentAfterCapturePauseHide(ImageDocument& document) override;
    void showImageSaved(const QString& path, QScreen* screen, std::shared_ptr<OutputDestination> holding,
                        QWidget* sourceWindow, QWidget* expectedContent) override;
    std::optional<DesktopInsertionTarget> captureDesktopInsertionTarget() override;
    void pinEncodedImage(QByteArray png, double width, double height, const DesktopInsertionTarget& target,
                         std::shared_ptr<OperationCancellation> cancellation,
                         std::optional<QUuid> regionCaptureID,
                         std::function<void(bool, std::exception_ptr)> completion) override;

private:
    // Not owned. Being a reference, it cannot be pointed at another application object later.
    AppController& app_;
};

} // namespace zavo
