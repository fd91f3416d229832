#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"
#include "Output/ImageOutputOptions.h"
#include "Output/OutputPreferences.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QScreen;

namespace zavo {

class FileExportQueue;
class OperationProgress;
struct OutputDestination;

// One save of a capture task's image: the base without annotations, the scene drawn over it and how
// the file is made. The options and the snapshot are taken when the user gives the command, so a
// preference changed while the image is prepared or the panel is open does not move this save.
struct CaptureSaveRequest {
    QImage image;
    Scene scene;
    // The size base and scene are rendered at; none is the image's pixel size.
    std::optional<Size> size;
    std::optional<ImageOutputOptions> options;
    std::optional<OutputPreferences::Snapshot> snapshot;
    // The window of the task that saves. Its dialogs open over it, and the save belongs to it: a window
    // closed, minimised or given other content meanwhile writes nothing. None when no window asks.
    QPointer<QWidget> sourceWindow;
    // Once, as soon as the save's operation exists.
    std::function<void(const std::shared_ptr<OperationProgress>&)> onBegin;
    // Once when an accepted save has ended in any way, after its operation finished.
    std::function<void(const QUuid& operation)> onFinish;
};

// The one routine that writes a capture task's image to a file: it asks the output preferences for a
// destination (a save panel or the fixed folder), writes through the file export queue, which renders
// and encodes on its own threads, and announces the file. It never closes or changes the task that
// asked. Main thread only.
class CaptureSaver : public QObject {
    Q_OBJECT
public:
    static inline const QString baseNamePrefix = QStringLiteral("Zavo-");
    static inline const QString operationTitle = QStringLiteral("Exporting image…");

    struct Services {
        std::function<OutputPreferences&()> preferences;
        FileExportQueue* queue = nullptr;
        // A dialog of the program or any modal window is up.
        std::function<bool()> modalUp;
        std::function<std::shared_ptr<OperationProgress>(const QString& title)> beginOperation;
        // Reports a failure (the "Unable to complete" alert).
        std::function<void(const std::exception_ptr&)> error;
        // Shows the saved-image notice of a written file; `holding` keeps the destination alive.
        std::function<void(const QString& path, QScreen* screen, std::shared_ptr<OutputDestination> holding,
                           QWidget* sourceWindow, QWidget* expectedContent)>
            showSaved;
        std::function<QDateTime()> now;
    };

    explicit CaptureSaver(Services services, QObject* parent = nullptr);

    // "yyyyMMdd-HHmmss" of `time` in its own time zone, whatever the user's locale.
    static QString timestamp(const QDateTime& time);

    // Refused silently, with no operation and no callback, while a modal is up or while a save of the
    // same source (the window, or none) is still choosing its destination.
    void save(CaptureSaveRequest request);
    // Whether a save of `sourceWindow` (none: a save without a window) is choosing its destination.
    bool isChoosing(const QWidget* sourceWindow) const;
    // For other saves that share the rule of one save per source: false when `sourceWindow` is already
    // choosing; otherwise it is marked until `leaveChoosing`.
    bool enterChoosing(const QWidget* sourceWindow);
    void leaveChoosing(const QWidget* sourceWindow);

private:
    struct Run;
    const QObject* sourceKey(const QWidget* sourceWindow) const;
    void write(const std::shared_ptr<Run>& run);
    void end(const std::shared_ptr<Run>& run);

    Services services_;
    // The sources whose destination is being chosen.
    std::set<const QObject*> choosing_;
};

} // namespace zavo
