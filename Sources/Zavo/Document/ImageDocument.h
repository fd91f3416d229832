#pragma once

#include "Document/DraftDocument.h"
#include "Document/Scene.h"
#include "Foundation/Geometry.h"
#include "Foundation/OperationCancellation.h"
#include "History/HistoryImageEdit.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QMenu;

namespace zavo {

struct ActionHistoryArchive;
class ActionButton;
class ArchivedDesktopHistoryContext;
class DesktopHistoryArchive;
class DocumentHost;
class CanvasFrameHost;
class CanvasHistory;
class CanvasSceneHistory;
class CanvasView;
class CommandPanelView;
class FieldCompositionWatch;
class ImageDocumentWindow;
class ImageStitchingController;
class ImageEditorPageView;
class ImageEditorScrollView;
class MiddleElidedLabel;
class OutputPreferences;
class SceneModel;

// Where an image to insert as a sticker comes from: a file, or encoded image bytes.
struct EditorStickerSource {
    std::optional<QString> path;
    QByteArray data;
    static EditorStickerSource url(QString path) { return {std::move(path), {}}; }
    static EditorStickerSource bytes(QByteArray data) { return {std::nullopt, std::move(data)}; }
};

// One open image task: an image with its scene and editing history in a window of its own. The
// application object lists it while it is open; the window is its own until the teardown.
//
// Split by concern: construction, zoom and model changes (ImageDocument.cpp), controls and status
// (ImageDocument_Controls.cpp), commands (ImageDocument_Commands.cpp) and the close review and teardown
// (ImageDocument_Lifecycle.cpp), project saving (ImageDocument_Saving.cpp). Main thread only.
class ImageDocument : public QObject {
    Q_OBJECT
public:
    static inline const QString closingQuestion = QStringLiteral("Save editable project before closing?");
    static inline const QString clearingQuestion = QStringLiteral("Save editable project before clearing?");
    static inline const QString savingInProgress = QStringLiteral("Saving in progress");
    static inline const QString historyEditPending = QStringLiteral("Apply or cancel the history edit first");
    static inline const QString cropUnavailable = QStringLiteral("Start cropping and select an area first.");
    static inline const QString finishCropFirst = QStringLiteral("Finish or cancel cropping first.");
    static inline const QString savingProject = QStringLiteral("Saving project…");
    static inline const QString projectSaved = QStringLiteral("Project saved");
    static inline const QString projectSavedWithoutOpenText = QStringLiteral(
        "Project saved without the open text, which could not be added. Copy the text into a new "
        "document.");
    static constexpr int windowWidth = 1120;
    static constexpr int windowHeight = 760;

    // The close review's answers, in the order of its buttons.
    enum class ReviewAnswer { saveProject, cancel, discardChanges };

    // What the document asks the user through; tests hand in their own answers.
    struct Prompts {
        // The close review: the question, the document name; the answer chosen.
        std::function<ReviewAnswer(const QString& message, const QString& informative)> review;
        // The save panel: title and suggested file name; the chosen path or none.
        std::function<std::optional<QString>(const QString& title, const QString& suggested)> savePanel;
        // Writes the project package; returns its fingerprint. Throws on failure. When set, it stands
        // in for the whole background write and runs at once on the main thread.
        std::function<std::string(const QString& path)> writeProject;
        // Puts the composite on the pasteboard and calls `copied` once it is there (maybe later).
        std::function<void(const QImage& composite, std::function<void()> copied)> copyComposite;
        // The open panel of "Insert image as sticker…": its title; the chosen file or none.
        std::function<std::optional<QString>(const QString& title)> openImagePanel;
    };

    ImageDocument(DocumentHost& host, const QImage& image, const Scene& scene, const QString& name,
                  std::optional<QString> projectURL, std::optional<std::string> sourceFingerprint,
                  Prompts prompts = {}, std::shared_ptr<const ActionHistoryArchive> history = {},
                  std::optional<QUuid> draftID = {},
                  std::shared_ptr<const DesktopHistoryArchive> desktopHistory = {});
    ~ImageDocument() override;

