#include "Document/ImageDocument.h"
#include "Foundation/CoreError.h"
#include "NotificationCenter.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppController.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(documentsLog, "zavo.documents")

namespace zavo {

namespace {
// The largest decoded image a document opens, in bytes.
constexpr std::int64_t decodedImageLimit = 536'870'912;
} // namespace

ImageDocument* AppController::activeDocument() const {
    return activeDocumentAlive_ ? activeDocument_ : nullptr;
}

void AppController::setActiveDocument(ImageDocument* document) {
    activeDocument_ = document;
    activeDocumentAlive_ = document;
}

ImageDocument* AppController::openImageFile(const QString& path) {
    QImage image;
    try {
        image = SceneRenderer::loadImage(QUrl::fromLocalFile(path), decodedImageLimit);
        if (image.isNull())
            throw CoreError::invalidImage();
    } catch (...) {
        qCWarning(documentsLog) << "cannot open" << path;
        error(std::current_exception());
        return nullptr;
    }
    return openImageDocument(image, path);
}

ImageDocument* AppController::openImageDocument(const QImage& image, const QString& sourcePath) {
    auto* document = new ImageDocument(*this, image, Scene(), QFileInfo(sourcePath).completeBaseName(),
                                       std::nullopt, std::nullopt);
    if (configureDocument)
        configureDocument(*document);
    documents_.append(document);
    setDraftDocuments([this] {
        std::vector<DraftDocument> drafts;
        for (ImageDocument* open : documents_)
            if (open)
                drafts.push_back(open->draftDocument());
        return drafts;
    });
    setupMenu();
    center_->post(workspaceDocumentsDidChange, this);
    document->show();
    scheduleDraftSave();
    return document;
}

void AppController::removeDocument(const QUuid& id) {
    documents_.removeIf([&](const ImageDocument* document) { return !document || document->id() == id; });
}

} // namespace zavo
