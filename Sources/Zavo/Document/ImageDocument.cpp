#include "Document/ImageDocument.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasFrameHost.h"
#include "Canvas/CanvasView.h"
#include "Desktop/WindowLevel.h"
#include "Document/ArchivedDesktopHistoryContext.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/HideOnDeactivate.h"
#include "Document/ImageDocumentGeometry.h"
#include "Document/ImageEditorViews.h"
#include "Document/MiddleElidedLabel.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "History/ActionHistoryArchive.h"
#include "History/CanvasHistory.h"
#include "Kit/WindowPlacement.h"
#include "Localization/Localizer.h"
#include "Output/OutputPreferences.h"
#include "Preferences/UserDefaults.h"
#include "Workspace/WorkspaceController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QShortcut>

Q_LOGGING_CATEGORY(documentLog, "zavo.document")

namespace zavo {

namespace {

// A key `window` answers itself by calling `action` of `document`.
void windowShortcut(QWidget* window, const QKeySequence& keys, ImageDocument* document,
                    void (ImageDocument::*action)()) {
    auto* key = new QShortcut(keys, window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, document, action);
}

} // namespace

ImageDocumentWindow::ImageDocumentWindow(ImageDocument& document) : document_(&document) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void ImageDocumentWindow::closeDirectly() {
    // Asked from inside the review of this very close (a save that ran and finished there): the close
    // under way goes ahead instead, since the platform ignores a nested close.
    if (reviewing_) {
        direct_ = true;
        return;
    }
    direct_ = true;
    close();
    direct_ = false;
}

void ImageDocumentWindow::closeEvent(QCloseEvent* event) {
    if (tornDown_ || !document_) {
        event->accept();
        return;
    }
    // No exception leaves an event handler: a failing review keeps the window.
    bool approved = false;
    reviewing_ = true;
    try {
        approved = direct_ || document_->windowShouldClose();
    } catch (...) {
        document_->host_.error(std::current_exception());
    }
    reviewing_ = false;
    approved = approved || direct_;
    direct_ = false;
    if (!approved) {
        event->ignore();
        return;
    }
    event->accept();
    tornDown_ = true;
    document_->windowWillClose();
}

void ImageDocumentWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && document_ && !tornDown_)
        document_->windowDidBecomeKey();
}

