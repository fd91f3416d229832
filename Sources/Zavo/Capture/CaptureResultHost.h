#pragma once

#include "Capture/CaptureSaving.h"
#include "Document/Scene.h"
#include "Document/ToolKinds.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

class CanvasView;
class ClipboardCopier;
class Localizer;
class NotificationCenter;
class OCRController;
class OperationCancellation;
class OperationRegistry;
class OutputPreferences;
class UserDefaults;
struct CanvasHistoryPersistence;
struct DesktopInsertionTarget;
struct TaskCommandHooks;

// What the capture result panel needs of the program around it. The application object answers it.
class CaptureResultHost {
public:
    virtual ~CaptureResultHost() = default;

    // The object the panel's background work reports back on; it outlives every panel.
    virtual QObject& context() = 0;
    virtual const Localizer& localizer() = 0;
    virtual UserDefaults& defaults() = 0;
    virtual NotificationCenter& notifications() = 0;
    virtual OperationRegistry& operations() = 0;
    virtual ClipboardCopier& clipboardCopier() = 0;
    virtual OutputPreferences& captureOutput() = 0;
    // The current result panel; a view whose panel it no longer is acts no more.
    virtual QWidget* resultPanel() const = 0;

    virtual void toast(const QString& message) = 0;
    virtual void error(const std::exception_ptr& failure) = 0;
    virtual void showLayers(CanvasView& canvas) = 0;
    // Opens the clipboard picker to import into the task of `canvas`.
    virtual void showClipboardImport(CanvasView&) {}
    // Opens the shared "General settings" of the task of `canvas`.
    virtual void showTaskSettings(CanvasView&) {}
    // Opens the magnifier and colour picker on `image` of the task of `canvas`, above `sourceWindow`.
    virtual void showImageInspector(const QImage&, CanvasView&, QWidget* /*sourceWindow*/) {}
    virtual TaskCommandHooks taskCommandHooks() = 0;
    virtual bool finishWorkflowInputs() = 0;

    virtual void saveCapture(CaptureSaveRequest request) = 0;
    virtual void dismissResult(QWidget* panel) = 0;
    // Opens the task in an image document; false, with nothing opened, while typed text cannot end.
    virtual bool openCaptureDocument(const QImage& image, const Scene& scene,
                                     const std::optional<CanvasHistoryPersistence>& history, Tool tool) = 0;
    virtual std::optional<DesktopInsertionTarget> captureDesktopInsertionTarget() = 0;
    virtual void pinEncodedImage(QByteArray png, double width, double height,
                                 const DesktopInsertionTarget& target,
                                 std::shared_ptr<OperationCancellation> cancellation,
                                 std::optional<QUuid> regionCaptureID,
                                 std::function<void(bool, std::exception_ptr)> completion) = 0;
    // The program's text recognition; none where it has no recognition window.
    virtual OCRController* ocr() { return nullptr; }
};

// The host as the panel and its late callbacks hold it: empty once the application object has gone.
class CaptureResultHostPointer {
public:
    CaptureResultHostPointer() = default;
    explicit CaptureResultHostPointer(CaptureResultHost& host) : host_(&host), alive_(&host.context()) {}
    explicit operator bool() const { return !alive_.isNull(); }
    CaptureResultHost* operator->() const { return alive_ ? host_ : nullptr; }
    QObject* data() const { return alive_.data(); }

private:
    CaptureResultHost* host_ = nullptr;
    QPointer<QObject> alive_;
};

} // namespace zavo
