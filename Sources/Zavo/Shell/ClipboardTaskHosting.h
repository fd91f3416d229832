#pragma once

#include "Shell/Peer.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <cstdint>
#include <optional>

class QWidget;

namespace zavo {

class AppCapture;
class AppHost;
class AppMenus;
class AppPresentation;
class CanvasView;
class ClipboardHistoryController;
struct ClipboardReadingCard;
class DocumentRegistry;
class FileOpening;
class ImageDocument;
class Localizer;
class TaskAuxiliaries;
class TaskHistories;
class WorkspaceController;
struct AppSessions;

// The task a clipboard window writes into, fixed when the window opens and checked again before every
// write. Everything is held weakly: a task that ends is never kept alive by the window.
struct ClipboardImportTarget {
    QPointer<CanvasView> canvas;
    // Which kind of task it is; the pointer beside each may have gone since.
    bool hasCapturePanel = false;
    QPointer<QWidget> capturePanel;
    bool hasDocument = false;
    QPointer<ImageDocument> document;
    bool scrollingOutput = false;
    QPointer<CanvasView> desktopCanvas;
    QUuid insertionEpoch;
    QUuid suspensionEpoch;
    std::optional<std::uint32_t> display;
};

// Opens the clipboard history window for the program: as a page without a task, or as the picker of one
// task's canvas, and wires the window's insertions, imports and returns to the task it was opened for.
class ClipboardTaskHosting : public QObject {
    Q_OBJECT
public:
    struct Peers {
        AppHost& host;
        DocumentRegistry& documents;
        AppSessions& sessions;
        const Localizer& localizer;
        Peer<AppPresentation> presentation;
        Peer<AppMenus> menus;
        Peer<TaskHistories> histories;
        Peer<TaskAuxiliaries> auxiliaries;
        Peer<FileOpening> files;
        Peer<WorkspaceController> workspace;
        Peer<AppCapture> capture;
    };
    // A child of `parent`, the application object.
    ClipboardTaskHosting(Peers peers, QObject* parent);

    // With no canvas the page; with one, the picker above that canvas's task.
    void show(ClipboardHistoryController& window, CanvasView* canvas);
    // The task the window would write into now.
    ClipboardImportTarget findTarget(CanvasView* given) const;
    // The target's canvas while its task is still the same one; otherwise none.
    CanvasView* check(const ClipboardImportTarget& target) const;
    // Brings the canvas's task window back and gives it the focus.
    void returnToTask(CanvasView& canvas);

private:
    void installCallbacks(ClipboardHistoryController& window, const ClipboardImportTarget& target,
                          const QUuid& epoch);
    void present(ClipboardHistoryController& window, const ClipboardImportTarget& target);
    void presentPage(ClipboardHistoryController& window);
    ClipboardReadingCard readingCard(ClipboardHistoryController& window);

    Peers peers_;
};

} // namespace zavo
