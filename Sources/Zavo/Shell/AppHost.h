#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace zavo {

class CanvasView;
class OperationRegistry;
class WorkspaceWindow;

// The steps of the application object itself that its coordinators call back into: those that span
// several coordinators or hold the program's own state. Everything else a coordinator reaches through
// the peers it is given.
class AppHost {
public:
    // The workspace window, made on first request; showing it; whether it may change page now.
    virtual WorkspaceWindow* home() const = 0;
    virtual void showHome() = 0;
    virtual bool canSwitchWorkspace() const = 0;
    // False, leaving input as it is, while a modal runs or text cannot be committed.
    virtual bool finishWorkflowInputs() = 0;
    // Opens, or brings forward on `selectedTab`, the "General settings" window of a live task canvas.
    virtual void showTaskSettings(CanvasView& canvas, std::optional<int> selectedTab) = 0;
    // Every canvas the general capture parameters reach, each listed once.
    virtual QList<CanvasView*> generalCaptureCanvases() const = 0;
    // The background operations in progress, shown in the progress panels.
    virtual OperationRegistry& operations() = 0;
    // The private data root.
    virtual const QString& supportURL() const = 0;
    // The identity of the program's own pasteboard writes.
    virtual QUuid clipboardID() const = 0;
    virtual void renewClipboardID() = 0;

protected:
    ~AppHost() = default;
};

} // namespace zavo
