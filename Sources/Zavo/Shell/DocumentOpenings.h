#pragma once

#include "Document/ToolKinds.h"
#include "Shell/Peer.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QImage;

namespace zavo {

class AppMenus;
class AppPresentation;
class DocumentRegistry;
class DraftsAndHistory;
class Localizer;
class NotificationCenter;
class TaskHistories;
class WorkspaceController;
class ImageDocument;
struct CanvasHistoryPersistence;
class Scene;

// The roads by which the application opens image documents in windows of their own, from an image or
// from a capture task, and what follows every change of the open documents (the menu, the drafts, the
// notice to the other windows). Owned by the application object.
class DocumentOpenings : public QObject {
    Q_OBJECT
public:
    DocumentOpenings(QObject& context, DocumentRegistry& documents, const Localizer& localizer,
                     NotificationCenter& center, Peer<AppPresentation> presentation, Peer<AppMenus> menus,
                     Peer<WorkspaceController> workspace, Peer<TaskHistories> histories,
                     Peer<DraftsAndHistory> drafts);

    // Opens `image` in a document window of its own, named after the file; the document is listed and
    // brought to the front.
    ImageDocument* openImageDocument(const QImage& image, const QString& sourcePath);
    // Opens a capture task's image in an image document named "Screenshot", with its scene, its undo
    // history (when given) and `tool` current, and shows it (DocumentOpenings_Capture.cpp). Null, with
    // nothing opened, while text being typed in the active document cannot be finished. `name`
    // (translated) replaces "Screenshot" when given.
    ImageDocument* openCaptureDocument(const QImage& image, const Scene& scene,
                                       const std::optional<CanvasHistoryPersistence>& history, Tool tool,
                                       const QString& name = QString());
    // Called with every new document before it is shown (tests answer its prompts).
    std::function<void(ImageDocument&)> configureDocument;

    // Follows the registry's changes; once the drafts exist.
    void connectRegistry();
    // Gives the main menu's "Save project" and "Save project as…" their commands.
    void installSaveCommands();

private:
    // The application object: the sender of the documents' notices.
    QObject& context_;
    DocumentRegistry& documents_;
    const Localizer& localizer_;
    NotificationCenter& center_;
    Peer<AppPresentation> presentation_;
    Peer<AppMenus> menus_;
    Peer<WorkspaceController> workspace_;
    Peer<TaskHistories> histories_;
    Peer<DraftsAndHistory> drafts_;
};

} // namespace zavo
