#pragma once

#include "Capture/CaptureImagePreparation.h"
#include "Foundation/Geometry.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QObject;
class QWidget;

namespace zavo {

class CanvasView;
class OperationCancellation;
class OperationProgress;

// What a capture task (the region overlay or the result panel) lends the import of images dropped or
// pasted onto its canvas. The two tasks differ only in these answers; every callback holds its view
// weakly and answers as a gone view would once it has gone.
struct CaptureTaskImportHost {
    struct Placement {
        Size size;    // the task's image, in scene units
        Rect rect;    // the images stay inside it
        Point center; // and are centred on it
    };

    QPointer<CanvasView> canvas;
    // The application object: results come back on it, and without it nothing is started or reported.
    QPointer<QObject> context;
    // The task still acts: the view exists and is its program's live task.
    std::function<bool()> isLive;
    // The overlay's region revision; none on a task without a region.
    std::function<std::optional<QUuid>()> regionRevision;
    // Where images go; none when the task cannot take any now (an overlay without a valid region).
    std::function<std::optional<Placement>()> placement;
    // Runs before an import or a pasted text (the overlay leaves selection mode); may be empty.
    std::function<void()> leaveSelection;
    // Runs before an error is shown (the overlay lowers its window so the alert shows above it); false
    // when the task's window is gone and nothing should be shown. Empty: nothing to do.
    std::function<bool()> beforeAlert;
    std::function<std::shared_ptr<OperationProgress>(const QString& title)> beginOperation;
    // The view keeps the operation's token under its id, and lets it go.
    std::function<void(const QUuid&, const std::shared_ptr<OperationCancellation>&)> own;
    std::function<void(const QUuid&)> disown;
    std::function<void(const std::exception_ptr&)> error;
    std::function<void(const QString&)> toast;
    // The task's window, made the key window's focus owner after a commit.
    std::function<QWidget*()> window;
};

// Images brought into a capture task: each import decodes its sources off the main thread under its own
// "Importing image…" operation and commits them as new selected stickers only while the task is still
// current, unchanged and idle; anything stale is dropped without a word, and a failure is reported only
// while the task is still the one the import began on.
namespace CaptureTaskImport {

constexpr int maximumSources = 32;

// The canvas is idle: no selection being drawn, no text editor, no drag, nothing composing or pending in
// a property field.
bool canvasIdle(const CanvasView& canvas);

void importImages(const CaptureTaskImportHost& host, QList<CaptureResultImageSource> sources);
// The canvas found none of its own objects to paste: file URLs, else PNG, else TIFF data are imported,
// else plain text goes in as a text annotation, else the user is told that there is no image.
void paste(const CaptureTaskImportHost& host, const QMimeData* mime);

} // namespace CaptureTaskImport

} // namespace zavo
