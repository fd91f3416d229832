/*
 * Keeps a list of shared entries for the open documents and a list of raw pointers to image
 * document windows. Opening builds an entry, through the given maker or as an image window, then
 * lists it, announces it and shows it if asked. An image entry only refers to its window, which
 * belongs to the host's context object, so dropping the entry deletes no window.
 */
#include "Document/DocumentRegistry.h"

#include "Canvas/CanvasView.h"
#include "Document/DocumentHost.h"
#include "Document/ImageDocument.h"

#include <algorithm>

namespace zavo {

namespace {

// The list's view of an image document window: it outlives the window only as a closed entry.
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
    std::optional<QUuid> draftID() const override {
        return document_ ? std::optional<QUuid>(document_->id()) : std::nullopt;
    }
    QObject* canvas() const override { return document_ ? &document_->canvas() : nullptr; }
    ImageDocument* document() const { return document_; }

private:
    // Becomes null when the window is deleted, after which the accessors above answer with empty
    // values instead of reaching it.
    QPointer<ImageDocument> document_;
};

} // namespace

DocumentRegistry::DocumentRegistry(DocumentHost& host, QObject* parent) : QObject(parent), host_(host) {}

DocumentRegistry::~DocumentRegistry() = default;

ImageDocument* DocumentRegistry::imageDocument(const OpenDocument& document) {
    const auto* image = dynamic_cast<const ImageOpenDocument*>(&document);
    return image ? image->document() : nullptr;
}

std::shared_ptr<OpenDocument> DocumentRegistry::makeImageDocument(LoadedDocument loaded) {
    auto* document = new ImageDocument(host_, loaded.image, loaded.scene, loaded.name, loaded.projectURL,
                                       loaded.sourceFingerprint, {}, loaded.history, loaded.draftID,
                                       loaded.desktopHistory);
    if (configure)
        configure(*document);
    imageDocuments_.append(document);
    return std::make_shared<ImageOpenDocument>(document);
}

std::shared_ptr<OpenDocument> DocumentRegistry::open(LoadedDocument loaded, const Opening& how) {
    // This local pointer keeps the entry alive through the callbacks and signals below, even if
    // one of them takes it off the list.
    std::shared_ptr<OpenDocument> document =
        maker_ && !how.imageWindow ? maker_(std::move(loaded)) : makeImageDocument(std::move(loaded));
    if (how.made)
        how.made(*document);
    documents_.push_back(document);
    emit changed();
    if (how.listed)
        how.listed(*document);
    if (how.forward)
        document->show();
    emit opened(document.get(), how.forward);
    return document;
}

ImageDocument* DocumentRegistry::documentOf(const CanvasView& canvas) const {
    for (ImageDocument* document : imageDocuments_)
        if (document && &document->canvas() == &canvas && document->isOpen())
            return document;
    return nullptr;
}

ImageDocument* DocumentRegistry::active() const {
    // The tracked pointer turns null when the document is deleted, so the raw one beside it is not
    // returned stale.
    return activeAlive_ ? active_ : nullptr;
}

void DocumentRegistry::setActive(ImageDocument* document) {
    active_ = document;
    activeAlive_ = document;
}

void DocumentRegistry::remove(const QUuid& id) {
    imageDocuments_.removeIf(
        [&](const ImageDocument* document) { return !document || document->id() == id; });
    // The list's entry of the window goes with it; entries made by other makers stay.
    std::erase_if(documents_, [&](const std::shared_ptr<OpenDocument>& open) {
        const auto* image = dynamic_cast<const ImageOpenDocument*>(open.get());
        // An entry whose window is already gone is dropped too, whatever id was asked for.
        return image && (!image->document() || image->document()->id() == id);
    });
    emit changed();
}

// Drops only the entry; the list of image documents stays as it is, whereas remove() clears both.
void DocumentRegistry::close(const OpenDocument* document) {
    const auto found = std::find_if(documents_.begin(), documents_.end(),
                                    [document](const auto& open) { return open.get() == document; });
    if (found == documents_.end())
        return;
    documents_.erase(found);
    emit changed();
}

void DocumentRegistry::deleteImageDocuments(QObject& owner) {
    // The destructor of ImageDocument calls forget(), so the list is emptied first and those calls
    // find nothing to remove. findChildren returns a list of its own, which the deletions do not
    // disturb.
    imageDocuments_.clear();
    for (ImageDocument* document : owner.findChildren<ImageDocument*>(QString(), Qt::FindDirectChildrenOnly))
        delete document;
}

} // namespace zavo
