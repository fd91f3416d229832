#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/CoreError.h"
#include "NotificationCenter.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppController.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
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

bool AppController::keyDocumentAllowsSwitch() {
    for (const std::shared_ptr<OpenDocument>& open : documents_) {
        const QWidget* window = open ? open->window() : nullptr;
        if (!window || !window->isActiveWindow())
            continue;
        auto* canvas = qobject_cast<CanvasView*>(open->canvas());
        if (!canvas)
            return true;
        const TextEditingSession* editor = canvas->textSession();
        if ((editor && editor->hasMarkedText()) || canvas->hasMarkedFieldText())
            return false;
        if (!canvas->finishPropertyFieldEditing(nullptr))
            return false;
        canvas->cancelGesture();
        return true;
    }
    return true;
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

namespace {

// The shell's view of an image document window: it outlives the window only as a closed entry.
class ImageOpenDocument : public OpenDocument {
public:
    explicit ImageOpenDocument(ImageDocument* document) : document_(document) {}
    std::optional<QString> projectURL() const override {
        return document_ ? document_->projectURL() : std::nullopt;
    }
    QString displayName() const override { return document_ ? document_->name() : QString(); }
    void show() override {
        if (document_)
            document_->show();
    }
    bool isDirty() const override { return document_ && document_->dirty(); }
    QWidget* window() const override { return document_ ? document_->window() : nullptr; }
    QObject* canvas() const override { return document_ ? &document_->canvas() : nullptr; }
    const ImageDocument* document() const { return document_; }

private:
    QPointer<ImageDocument> document_;
};

} // namespace

std::shared_ptr<OpenDocument> AppController::makeImageDocument(LoadedDocument loaded) {
    auto* document = new ImageDocument(*this, loaded.image, loaded.scene, loaded.name, loaded.projectURL,
                                       loaded.sourceFingerprint, {}, loaded.history);
    if (configureDocument)
        configureDocument(*document);
    imageDocuments_.append(document);
    setDraftDocuments([this] {
        std::vector<DraftDocument> drafts;
        for (ImageDocument* open : imageDocuments_)
            if (open)
                drafts.push_back(open->draftDocument());
        return drafts;
    });
    return std::make_shared<ImageOpenDocument>(document);
}

ImageDocument* AppController::openImageDocument(const QImage& image, const QString& sourcePath) {
    LoadedDocument loaded;
    loaded.image = image;
    loaded.name = QFileInfo(sourcePath).completeBaseName();
    std::shared_ptr<OpenDocument> document = makeImageDocument(std::move(loaded));
    documents_.push_back(document);
    setupMenu();
    center_->post(workspaceDocumentsDidChange, this);
    document->show();
    scheduleDraftSave();
    return imageDocuments_.last();
}

void AppController::removeDocument(const QUuid& id) {
    imageDocuments_.removeIf(
        [&](const ImageDocument* document) { return !document || document->id() == id; });
    // The shell's entry of the window goes with it; entries made by other makers stay.
    std::erase_if(documents_, [&](const std::shared_ptr<OpenDocument>& open) {
        const auto* image = dynamic_cast<const ImageOpenDocument*>(open.get());
        return image && (!image->document() || image->document()->id() == id);
    });
}

} // namespace zavo
