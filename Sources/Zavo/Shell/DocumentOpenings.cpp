/*
 * Opens images in document windows and ties the registry's changes to the menu, the drafts and the
 * notification center. connectRegistry() installs the callbacks through which later openings and
 * changes flow. installSaveCommands() puts two handlers into the menus' command table, which find
 * their document only when they run. Both reach through peers, so those must be in place before
 * either is called.
 */
#include "Shell/DocumentOpenings.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/ProgramNames.h"
#include "Localization/Localizer.h"
#include "Shell/AppDocumentHost.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/TaskHistories.h"
#include "Workspace/WorkspaceController.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

namespace zavo {

namespace {
// Told when a document opened behind the user's current window.
constexpr const char* backgroundMessage =
    "The image or project opened in the background. Find it in the Window menu.";
} // namespace

DocumentOpenings::DocumentOpenings(QObject& context, DocumentRegistry& documents, const Localizer& localizer,
                                   NotificationCenter& center, Peer<AppPresentation> presentation,
                                   Peer<AppMenus> menus, Peer<WorkspaceController> workspace,
                                   Peer<TaskHistories> histories, Peer<DraftsAndHistory> drafts)
    : context_(context), documents_(documents), localizer_(localizer), center_(center),
      presentation_(presentation), menus_(menus), workspace_(workspace), histories_(histories),
      drafts_(drafts) {}

ImageDocument* DocumentOpenings::openImageDocument(const QImage& image, const QString& sourcePath) {
    LoadedDocument loaded;
    loaded.image = image;
    // Drops the folder and only the last extension: /a/shot.v2.png gives the name shot.v2.
    loaded.name = QFileInfo(sourcePath).completeBaseName();
    DocumentRegistry::Opening how;
    how.imageWindow = true;
    return DocumentRegistry::imageDocument(*documents_.open(std::move(loaded), how));
}

void DocumentOpenings::connectRegistry() {
    DocumentRegistry& registry = documents_;
    // configureDocument is read at each call, so it may be assigned or replaced after this method
    // has run; an empty one is skipped.
    registry.configure = [this](ImageDocument& document) {
        if (configureDocument)
            configureDocument(document);
    };
    // The list is gathered afresh at each call, so it holds the documents open at that moment. The
    // function captures the registry by reference and not this object, so the registry must
    // outlive its use.
    drafts_->setDraftDocuments([&registry] {
        std::vector<DraftDocument> drafts;
        for (ImageDocument* open : registry.imageDocuments())
            if (open)
                drafts.push_back(open->draftDocument());
        return drafts;
    });
    connect(&registry, &DocumentRegistry::changed, this, [this] {
        menus_->setupMenu();
        center_.post(notices::documentsDidChange, &context_);
    });
    connect(&registry, &DocumentRegistry::opened, this, [this](OpenDocument*, bool forward) {
        // A draft save is scheduled for every opening, but the toast is shown only for a document
        // that did not come forward, which the user might otherwise miss.
        drafts_->scheduleDraftSave();
        if (!forward)
            presentation_->toast(QString::fromLatin1(backgroundMessage));
    });
}

void DocumentOpenings::installSaveCommands() {
    auto command = [this](bool asNew) {
        // Called once for each menu command, this returns the handler with its own asNew. The
        // handler is stored with the menus, so it holds this object weakly and does nothing once
        // it is gone.
        return [owner = QPointer<DocumentOpenings>(this), asNew] {
            if (!owner)
                return;
            // The canvas is looked up when the command runs, so it is the one current then. With
            // no canvas, or one that belongs to no image document, the command does nothing.
            if (auto* canvas = qobject_cast<CanvasView*>(owner->menus_->currentCanvas()))
                if (ImageDocument* document = owner->histories_->documentOf(*canvas))
                    document->saveProject(asNew);
        };
    };
    menus_->commandHandlers[QStringLiteral("save-project")] = command(false);
    menus_->commandHandlers[QStringLiteral("save-project-as")] = command(true);
}

} // namespace zavo