    const QUuid& id() const { return id_; }
    QWidget* window() const;
    CanvasView& canvas() const { return *canvas_; }
    SceneModel& model() const { return *model_; }
    CanvasHistory& history() const;
    ImageEditorScrollView& scroll() const { return *scroll_; }
    CanvasFrameHost& frameHost() const { return *frameHost_; }
    const QString& name() const { return name_; }
    const std::optional<QString>& projectURL() const { return projectURL_; }
    const std::optional<QUuid>& savedRevision() const { return savedRevision_; }
    const std::optional<std::string>& expectedFingerprint() const { return expectedFingerprint_; }
    const std::optional<std::exception_ptr>& historyRestorationError() const {
        return historyRestorationError_;
    }
    // The archived desktop this document shows one display of; none for an ordinary document.
    ArchivedDesktopHistoryContext* archivedHistoryContext() const { return archivedHistoryContext_.get(); }
    // The base image the history starts from (for an archived desktop, the shown display's blank base).
    const QImage& initialBase() const { return initialBase_; }

    bool isOpen() const;
    // What draft autosave reads of this document.
    DraftDocument draftDocument();
    bool dirty() const;
    QImage base() const;
    Size size() const;
    QUuid currentRevision() const;

    void show();
    void undo();
    void redo();
    void setZoom(double zoom, std::optional<QPointF> anchorInWindow = std::nullopt);
    void fit();

    // ---- controls and status (ImageDocument_Controls.cpp)
    void rebuildUI();
    void updateStatus();
    void refreshCommandTools();
    // What the tool row was built to show, and whether that has changed since.
    void noteToolRow();
    bool toolRowOutdated() const;
    // The property row made anew for a new selection.
    void refreshPropertyRow();
    // The tool and property rows made anew for the canvas's tool and selection.
    void refreshToolAndPropertyRows();
    // Makes the tool row, the property row or both anew in the panel; false when the panel was rebuilt
    // whole or its rebuild put off instead.
    bool replaceRows(bool toolRow, bool propertyRow);
    bool hasCommandObjects() const;
    void updateCropAvailability();
    void refreshDocumentChooser();
    QString statusText() const;
    // The "More" menu, made anew for the document's current state.
    QMenu* makeCommandMenu();
    int rebuilds() const { return rebuilds_; }
    int toolRowRefreshes() const { return toolRowRefreshes_; }
    int propertyRowRefreshes() const { return propertyRowRefreshes_; }
    bool cropActive() const { return cropActive_; }
    // A rebuild met a composition in a property field and waits for the field's editing to end.
    bool deferredUIRebuild() const { return deferredUIRebuild_; }
    // Makes up a deferred rebuild on the next turn, when the document is still open and nothing composes.
    void finishDeferredUIRebuild();

    // ---- project saving (ImageDocument_Saving.cpp)
    // Saves back to the project, or to a package chosen in the save panel.
    void saveProject(bool asNew);
    // Encodes the base image; called off the main thread.
    using BaseEncoder = std::function<QByteArray(const QImage&)>;
    // Writes the document as a project package in the background; the document takes the saved state
    // only when the store reports success. The default encoder writes PNG.
    void saveProject(const QString& destination, bool protectDestination, BaseEncoder encodeBase = {});

    // ---- commands (ImageDocument_Commands.cpp)
    void copyImage(bool keepingTask);
    static constexpr int maximumImportedImages = 32;
    void insertImageStickers(const QList<EditorStickerSource>& sources);
    void importDroppedURLs(const QList<QUrl>& urls);
    // ---- pinning (ImageDocument_Pinning.cpp)
    // Pins the finished image onto the desktop; the document itself stays as it is.
    void pinToDesktop();
    bool saving() const { return saving_; }
    bool selectingProjectDestination() const { return selectingProjectDestination_; }
    bool hasAfterSave() const { return static_cast<bool>(afterSave_); }
    const std::optional<QUuid>& ownedClipboardID() const { return ownedClipboardID_; }

    // ---- export and copy (ImageDocument_Export.cpp)
    // Writes the composite to a file chosen by the output preferences; a second request while one
    // runs is ignored.
    void exportImage();
    bool exporting() const { return exporting_; }
    // Renders the composite on the work queue and puts it on the pasteboard as one PNG item.
    void copyImageToPasteboard(bool keepingTask);
    // The main menu's "Copy image": copy, then close the task when nothing changed meanwhile.
    void copyImageAndFinish() { copyImage(false); }
    // Ctrl+Shift+E and Ctrl+Shift+C in the window export and copy, as the main menu names them.
    void installOutputKeys();
    // Where exports ask for their destination; empty uses the program's preferences.
    OutputPreferences* outputPreferences = nullptr;
    // Clears the export state once an export has ended, whichever way.
    void exportingEnded(const QUuid& operation);

