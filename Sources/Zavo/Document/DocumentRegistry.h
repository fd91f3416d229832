#pragma once

#include "Document/OpenDocument.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

namespace zavo {

class CanvasView;
class DocumentHost;
class ImageDocument;

// The one list of open documents and the one road by which a document opens. Owned by the application
// object; everything that shows documents (the menu, the workspace, the quit review) follows its signals.
class DocumentRegistry : public QObject {
    Q_OBJECT
public:
    // Makes the open document of a loaded image or project, not yet shown.
    using Maker = std::function<std::shared_ptr<OpenDocument>(LoadedDocument loaded)>;

    struct Opening {
        // Brought to the front once listed; otherwise it waits behind the user's current window.
        bool forward = true;
        // Always an image document window, even where another maker was given.
        bool imageWindow = false;
        // Runs on the new document before it is listed (it may take over state, such as a history).
        std::function<void(OpenDocument&)> made;
        // Runs once it is listed and announced, before it is shown.
        std::function<void(OpenDocument&)> listed;
    };

    explicit DocumentRegistry(DocumentHost& host, QObject* parent = nullptr);
    ~DocumentRegistry() override;

    // The maker of documents that are not image document windows; left empty, every document is one.
    void setMaker(Maker maker) { maker_ = std::move(maker); }
    // Called with every new image document before it is listed (tests answer its prompts).
    std::function<void(ImageDocument&)> configure;

    // Makes, lists and announces a document, then shows it when `forward`.
    std::shared_ptr<OpenDocument> open(LoadedDocument loaded, const Opening& how);
    // Makes an image document window and lists it among the image documents, not yet among the open
    // documents (the road above does that).
    std::shared_ptr<OpenDocument> makeImageDocument(LoadedDocument loaded);

    // Every open document in the order it opened, and the image document windows among them.
    const std::vector<std::shared_ptr<OpenDocument>>& documents() const { return documents_; }
    const QList<ImageDocument*>& imageDocuments() const { return imageDocuments_; }
    // The image document window of an entry, if it is one.
    static ImageDocument* imageDocument(const OpenDocument& document);
    // The open image document whose canvas this is.
    ImageDocument* documentOf(const CanvasView& canvas) const;

    ImageDocument* active() const;
    void setActive(ImageDocument* document);

    // An image document's window closed: its entries go and the change is announced.
    void remove(const QUuid& id);
    // A document reported its window closed for good; nothing happens for one not listed.
    void close(const OpenDocument* document);
    // A document being deleted leaves the image documents without announcement, whatever its state.
    void forget(const ImageDocument* document) { imageDocuments_.removeAll(document); }
    // Deletes every image document window (the owner is going).
    void deleteImageDocuments(QObject& owner);

signals:
    // A document was listed or closed.
    void changed();
    // A document was listed and, when `forward`, shown.
    void opened(OpenDocument* document, bool forward);

private:
    DocumentHost& host_;
    Maker maker_;
    std::vector<std::shared_ptr<OpenDocument>> documents_;
    QList<ImageDocument*> imageDocuments_;
    ImageDocument* active_ = nullptr;
    QPointer<QObject> activeAlive_;
};

} // namespace zavo
