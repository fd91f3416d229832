#pragma once

#include "Capture/CaptureSaving.h"
#include "Document/Scene.h"
#include "Output/OutputPreferences.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <exception>
#include <memory>
#include <optional>

class QWidget;

namespace zavo {

class CanvasView;
struct CanvasHistoryPersistence;
class CaptureService;
class ClipboardCopier;
class DefaultsStore;
class Localizer;
class NotificationCenter;
class OperationProgress;

// The pair of desktop-session epochs a long screenshot keeps while it holds the session back; the
// session comes back only while both are still its current ones.
struct LongCaptureDesktopLease {
    QUuid epoch;
    QUuid session;
    bool operator==(const LongCaptureDesktopLease&) const = default;
};

// What the long screenshot needs of the application. Every member but the capture service and the
// shared objects has a harmless default, so a test overrides only what it watches.
class LongScreenshotHost {
public:
    virtual ~LongScreenshotHost() = default;

    virtual CaptureService& captureService() = 0;
    virtual ClipboardCopier& clipboardCopier() = 0;
    virtual NotificationCenter& notifications() = 0;
    virtual DefaultsStore& defaults() = 0;
    virtual const Localizer* localizer() const { return nullptr; }

    // A region, full-screen or window capture runs.
    virtual bool captureRunning() const { return false; }
    // False (after a beep) while an input-method composition stays open somewhere.
    virtual bool finishWorkflowInputs() { return true; }
    // The "Unable to complete" alert, the permissions guide, or nothing for a cancellation.
    virtual void error(const std::exception_ptr& /*error*/) {}
    // The banner's startup popup stays away for the rest of the run and an open one closes; the reading
    // reminder steps aside.
    virtual void interruptForCapture() {}
    virtual void showOperations() {}

    // ---- the desktop annotation session
    virtual bool desktopActive() const { return false; }
    virtual bool desktopSuspended() const { return false; }
    virtual bool desktopPaused() const { return false; }
    virtual void suspendDesktop() {}
    virtual LongCaptureDesktopLease desktopEpochs() const { return {}; }
    virtual void resumeDesktopSuspension(const LongCaptureDesktopLease& /*lease*/) {}
    virtual bool desktopToolbarVisible() const { return false; }
    virtual void hideDesktopToolbar() {}
    virtual void showDesktopToolbar() {}

    // ---- output
    // The output settings of now; `options` none keeps the preferences' own.
    virtual std::optional<OutputPreferences::Snapshot>
    outputSnapshot(std::optional<ImageOutputOptions> /*options*/) {
        return std::nullopt;
    }
    virtual std::optional<ImageFrameStyle> defaultImageFrame() { return std::nullopt; }
    virtual void recordHistory(const QImage& /*image*/) {}
    virtual void saveCapture(CaptureSaveRequest /*request*/) {}
    virtual void showEditingHistory(CanvasView& /*canvas*/) {}
    // The task's "General settings" window.
    virtual void showTaskSettings(CanvasView& /*canvas*/) {}
    // Opens the image as a document named `name` that continues `history`.
    virtual void openDocument(const QImage& /*base*/, const Scene& /*scene*/, const QString& /*name*/,
                              const CanvasHistoryPersistence& /*history*/) {}
    // The workspace shell (menus, sidebar on "Screenshots", banner) around the window's content; without
    // one the content stands alone.
    virtual QWidget* workspaceShell(QWidget* content) { return content; }
};

} // namespace zavo
