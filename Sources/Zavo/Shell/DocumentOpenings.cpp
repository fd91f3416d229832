#include "Shell/DocumentOpenings.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/ProgramNames.h"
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

DocumentOpenings::DocumentOpenings(AppController& app) : app_(app) {}

ImageDocument* DocumentOpenings::openImageDocument(const QImage& image, const QString& sourcePath) {
    LoadedDocument loaded;
    loaded.image = image;
    loaded.name = QFileInfo(sourcePath).completeBaseName();
    DocumentRegistry::Opening how;
    how.imageWindow = true;
    return DocumentRegistry::imageDocument(*app_.documentRegistry().open(std::move(loaded), how));
}

void DocumentOpenings::connectRegistry() {
    DocumentRegistry& registry = app_.documentRegistry();
    registry.configure = [this](ImageDocument& document) {
        if (configureDocument)
            configureDocument(document);
    };
    app_.drafts().setDraftDocuments([&registry] {
        std::vector<DraftDocument> drafts;
        for (ImageDocument* open : registry.imageDocuments())
            if (open)
                drafts.push_back(open->draftDocument());
        return drafts;
    });
    connect(&registry, &DocumentRegistry::changed, this, [this] {
        app_.menus().setupMenu();
        app_.notifications().post(notices::documentsDidChange, &app_);
    });
    connect(&registry, &DocumentRegistry::opened, this, [this](OpenDocument*, bool forward) {
        app_.drafts().scheduleDraftSave();
        if (!forward)
            app_.toast(QString::fromLatin1(backgroundMessage));
    });
}

void DocumentOpenings::installSaveCommands() {
    auto command = [this](bool asNew) {
        return [owner = QPointer<AppController>(&app_), asNew] {
            if (!owner)
                return;
            if (auto* canvas = qobject_cast<CanvasView*>(owner->menus().currentCanvas()))
                if (ImageDocument* document = owner->documentOf(*canvas))
                    document->saveProject(asNew);
        };
    };
    app_.menus().commandHandlers[QStringLiteral("save-project")] = command(false);
    app_.menus().commandHandlers[QStringLiteral("save-project-as")] = command(true);
}

} // namespace zavo