ImageDocument::ImageDocument(DocumentHost& host, const QImage& image, const Scene& givenScene,
                             const QString& name, std::optional<QString> projectURL,
                             std::optional<std::string> sourceFingerprint, Prompts prompts,
                             std::shared_ptr<const ActionHistoryArchive> restoredHistory,
                             std::optional<QUuid> draftID,
                             std::shared_ptr<const DesktopHistoryArchive> desktopHistory)
    : QObject(&host.context()), host_(host), prompts_(std::move(prompts)), name_(name),
      projectURL_(std::move(projectURL)), initialBase_(image) {
    if (draftID)
        id_ = *draftID;
    pageContent_ = new ImageEditorPageView();
    scroll_ = new ImageEditorScrollView();
    status_ = new MiddleElidedLabel();

    // The output options of the preferences at this moment become the scene's own when it has none, so
    // that later changes of the preferences do not reach this task and a saved project carries them. An
    // archived desktop keeps its scenes as the history holds them: a difference would be taken for an edit.
    const ImageOutputOptions preferredOptions = OutputPreferences::optionsIn(host.defaults());
    Scene scene = givenScene;
    if (!scene.outputOptions && !desktopHistory)
        scene.outputOptions = preferredOptions;
    auto history = std::make_unique<CanvasHistory>(scene);
    history->setInitialImage(image, std::nullopt);
    // A reopened project or draft goes on with its own history, so that its actions can be undone. A
    // history that cannot be taken over leaves the document usable with the image and scene alone; it
    // is then never saved over its project (saving would lose the history).
    if (restoredHistory) {
        try {
            history->restore(*restoredHistory);
        } catch (...) {
            historyRestorationError_ = std::current_exception();
            host.error(*historyRestorationError_);
        }
    }
    sceneHistory_ = new CanvasSceneHistory(std::move(history), host.notifications());
    model_ = std::make_unique<SceneModel>(std::unique_ptr<SceneHistory>(sceneHistory_), host.defaults(),
                                          host.notifications());

    canvas_ = new CanvasView(*model_, Size{double(image.width()), double(image.height())}, image,
                             host.notifications());
    canvas_->localizer = &host.localizer();
    canvas_->initialOutputOptions = preferredOptions;
    if (restoredHistory && !historyRestorationError_)
        canvas_->updateImage(base(), size());
    frameHost_ = new CanvasFrameHost(*canvas_, host.notifications());
    // A stored desktop shows one of its displays with the whole history behind it. When that history
    // cannot be taken over, the document keeps the image and scene alone and never saves over them.
    if (desktopHistory && !historyRestorationError_) {
        try {
            archivedHistoryContext_ = ArchivedDesktopHistoryContext::attach(*this, *desktopHistory);
        } catch (...) {
            historyRestorationError_ = std::current_exception();
            host.error(*historyRestorationError_);
        }
    }

    window_ = new ImageDocumentWindow(*this);
    window_->setObjectName(QStringLiteral("image-editor-") + id_.toString(QUuid::WithoutBraces).toUpper());
    window_->resize(windowWidth, windowHeight);
    window_->setMinimumSize(760, 480);
    pageContent_->setParent(window_);

    scroll_->zoomAtPoint = [self = QPointer<ImageDocument>(this)](double factor, QPointF point) {
        if (!self)
            return;
        if (self->canvas_->mouseTracking() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
            return;
        self->setZoom(self->canvas_->zoom() * factor, point);
    };

    if (projectURL_) {
        expectedFingerprint_ = std::move(sourceFingerprint);
        savedRevision_ = currentRevision();
    }

    const QPointer<ImageDocument> self(this);
    model_->changed = [self] {
        if (self)
            self->modelChanged();
    };
    canvas_->onError = [host = DocumentHostPointer(host_)](const std::exception& error) {
        if (host)
            host->error(std::make_exception_ptr(std::runtime_error(error.what())));
    };
    canvas_->onTextChanged = [self] {
        if (!self)
            return;
        self->updateStatus();
        self->host_.scheduleDraftSave();
    };
    canvas_->onImportImageData = [self](const QByteArray& data) {
        if (self)
            self->insertImageStickers({EditorStickerSource::bytes(data)});
    };
    canvas_->onImport = [self](const QList<QUrl>& urls) {
        if (self)
            self->importDroppedURLs(urls);
    };
    canvas_->onPasteImage = [host = DocumentHostPointer(host_)] {
        if (host)
            host->pasteImage();
    };
    canvas_->onCopyImage = [self] {
        if (self)
            self->copyImage(false);
    };
    canvas_->onToolChanged = [self] {
        if (self)
            self->refreshToolAndPropertyRows();
    };
    canvas_->onCropControlsChanged = [self] {
        if (!self)
            return;
        self->cropActive_ = self->canvas_->selectionMode();
        self->rebuildUI();
    };
    canvas_->onSelection = [self](const Rect& selection) {
        if (self)
            self->finishCrop(selection);
    };
    canvas_->onCancelSelection = [self] {
        if (!self)
            return;
        self->cropActive_ = false;
        self->updateStatus();
    };
    canvas_->onRegionChanged = [self] {
        if (self)
            self->updateCropAvailability();
    };
    canvas_->hosting.cropControlsHostedExternally = true;
    watchCompositions();

    observerTokens_.append(host_.notifications().addObserver(notices::documentsDidChange, &host_.context(),
                                                             this, [self](const auto&) {
                                                                 if (self)
                                                                     self->refreshDocumentChooser();
                                                             }));

    // Keys the window answers itself, besides those of its main menu. Ctrl+Y is the other common redo
    // key; undo, redo and close are the menu's.
    windowShortcut(window_, QKeySequence(Qt::CTRL | Qt::Key_Y), this, &ImageDocument::redo);
    installOutputKeys();

    rebuildUI();
    fit();
    updateStatus();
}

void ImageDocument::undo() {
    canvas_->undo();
}

void ImageDocument::redo() {
    canvas_->redo();
}

ImageDocument::~ImageDocument() {
    // The observations end with this object, their context. A document deleted without its teardown
    // (by its owner) leaves no dangling entry in the application's list.
    host_.documents().forget(this);
    // The window and its views go first: the canvas refers to the model until it is gone.
    delete window_;
}

QWidget* ImageDocument::window() const {
    return window_;
}

CanvasHistory& ImageDocument::history() const {
    return sceneHistory_->canvas();
}

bool ImageDocument::isOpen() const {
    for (const ImageDocument* document : host_.documents().imageDocuments())
        if (document && document->id() == id_)
            return true;
    return false;
}

DraftDocument ImageDocument::draftDocument() {
    DraftDocument draft;
    draft.id = id_;
    draft.eligible = dirty() && !history().isEditingHistoryAction() &&
                     !(archivedHistoryContext_ && archivedHistoryContext_->isEditing());
    if (historyRestorationError_)
        draft.historyRestorationError = *historyRestorationError_;
    const QPointer<ImageDocument> self(this);
    draft.capture = [self] {
        if (!self)
            throw CancellationError();
        DraftDocumentContent content{self->canvas_->recoveryScene(),
                                     self->base(),
                                     self->size(),
                                     self->currentRevision(),
                                     self->history().persistence(),
                                     {}};
        if (self->archivedHistoryContext_)
            content.archive =
                std::make_shared<const DesktopHistoryArchive>(self->archivedHistoryContext_->archive());
        return content;
    };
    draft.finishText = [self] {
        return self && self->canvas_->finishText();
    };
    return draft;
}

QImage ImageDocument::base() const {
    const auto& state = history().state();
    return state.base ? *state.base : initialBase_;
}

Size ImageDocument::size() const {
    // The shown display's canvas, whatever the pixels of its blank base.
    if (archivedHistoryContext_)
        return archivedHistoryContext_->currentDisplay().size;
    const auto& state = history().state();
    if (state.size)
        return *state.size;
    return {double(initialBase_.width()), double(initialBase_.height())};
}

QUuid ImageDocument::currentRevision() const {
    return history().state().revision;
}

bool ImageDocument::dirty() const {
    if (!savedRevision_ || *savedRevision_ != currentRevision())
        return true;
    return canvas_->hasUncommittedText();
}

QString ImageDocument::localized(const QString& key) const {
    return host_.localizer().string(key);
}

void ImageDocument::show() {
    if (!isOpen() || !host_.canSwitchWorkspace())
        return;
    // The desktop annotation session steps back first; when its pending input cannot be finished, the
    // document stays where it is.
    if (!WorkspaceActions::ask(host_.workspace().actions().desktopSuspend, true))
        return;
    // The activation this causes is the program's own doing, not the user's.
    WorkspaceController& workspace = host_.workspace();
    const bool presenting = workspace.isPresentingWorkspace();
    workspace.setPresentingWorkspace(true);
    const auto restore =
        qScopeGuard([&workspace, presenting] { workspace.setPresentingWorkspace(presenting); });
    // Above a capture panel the editor must show above it too, and leave with the program when the user
    // turns elsewhere; otherwise it is an ordinary window.
    // Once the capture has ended it is an ordinary window again.
    QList<QWidget*> covering;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != window_ && other->isVisible() &&
            platform::WindowLevel::of(other) >= platform::WindowLevel::capturePanel)
            covering.append(other);
    platform::WindowLevel::set(window_, covering.isEmpty() ? platform::WindowLevel::normal
                                                           : platform::WindowLevel::aboveCapturePanel);
    HideOnDeactivate::whileShown(window_, covering);
    if (!placed_) {
        // A new window steps down and right from the document the user works in, so that neither
        // hides the other; the first one opens in the middle of the display in use.
        placed_ = true;
        const ImageDocument* previous = host_.documents().active();
        if (previous && previous != this && previous->isOpen() && previous->window_->isVisible())
            WindowPlacement::cascadeFrom(window_, previous->window_);
        else
            WindowPlacement::placeOnScreenInUse(window_);
    }
    host_.documents().setActive(this);
    // Brought forward now, or once a capture pause has ended.
    host_.presentAfterCapturePauseHide(*this);
    updateStatus();
    // The canvas takes the keys; an open text editor lives inside it.
    canvas_->setFocus();
}