    // ---- lifecycle (ImageDocument_Lifecycle.cpp)
    bool approveClosing(const QString& message, std::function<void()> afterSaving);
    bool windowShouldClose();
    // The header's "Cancel": the review, then closing without asking again.
    void closeAction();
    void windowWillClose();
    void windowDidBecomeKey();
    void returnHome();
    void clearImage();
    void beginCrop();
    void cancelCrop();
    // A failed project save is shown as such (`projectSave`), so that the user knows the edits were kept.
    void reportOperationError(const std::exception_ptr& error,
                              const std::shared_ptr<OperationCancellation>& cancellation,
                              bool projectSave = false);
    // Registers a running operation of this document; the closing cancels what is still listed.
    void registerOperation(const QUuid& id, std::shared_ptr<OperationCancellation> cancellation);
    void finishOperation(const QUuid& id);
    const std::map<QUuid, std::shared_ptr<OperationCancellation>>& operations() const {
        return documentOperations_;
    }
    // Closes the window without the review (the teardown still runs).
    void closeDirectly();
    Prompts& prompts() { return prompts_; }

    // ---- crop and rotation (ImageDocument_Crop.cpp)
    static inline const QString staleResultMessage =
        QStringLiteral("The document changed. The prepared result was not applied.");
    // A new base image with its scene, made away from the main thread.
    struct TransformedContent {
        QImage image;
        Scene scene;
    };
    // Must not touch the document: it runs on the image work queue with copies.
    using TransformPreparation = std::function<TransformedContent(const QImage& base, const Scene& scene)>;
    static TransformedContent croppedContent(const QImage& base, const Scene& scene, const Rect& pixels);
    static TransformedContent rotatedContent(const QImage& base, const Scene& scene, Size size);
    // The pixel rectangle a confirmed selection crops to; none when nothing of the image is left.
    static std::optional<Rect> cropPixels(const Rect& selection, Size imageSize);
    void finishCrop(const Rect& selection);
    void rotate();
    void transformImage(const QString& title, const std::optional<HistoryImageEdit>& imageEdit,
                        TransformPreparation prepare);
    bool transforming() const { return transforming_; }
    // The shown state is still the one captured under `revision` and the canvas is idle.
    bool preparedResultApplies(const QUuid& revision) const;
    // The scene shown: the draft of a past action being edited, else the current state's.
    Scene shownScene() const;

    // ---- composite (ImageDocument_Composite.cpp)
    // Receives the composite, the revision it was made from and the recognition ticket, if any.
    using CompositeDelivery = std::function<void(const QImage& composite, const QUuid& revision,
                                                 const std::optional<QUuid>& ticket)>;
    // The finished picture of a document: base, objects and image frame, at one pixel per point.
    static QImage renderComposite(const QImage& base, const Scene& scene, Size size);
    void prepareComposite(const QString& title, bool ocr, CompositeDelivery deliver);
    // What a stitching window runs in the background to get the document's picture as it is now.
    std::function<QImage(OperationCancellation&)> compositePreparation() const;
    // "Stitch images": the document's one stitching window, seeded with its picture; the result opens as
    // a new document (ImageDocument_Stitching.cpp).
    void showImageStitching();
    ImageStitchingController* stitchController() const;
    const std::optional<QUuid>& ownedOCRTicket() const { return ownedOCRTicket_; }
    const std::optional<QUuid>& ownedOCRRevision() const { return ownedOCRRevision_; }
    // Drops the recognition this document started, closing its window while it is still the current one.
    void cancelOwnedOCR();
    // The "OCR" command: recognises the text of the document's picture in the recognition window.
    void recognizeText();
    // A recognition request started on another revision than the current one is cancelled.
    void cancelChangedOCR();

    // ---- stickers (ImageDocument_Stickers.cpp)
    void insertImageAsSticker();
    static constexpr std::int64_t maximumStickerDataBytes = 67'108'864;
    static constexpr std::int64_t stickerDecodedByteLimit = 536'870'912;
    static constexpr double stickerShare = 0.6;
    static constexpr double stickerCascade = 16;
    // Decodes, re-encodes and places each source in order; throws the first error. Any thread.
    static QList<Sticker> prepareStickers(const Scene& scene, const QList<EditorStickerSource>& sources,
                                          const OperationCancellation& cancellation, Size size, Point centre);
    using SceneValidation = std::function<void(const Scene& scene, Size size)>;
    // Inserts prepared stickers as one action once `validate` accepted them; `done` receives the
    // validation or commit error, or none when it inserted or refused.
    void insertPreparedStickers(QList<Sticker> stickers, std::shared_ptr<OperationCancellation> cancellation,
                                SceneValidation validate, std::function<void(std::exception_ptr)> done);

