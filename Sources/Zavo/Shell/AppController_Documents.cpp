/*
 * Connects the document registry to the rest of the application. Registry changes rebuild the
 * menus and post a notice, and opened documents schedule a draft save. The drafts code in turn
 * asks the registry for the documents to save. Save commands look up the current canvas when they
 * run, and a switch away from the active document first settles its pending input.
 */
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/ProgramNames.h"
#include "NotificationCenter.h"
#include "Shell/AppController.h"
#include "Shell/AppDocumentHost.h"
#include "Shell/AppMenus.h"
#include "Shell/DraftsAndHistory.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

namespace zavo {

namespace {
// Told when a document opened behind the user's current window.
constexpr const char* backgroundMessage =
    "The image or project opened in the background. Find it in the Window menu.";
} // namespace

// The first document with an active window decides; with none active the switch is allowed.
bool AppController::keyDocumentAllowsSwitch() {
    for (const std::shared_ptr<OpenDocument>& open : documentRegistry_->documents()) {
        const QWidget* window = open ? open->window() : nullptr;
        if (!window || !window->isActiveWindow())
            continue;
        auto* canvas = qobject_cast<CanvasView*>(open->canvas());
        if (!canvas)
            return true;
        const TextEditingSession* editor = canvas->textSession();
        // Marked text is an input method composition not yet confirmed, and switching now would
        // cut it off.
        if ((editor && editor->hasMarkedText()) || canvas->hasMarkedFieldText())
            return false;
        if (!canvas->finishPropertyFieldEditing(nullptr))
            return false;
        // Comes after the tests, so a refused switch leaves the gesture running.
        canvas->cancelGesture();
        return true;
    }
    return true;
}

ImageDocument* AppController::openImageDocument(const QImage& image, const QString& sourcePath) {
    LoadedDocument loaded;
    loaded.image = image;
    // Just the last suffix is dropped: "scan.v2.png" is named "scan.v2".
    loaded.name = QFileInfo(sourcePath).completeBaseName();
    DocumentRegistry::Opening how;
    how.imageWindow = true;
    return DocumentRegistry::imageDocument(*documentRegistry_->open(std::move(loaded), how));
}

DocumentHost& AppController::documentHost() const {
    return *documentHost_;
}

void AppController::connectDocumentRegistry() {
    // The handler is looked up at each call, so one assigned after this connection still takes
    // effect.
    documentRegistry_->configure = [this](ImageDocument& document) {
        if (configureDocument)
            configureDocument(document);
    };
    if (services_.makeDocument)
        documentRegistry_->setMaker(services_.makeDocument);
    drafts_->setDraftDocuments([this] {
        std::vector<DraftDocument> drafts;
        for (ImageDocument* open : documentRegistry_->imageDocuments())
            if (open)
                drafts.push_back(open->draftDocument());
        return drafts;
    });
    connect(documentRegistry_.get(), &DocumentRegistry::changed, this, [this] {
        // The menus are rebuilt before the notice goes out, so its observers find them up to date.
        menus_->setupMenu();
        center_->post(notices::documentsDidChange, this);
    });
    connect(documentRegistry_.get(), &DocumentRegistry::opened, this, [this](OpenDocument*, bool forward) {
        drafts_->scheduleDraftSave();
        if (!forward)
            toast(QString::fromLatin1(backgroundMessage));
    });
}

void AppController::installSaveCommands() {
    auto command = [this](bool asNew) {
        // The guarded pointer is needed because the menus keep this handler. A canvas without a
        // document makes the command do nothing.
        return [owner = QPointer<AppController>(this), asNew] {
            if (!owner)
                return;
            if (auto* canvas = qobject_cast<CanvasView*>(owner->menus().currentCanvas()))
                if (ImageDocument* document = owner->documentOf(*canvas))
                    document->saveProject(asNew);
        };
    };
    menus_->commandHandlers[QStringLiteral("save-project")] = command(false);
    menus_->commandHandlers[QStringLiteral("save-project-as")] = command(true);
}

} // namespace zavo