void ImageDocument::setZoom(double zoom, std::optional<QPointF> anchorInWindow) {
    if (!std::isfinite(zoom))
        return;
    if (canvas_->mouseTracking() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    if (!canvas_->finishText())
        return;
    const double old = canvas_->zoom();
    const auto z = documentGeometry::requestedZoom(zoom, old);
    if (!z)
        return;
    QWidget* viewport = scroll_->viewport();
    const QPointF anchor =
        anchorInWindow ? *anchorInWindow : viewport->mapTo(window_, QPointF(viewport->rect().center()));
    const QPointF inCanvas = canvas_->mapFrom(window_, anchor);
    const QPointF inViewport = viewport->mapFrom(window_, anchor);
    canvas_->cancelGesture();
    canvas_->setZoom(*z);
    frameHost_->refresh(true);
    scroll_->reflectDocument();
    const Point canvasOrigin{double(canvas_->x()), double(canvas_->y())};
    scroll_->scrollClipTo(documentGeometry::anchoredOrigin({inCanvas.x(), inCanvas.y()}, old, *z,
                                                           {inViewport.x(), inViewport.y()}, canvasOrigin));
    updateStatus();
}

void ImageDocument::fit() {
    if (auto* layout = pageContent_->layout())
        layout->activate();
    frameHost_->refresh(true);
    const QSize content = scroll_->viewport()->size();
    const double z = documentGeometry::fitZoom({double(content.width()), double(content.height())},
                                               canvas_->logicalSize(), frameHost_->logicalPadding());
    setZoom(z);
}

void ImageDocument::cancelChangedOCR() {
    if (ownedOCRRevision_ && *ownedOCRRevision_ != currentRevision())
        cancelOwnedOCR();
}

void ImageDocument::modelChanged() {
    // Into the archived history first: it may re-project the canvas before the views follow it.
    if (archivedHistoryContext_)
        archivedHistoryContext_->recordChange();
    cancelChangedOCR();
    const auto& state = history().state();
    qCInfo(documentLog).noquote() << "document" << name_ << "objects"
                                  << state.scene.marks().size() + state.scene.stickers().size();
    canvas_->updateImage(state.base ? state.base : std::optional<QImage>(initialBase_), size());
    canvas_->setZoom(canvas_->zoom());
    frameHost_->refresh(true);
    scroll_->reflectDocument();
    canvas_->update();
    if (propertiesSelection_ == model_->selected()) {
        if (toolRowOutdated())
            refreshCommandTools();
    } else {
        refreshPropertyRow();
    }
    updateStatus();
    host_.scheduleDraftSave();
}

} // namespace zavo