    // The task's image frame window: the one still open for the task as it is, else a new one.
    void showImageFrame();

private:
    friend class ImageDocumentWindow;
    friend class ArchivedDesktopHistoryContext;
    void modelChanged();
    QString localized(const QString& key) const;
    // The canvas commits its text and no press is held; false refuses the command.
    bool inputIdle();
    // Commits pending input before a save. A text that the history or the editing budget refuses stays
    // open and out of the package: refusing the save for it would block the very save that refusal
    // advises. None: the save must wait (a composition is open); true: the open text is left out.
    std::optional<bool> inputForSave();
    // What the save that asked for a destination found of the open text, for the save it then starts.
    std::optional<bool> settledInput_;
    // The canvas is in the middle of something a finished result must not cut into: a crop selection,
    // an open text editor, a held press, a composition in a property field or an uncommitted field.
    bool canvasBusy() const;
    // A copy of the image reached the clipboard: the task closes unless it is kept, changed since the
    // copy began or still in use.
    void copied(const QUuid& revision, bool keepingTask);
    QWidget* makeHeader();
    QWidget* makeStatusBar();
    QWidget* makeActionRow();
    QWidget* makeCommandTools();
    QWidget* makePropertyRow();
    void showStylePanel(bool textBackground);
    void layoutPage(QWidget* top, QWidget* panel, QWidget* statusBar);
    // ---- compositions (ImageDocument_Composition.cpp)
    // Answers the canvas's composition question and makes up deferred rebuilds when a field's editing ends.
    void watchCompositions();
    // True (and the rebuild remembered) while a property field composes.
    bool deferUIRebuild();
    // Gives the focus back after controls were made anew; `focus` held it before.
    void restoreFocus(const QPointer<QWidget>& focus);

    DocumentHost& host_;
    QUuid id_ = QUuid::createUuid();
    Prompts prompts_;
    CanvasSceneHistory* sceneHistory_ = nullptr;
    std::unique_ptr<SceneModel> model_;
    ImageDocumentWindow* window_ = nullptr;
    QPointer<QWidget> stylePanel_;
    QPointer<QWidget> imageFrameWindow_;
    QPointer<ImageStitchingController> stitchController_;
    ImageEditorPageView* pageContent_ = nullptr;
    CanvasView* canvas_ = nullptr;
    CanvasFrameHost* frameHost_ = nullptr;
    ImageEditorScrollView* scroll_ = nullptr;
    QString name_;
    std::optional<QString> projectURL_;
    std::optional<std::string> expectedFingerprint_;
    std::optional<QUuid> savedRevision_;
    bool saving_ = false;
    bool exporting_ = false;
    bool selectingProjectDestination_ = false;
    bool cropActive_ = false;
    // The window was given its place when it first came forward.
    bool placed_ = false;
    bool transforming_ = false;
    bool closing_ = false;
    bool closedByCopy_ = false;
    bool deferredUIRebuild_ = false;
    std::map<QUuid, std::shared_ptr<OperationCancellation>> documentOperations_;
    std::optional<QUuid> ownedOCRTicket_;
    std::optional<QUuid> ownedOCRRevision_;
    std::optional<QUuid> ownedClipboardID_;
    QSet<QUuid> propertiesSelection_;
    bool toolbarHasHistory_ = false;
    bool toolbarHasObjects_ = false;
    Tool toolbarTool_ = Tool::select;
    QPointer<QComboBox> documentChooser_;
    QPointer<CommandPanelView> commandPanelView_;
    QPointer<ActionButton> cropButton_;
    QPointer<ActionButton> applyCropButton_;
    QList<QPointer<QWidget>> cropOnlyControls_;
    QList<QPointer<QWidget>> normalImageControls_;
    QPointer<QWidget> top_, statusBar_;
    QImage initialBase_;
    std::optional<std::exception_ptr> historyRestorationError_;
    std::shared_ptr<ArchivedDesktopHistoryContext> archivedHistoryContext_;
    std::function<void()> afterSave_;
    MiddleElidedLabel* status_ = nullptr;
    QList<QUuid> observerTokens_;
    int rebuilds_ = 0;
    int toolRowRefreshes_ = 0;
    int propertyRowRefreshes_ = 0;
    FieldCompositionWatch* compositionWatch_ = nullptr;
};

// The document window: its close button runs the document's review, its activation makes the document
// the active one.
class ImageDocumentWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImageDocumentWindow(ImageDocument& document);
    // Closes without the review; the teardown runs once.
    void closeDirectly();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<ImageDocument> document_;
    bool direct_ = false;
    bool reviewing_ = false;
    bool tornDown_ = false;
};

} // namespace zavo
