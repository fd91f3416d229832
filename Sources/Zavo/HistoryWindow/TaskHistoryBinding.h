#pragma once

#include "Foundation/Geometry.h"
#include "HistoryWindow/ActionHistoryPanelBinding.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

namespace zavo {

class CanvasHistory;
class CanvasView;
class SceneModel;

// The two past-action editor dialogs. Each gets the texts its fields start with and returns the texts
// the user confirmed with "Apply", or nothing when the dialog was cancelled. Tests answer in place of a
// person; the program uses `standard()`.
struct HistoryEditorDialogs {
    std::function<std::optional<QStringList>(const QStringList& fields)> crop;
    // The four pixel fields followed by the ratio field.
    std::function<std::optional<QStringList>(const QStringList& fields)> selection;

    static HistoryEditorDialogs standard();
};

// What a task (an image document, a capture result) hands the history window about itself. The document
// fills it when it opens its history; nothing here is owned.
struct TaskHistoryHost {
    QPointer<CanvasView> canvas;
    // The window the history window serves: its auxiliary windows follow it, and closing it closes them.
    QPointer<QWidget> taskWindow;
    // The header: "Capture result" for a capture panel, else "Image editor · " and this title.
    QString documentTitle;
    bool capturePanel = false;
    // The task still owns this canvas (the document is open, the capture panel still shows it).
    std::function<bool()> ownerValid;
    // An input-method composition is open in one of the task's property fields.
    std::function<bool()> hasMarkedFieldText;
    // Short messages (looked up in the shared toast table) and errors of the editors.
    std::function<void(const QString& message)> toast;
    std::function<void(const std::exception& error)> error;
    // Windows an edit of a scene-wide setting opens: the image frame and the output settings.
    std::function<void()> showImageFrame;
    std::function<void()> showOutputSettings;
    // The application's whole-history commands; when absent the history's own operations run.
    std::function<bool()> restoreInitial;
    std::function<bool()> clearCanvas;
    std::function<bool()> clearAll;
    // Shows the history window above the task window; false refuses it (the window closes again).
    std::function<bool(QWidget* window)> present;
    // Told when a history window of this task opens and closes (the application's auxiliary windows).
    std::function<void(QWidget* window)> windowOpened;
    std::function<void(QWidget* window)> windowClosed;
    HistoryEditorDialogs dialogs = HistoryEditorDialogs::standard();
    // An owner with a history of its own (the desktop session): its binding replaces the canvas's, and
    // one window serves the owner whichever of its canvases asks.
    std::optional<ActionHistoryPanelBinding> ownerBinding;
    const void* owner = nullptr;
    // The header names the desktop session.
    bool desktopSession = false;
};

namespace taskHistory {

// The binding of a task canvas's history, including preview, current index and keeping versions.
ActionHistoryPanelBinding binding(const TaskHistoryHost& host);
// The validity test of the binding.
bool valid(const TaskHistoryHost& host);
// Starts editing a past action of the canvas, or runs the dedicated editor for it.
bool editAction(const TaskHistoryHost& host, const QUuid& actionID);
// The crop editor: changes a recorded crop to the rectangle the user enters.
bool editCrop(const TaskHistoryHost& host, const QUuid& actionID, const Rect& rectangle);
// The selection editor, while the capture-region action is edited: commits the region the user enters.
bool editSelection(const TaskHistoryHost& host);

} // namespace taskHistory

} // namespace zavo
