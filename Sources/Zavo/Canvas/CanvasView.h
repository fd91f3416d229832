#pragma once

#include "Canvas/CanvasContextMenuPlan.h"
#include "Canvas/CanvasSceneCache.h"
#include "Canvas/CropControlsView.h"
#include "Canvas/SelectionChromeGeometry.h"
#include "Canvas/TextChromePlacement.h"
#include "Capture/CaptureResizeHandle.h"
#include "Document/Mark.h"
#include "Document/Scene.h"
#include "Document/SceneObject.h"
#include "Document/ToolKinds.h"
#include "Editing/LineMeasurement.h"
#include "Foundation/Geometry.h"
#include "Output/ImageOutputOptions.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QMenu;
class QMimeData;

namespace zavo {

class CanvasHistory;
class TextEditingSession;
class Localizer;
class NotificationCenter;
class SceneModel;

// The one annotation surface: a base image with its scene at a zoom, turning pointer input into edits of
// a SceneModel. Hosts configure it after creation through callbacks and flags and never subclass it.
// The scene is drawn through the core renderer so the screen shows the pixels an export writes.
//
// The class is split by concern: state, zoom and undo routing (CanvasView.cpp), drawing and the selection
// chrome (CanvasView_Drawing.cpp), hit testing and cursors (CanvasView_HitTesting.cpp), press, drag and
// release (CanvasView_Gestures.cpp), reshaping selected objects (CanvasView_Adjusting.cpp), the crop or
// region selection (CanvasView_Selection.cpp), keys (CanvasView_Keyboard.cpp), the object pasteboard and
// drops (CanvasView_Pasteboard.cpp), text editing (CanvasView_Text.cpp) and the property style preview
// (CanvasView_StylePreview.cpp).
//
// Main thread only.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    static inline const QString canvasUndoAvailabilityDidChange =
        QStringLiteral("zavo.canvasUndoAvailabilityDidChange");
    static inline const QString canvasEditingControlsDidChange =
        QStringLiteral("zavo.canvasEditingControlsDidChange");
    static inline const QString defaultSelectionHint =
        QStringLiteral("Drag to select • Return to confirm • Escape to cancel");
    static inline const QString mosaicNeedsImageMessage =
        QStringLiteral("Mosaic requires an image. Capture or open an image first.");
    static inline const QString laterStepsReplacedMessage =
        QStringLiteral("New edits replaced the later history steps.");
    static constexpr double minimumZoom = 0.03;
    static constexpr double maximumZoom = 8;
    static constexpr int maximumRegionSteps = 100;

    CanvasView(SceneModel& model, Size logicalSize, std::optional<QImage> base,
               NotificationCenter& notifications, QWidget* parent = nullptr);
    ~CanvasView() override;

    SceneModel& model() { return model_; }
    const std::optional<QImage>& base() const { return base_; }
    Size logicalSize() const { return logicalSize_; }
    // The desktop session's form, when a display changes its frame.
    void setLogicalSize(Size size);
    // Stores a new image and size, and hands the model the new style pixel scale. Zoom and frame stay.
    void updateImage(std::optional<QImage> image, Size size);

    double zoom() const { return zoom_; }
    // Values that are not finite and positive are refused; others are kept within minimumZoom ...
    // maximumZoom. The frame becomes logicalSize x zoom.
    void setZoom(double zoom);

    // Image pixels per logical point along each axis; (1, 1) without an image.
    Size capturePixelScale() const;
    // The revision of the state the history shows; gestures and caches are valid only while it holds.
    QUuid currentRevision() const;

    // ---- host flags
    // How the host holds the canvas: set once, when the host builds it.
    struct Hosting {
        bool outsideFrameHosted = false;
        bool acceptsDesktopFirstMouse = false;
        bool requiresExplicitObjectSelection = false;
        bool cropControlsHostedExternally = false;
    };
    Hosting hosting;
    // The display state of a desktop overlay, changed while the canvas lives.
    bool showSelection = true;
    // Every pixel the canvas paints is wholly in or out, in the colour of what covers it: an edge pixel
    // is in when at least half covered, and a translucent mark fills only the cells of an ordered
    // pattern of its strength. A window whose pixels nothing blends with what lies below (a desktop
    // overlay cut to its marks without a compositing manager) would show partly covered pixels as a dark
    // fringe and a translucent mark as an opaque one. `renderedImage` then gives what the window shows.
    bool opaqueInk = false;
    // Makes every pixel of `image` (premultiplied) wholly in or out as above, and every square of the
    // window's scale (its pixel ratio, rounded) wholly painted or empty. Its offset is where its top-left
    // pixel lies in the window, where the pattern is anchored.
    static void makeInkOpaque(QImage& image);
    QString selectionHint = defaultSelectionHint;
    QString localized(const QString& key) const;
    // Translates the texts the canvas draws; without one the English texts show.
    const Localizer* localizer = nullptr;
    // The user's output options at creation, for scenes that carry none.
    ImageOutputOptions initialOutputOptions;

    // ---- host callbacks
    std::function<void()> onInteraction;
    std::function<void(const QList<QUrl>&)> onImport;
    std::function<void(const QByteArray&)> onImportImageData;
    std::function<void(const std::exception&)> onError;
    std::function<void()> onTextChanged;
    std::function<void()> onPasteImage;
    std::function<void()> onCopyImage;
    std::function<void(const Rect&)> onSelection;
    std::function<void()> onCancelSelection;
    std::function<void()> onToolChanged;
    std::function<void()> onRegionChanged;
    std::function<void(bool)> onRegionDrag;
    std::function<void()> onDesktopOperate;
    std::function<void()> onDesktopEndSession;
    std::function<void()> onCropControlsChanged;

    // ---- undo routing (text editor, region capture, crop selection, model)
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    bool canUndoEditing() const;
    bool canRedoEditing() const;
    void refreshUndoAvailability();
    // The scene as it would be with the edited text committed now; commits nothing.
    Scene recoveryScene() const;

    // The text mark being edited; the text session sets and clears it.
    const std::optional<Mark>& textMark() const { return textMark_; }
    // ---- text editing (CanvasView_Text.cpp)
    // Commits the edited text as one action and closes the editor; false (the editor stays open) while a
    // composition is pending or the scene refuses the text. True at once without an open editor.
    bool finishText();
    // Opens the editor on `mark`, which enters the scene only when its text is committed.
    void beginText(const Mark& mark);
    // Closes the editor recording nothing; does nothing while the input method composes.
    void cancelText();
    // Inserts at the caret of the open editor, or prepares the text for the next text-tool press.
    bool insertAnnotationText(const QString& text);
    bool hasUncommittedText() const;
    // The open editor's text, caret, composition and undo steps; null without one.
    const TextEditingSession* textSession() const;
    // The text editor holds an input method's composition.
    bool hasMarkedText() const;
    // Takes the open composition as typed, so that finishing the text keeps it.
    void acceptComposition();
    // Logical points the edited text wraps at while it has no width of its own.
    std::optional<double> textWrapLimit() const { return textWrapLimit_; }

    // ---- text editing chrome (CanvasView_TextChrome.cpp)
    // The border, handles and Done and Cancel bar around the edited text, as last placed; null while no
    // text is edited. Painting and pointer handling both read it.
    const TextChromePlacement* textChrome() const { return textChrome_ ? &*textChrome_ : nullptr; }
    // Places the chrome around the edited text again, clear of the other annotations.
    void updateTextChrome();
    // The edited text's box in view points, unrotated, with its origin at the text's anchor.
    Rect textEditorFrame() const;
    // Maps a point of the unrotated text box (view points from its top left) into the canvas.
    Point textEditorToCanvas(Point point) const;
    // Commits the edited text and leaves it selected as an object under the select tool.
    bool selectEditingTextObject();
    // The chrome's own menu for a point it takes (grips, corners, border, bar background): fit width,
    // select whole text, finish, cancel. Null elsewhere; the caller shows and then deletes it. The
    // canvas's context menu asks this first.
    QMenu* textChromeMenu(QPointF viewPoint);
    // The chrome's help text, shown as its tooltip and read as its accessibility help.
    QString textChromeHelp() const;
    // The help text where the chrome itself takes the point; empty elsewhere.
    QString textChromeToolTip(QPointF viewPoint) const;

    // ---- property fields (CanvasView_PropertyFields.cpp)
    // True while a field of the canvas's window or of its registered input windows is being edited.
    bool hasPendingPropertyField() const;
    // Ends every such field's editing, except in `preserving`, so its control commits or refuses the
    // typed value; false (with a beep) while a composition is open or a field keeps editing.
    bool finishPropertyFieldEditing(QWidget* preserving = nullptr);
    // A field that refuses to end its editing sets this property to true until it has taken the keyboard
    // back, so that finishing it reports the refusal.
    static constexpr const char* fieldRefusesLeavingProperty = "zavoFieldRefusesLeaving";

    // ---- drawing and selection chrome (CanvasView_Drawing.cpp)
    // The scene the user sees, without the text mark being edited.
    Scene chromeScene() const;
    QList<SelectionChromeGeometry> selectionGeometry(const Scene& scene) const;
    void refreshSelectionChrome();
    // The area of the selection chrome in view coordinates, beyond the image where handles reach.
    std::optional<Rect> editingControlsRect() const;
    // Draws the selection chrome with the painter's origin at the canvas's top-left, within the painter's
    // clip: a frame host paints the parts beyond the canvas into the room it makes for them.
    void drawSelectionChrome(QPainter& painter);
    QList<Rect> paintedBounds(const Scene& scene) const;
    Rect annotationInkBounds(const Mark& mark) const;
    // The same with `pixel` scene units around it for antialiasing.
    static Rect annotationInkBounds(const Mark& mark, double pixel);
    Point clamped(Point point) const;
    static std::array<Point, 4> corners(const Rect& rect);
    static bool boxResizable(const Mark& mark);
    static Point resizeHandle(const Mark& mark);
    static std::optional<Point> curveControl(const Mark& mark);
    // Renders the canvas as it is shown (for pictures of the chrome and for benchmarks).
    QImage renderedImage(double devicePixelRatio = 1);
    // Whether the window shows a part of a large scene scaled from another zoom, or the base alone
    // before its first picture, while the exact picture is made; it is painted again when ready.
    // `renderedImage` is always exact.
    bool showsZoomPreview() const { return sceneCache_.previewing(); }

    // ---- hit testing and cursors (CanvasView_HitTesting.cpp)
    std::optional<SceneObject> object(Point point) const;
    std::optional<SelectionControl> selectedExteriorControl(Point point) const;
    bool selectedControlHit(Point point) const;
    bool recentDrawingHit(Point point) const;
    std::optional<int> shapeCorner(Point point, const Mark& mark) const;
    double endpointHitRadius(const Mark& mark, std::optional<Point> point) const;
    double bendHitRadius(const Mark& mark, Point control) const;
    std::optional<int> selectionControlIndex(Point point, const Rect& rect) const;
    bool selectedDirectControlFallback(Point point) const;
    bool lockedRegionCanMove(Point point) const;
    std::optional<Qt::CursorShape> annotationControlCursor(Point point) const;
    Qt::CursorShape captureCursor(Point point) const;
    // The cursor outside region capture: the canvas's cursor areas, the most specific one winning.
    Qt::CursorShape cursorAt(Point point) const;

    // ---- gestures (CanvasView_Gestures.cpp)
    void cancelGesture();
    bool gestureIsCurrent() const;
    // A pointer gesture has begun and not ended.
    bool gestureInProgress() const { return start_.has_value(); }
    bool recentDrawingIsCurrent() const;
    bool mouseTracking() const { return mouseTracking_; }
    bool isSpaceDown = false;
    const std::optional<Mark>& draft() const { return draft_; }
    const std::optional<Scene>& dragScene() const { return dragScene_; }
    const std::optional<Rect>& marquee() const { return marquee_; }

    // ---- adjusting selected objects (CanvasView_Adjusting.cpp)
    // Each answers true after setting the working copy and the target; false changes nothing.
    bool beginEndpointAdjustment(Point point, const Mark& mark);
    bool beginRecentStrokeAdjustment(Point point);
    bool beginShapeAdjustment(Point point);
    // The text mark with a new wrapping width for a drag of `delta` on its left or right edge.
    static Mark resizedTextWidth(const Mark& mark, Point delta, bool left, std::optional<double> width);

    // ---- property style preview (CanvasView_StylePreview.cpp)
    // A control being dragged shows its style on the editable selection at every step and reaches the
    // model once, at the end. Any cancelled gesture ends the preview without applying it.
    bool beginPropertyStylePreview();
    void previewPropertyStyle(const InkStyle& style);
    bool finishPropertyStylePreview(const InkStyle& style);
    void cancelPropertyStylePreview();
    // The one way a property control applies a style: to the text being edited, else to the selection.
    bool updateEditingStyle(const InkStyle& style);
    // Locks rectangles and ellipses to `ratio` (0.01 ... 100), or unlocks them without one.
    bool setShapeAspectRatio(std::optional<double> ratio);

    // ---- object pasteboard and drops (CanvasView_Pasteboard.cpp)
    // Pasted objects land this many logical points right of and below where they were copied.
    static constexpr double pasteOffset = 16;
    Q_INVOKABLE void copy();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void selectAll();
    void copyStyle();
    void pasteStyle();
    // Hands dropped files to `onImport`, else dropped PNG or TIFF data to `onImportImageData`.
    bool performDrop(const QMimeData* mime);

    // ---- keyboard (CanvasView_Keyboard.cpp)
    // True while an input-method composition is open in a property field of the canvas's window or of its
    // editing auxiliary windows; a host may answer through `markedFieldTextQuery`, else the application's
    // watch of text fields answers.
    bool hasMarkedFieldText() const;
    std::function<bool()> markedFieldTextQuery;

    // ---- selection rectangle (CanvasView_Selection.cpp)
    bool regionCaptureMode() const { return regionCaptureMode_; }
    void setRegionCaptureMode(bool on);
    bool selectionMode() const { return selectionMode_; }
    // Every assignment, also of the current value, restarts crop selection outside region capture.
    void setSelectionMode(bool on);
    const std::optional<Rect>& selectionRect() const { return selectionRect_; }
    void setSelectionRect(const std::optional<Rect>& rect);
    std::optional<double> cropAspectRatio() const { return cropAspectRatio_; }
    std::optional<double> selectionAspectRatio() const;
    bool regionHistoryActive = false;
    const QList<std::optional<Rect>>& regionHistory() const { return regionHistory_; }
    const QList<std::optional<double>>& regionAspectHistory() const { return regionAspectHistory_; }
    int regionCursor() const { return regionCursor_; }
    struct RegionStep {
        QString name;
        QDateTime date;
    };
    QList<RegionStep> regionHistorySteps() const;
    void syncCaptureSelection();
    bool recordRegion();
    void jumpRegionHistory(int index);
    // Crop selection: a window listing the steps; choosing one jumps to it.
    void showRegionHistory();
    QWidget* regionHistoryWindow() const { return regionHistoryWindow_; }
    // The title of step `index` in the history window.
    QString regionStepTitle(int index) const;
    void updateRegionControls();
    CropControlsView* regionControls() const { return regionControls_; }
    bool setSelectionAspect(std::optional<double> ratio);
    bool setSelectionPixelSize(std::int64_t width, std::int64_t height, bool widthDrives);
    void selectWholeImageForCrop();
    void confirmCropSelection();
    void endRegionCapture();

    // ---- context menu (CanvasView_ContextMenu.cpp)
    // What a secondary click at `viewPoint` does before its menu shows (finishing text, selecting the
    // clicked object) and the menu it then shows; none means no menu.
    std::optional<CanvasContextMenuPlan> prepareContextMenu(QPointF viewPoint);
    // The menu of `plan`, translated; its items hold the canvas weakly.
    QMenu* makeContextMenu(const CanvasContextMenuPlan& plan, QWidget* parent = nullptr);
    void runContextMenuCommand(const CanvasContextMenuPlan::Item& item);

    // ---- line measurement (CanvasView_LineMeasurement.cpp)
    static inline const QString canvasLineMeasurementDidChange =
        QStringLiteral("zavo.canvas-line-measurement-changed");
    // The line that is measured: the line being drawn, else the single selected visible two-point line.
    std::optional<Mark> measuredLine() const;
    // The center the canvas posts its notices on, for panels that follow them.
    NotificationCenter& notificationCenter() const { return notifications_; }
    std::optional<LineMeasurement> lineMeasurement() const;
    const std::optional<LineMeasurement>& publishedLineMeasurement() const {
        return publishedLineMeasurement_;
    }
    // Republishes the measurement when it changed: stores it, posts the notice, redraws.
    void lineMeasurementChanged();
    struct LineMeasurementBadge {
        Rect frame;
        QStringList lines;
        QFont font;
        double lineHeight = 0;
    };
    // Where the badge goes, in view coordinates; none when nothing is measured or it fits nowhere.
    std::optional<LineMeasurementBadge> lineMeasurementBadge() const;
    bool canMakeSelectedLineHorizontal() const;
    // True when the selected line was levelled as one history action.
    bool makeSelectedLineHorizontal();

    // ---- accessibility (CanvasAccessibility.cpp)
    // Selects the object `id` alone, as a screen reader's press or Tab does; false when refused.
    bool accessibilitySelect(const QUuid& id);
    // Re-labels the canvas and its objects in the interface language.
    void refreshAccessibilityLanguage();
    // The English-key label of an object, translated.
    QString accessibilityLabel(const SceneObject& object) const;
    // Whether objects can be chosen through accessibility now.
    bool acceptsAccessibilityInput() const;
    // The accessibility ids of the objects' elements, reused while each object stays visible.
    const QHash<QUuid, unsigned>& accessibleMarks() const { return accessibleMarks_; }
    // Drops elements of objects no longer visible; the current visible objects in layer order.
    QList<SceneObject> refreshAccessibleMarks();
    unsigned accessibleElement(const QUuid& id);
    // The element of the text editing chrome, a group named "Text editing controls".
    unsigned textChromeElement();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // Targets of an adjustment: an object id with a point, corner or edge.
    struct Target {
        QUuid id;
        int index = 0;
    };
    struct RecentDrawing {
        QUuid id;
        Tool tool;
        QUuid revision;
    };
    struct CaptureResize {
        CaptureResizeHandle handle;
        Rect original;
    };
    struct MoveIndices {
        QList<qsizetype> marks;
        QList<qsizetype> stickers;
    };
    struct SelectionCache {
        SelectionCacheKey key;
        QList<SelectionChromeGeometry> geometry;
        QList<Rect> protectedRects;
    };

    CanvasHistory* canvasHistory() const;
    // Where the objects of the shown scene may be hit; brought to the shown scene when its revision changes.
    struct HitIndex;
    HitIndex* hitIndex() const;
    // Makes the first hit index in the background, so that the first press on a large scene just shown
    // does not make it; a press before it is ready makes it as before.
    void prepareHitIndex();
    void post(const QString& name, const QVariantMap& userInfo = {});
    void reportError(const std::exception& error);
    void setDraft(std::optional<Mark> draft);
    void setDragScene(std::optional<Scene> scene);
    void dropSelectionCache() {
        selectionCache_.reset();
        // Measured again before use, though only where the scene's marks differ.
        if (paintedCache_)
            paintedCache_->revision = QUuid();
    }

    // Drawing (CanvasView_Drawing.cpp).
    // `mayPreview`: see `showsZoomPreview`.
    void paintCanvas(QPainter& painter, const QRect& exposed, bool mayPreview = false);
    Scene paintedScene() const;
    void drawBase(QPainter& painter, const QRect& exposed);
    // Makes the base image scaled for the zoom and `ratio` unless it is kept; false when it is too large
    // to keep.
    bool prepareBaseCache(double ratio);
    void drawScene(QPainter& painter, const Scene& scene);
    // Paints the base and `scene` from the scene cache, unless they must be drawn whole (false).
    // The cache's side of the canvas is in CanvasSceneCache.cpp.
    bool paintCachedScene(QPainter& painter, const QRect& exposed, const Scene& scene, bool mayPreview);
    // Whether `scene` is painted from the scene cache (see above).
    bool cachesScene(const Scene& scene);
    bool holdsVisibleMosaic(const MarkList& marks);
    CanvasSceneCache::Painters cachePainters(double ratio);
    // The object being drawn, over everything else.
    void drawDraft(QPainter& painter);
    void drawFramePreview(QPainter& painter, const Scene& scene);
    void drawSelectionDisplay(QPainter& painter);
    void drawAnnotationSelection(QPainter& painter);
    std::optional<Rect> selectionViewport() const;
    Rect chromeArea() const;
    // The view area to repaint when the painted draft changes from `before` to the current one.
    void invalidateDraft(const std::optional<Mark>& before);

    // Gestures (CanvasView_Gestures.cpp).
    Point logicalPoint(QPointF viewPoint) const;
    void press(Point p, QPointF windowPoint, Qt::KeyboardModifiers modifiers, int clickCount);
    void drag(Point p, QPointF windowPoint, Qt::KeyboardModifiers modifiers);
    void release(Point p);
    void selectPress(Point g, Qt::KeyboardModifiers modifiers, int clickCount);
    void drawingPress(Point g);
    void dragSelectionRect(Point point);
    void dragMarquee(Point point);
    void dragDraft(Point point, Qt::KeyboardModifiers modifiers);
    void dragObjects(Point point, Point delta, QPointF windowPoint, Qt::KeyboardModifiers modifiers);
    void commitRelease();
    // Keyboard (CanvasView_Keyboard.cpp): true when the key was used.
    bool handleKey(QKeyEvent* event);
    bool textKey(QKeyEvent* event);
    bool regionKey(QKeyEvent* event);
    bool toolKey(QKeyEvent* event);
    bool spaceKey();
    void escapeKey();
    bool letterKey(QKeyEvent* event);
    const Mark* soleSelectedMark() const;
    bool selectionModeKey(int key, Qt::KeyboardModifiers modifiers);
    bool tabKey(bool backward);
    void clearSelectionByKey();
    // Hands a key to the open text editor; false when there is none.
    bool forwardKeyToTextEditor(QKeyEvent* event);
    // The edit commands go to the open text editor; false when there is none.
    enum class TextAction { copy, cut, paste, selectAll };
    bool textEditorAction(TextAction action);
    bool copySelectedObjects();
    // What one drag event did to the adjusted object: reshaped it, fell back to a move, or ended it.
    enum class AdjustOutcome { adjusted, move, cancel };
    AdjustOutcome adjustTarget(Scene& working, Point q, Point d, Qt::KeyboardModifiers modifiers);
    AdjustOutcome adjustShapeCorner(Scene& working, Point q, bool shift);
    AdjustOutcome adjustTextWidth(Scene& working, Point d);
    AdjustOutcome adjustSticker(Scene& working, Point q);
    AdjustOutcome adjustLinePoint(Scene& working, qsizetype index, const Mark& o, Point q, bool shift);
    Rect adjustmentArea() const;
    QAbstractScrollArea* enclosingScrollArea() const;
    void updateCursor(Point p);

    SceneModel& model_;
    NotificationCenter& notifications_;
    std::optional<QImage> base_;
    Size logicalSize_;
    double zoom_ = 1;

    // The base image scaled for the current zoom and device ratio, made on first paint after a change.
    QImage baseCache_;
    double baseCacheZoom_ = 0;
    qint64 baseCacheKey_ = 0;
    // The visible mosaics among the marks counted last (see `cachesScene`).
    MarkList mosaicsCounted_;
    qsizetype mosaics_ = 0;
    // The base and scene as last painted, at the view's scale.
    CanvasSceneCache sceneCache_;

    // Property style preview.
    std::optional<Scene> propertyPreviewScene_;
    std::optional<QUuid> propertyPreviewRevision_;
    QSet<QUuid> propertyPreviewSelection_;
    bool propertyPreviewIsCurrent() const;

    // Text editing state.
    std::optional<Mark> textMark_;
    std::unique_ptr<TextEditingSession> textSession_;
    std::optional<double> textWrapLimit_;
    std::optional<QString> pendingText_;
    std::optional<QString> takePendingText();
    void closeText();
    void layoutAnnotationText();
    double editedWrapWidth() const;
    void textChanged();
    void drawEditedText(QPainter& painter);
    void stepTextUndo(bool redo);
    // The canvas's window followed by its registered input windows, each once.
    QList<QWidget*> propertyInputWindows() const;
    // The editable field that has the keyboard in `window`, outside the canvas; null when none.
    QWidget* pendingField(const QWidget* window) const;
    Rect textRegion() const;

    // Text editing chrome (CanvasView_TextChrome.cpp).
    struct TextChromeDrag {
        TextChromePlacement::Gesture kind = TextChromePlacement::Gesture::move;
        bool left = false;
        bool top = false;
        QPointF lastPoint;
        std::optional<QPointF> borderStart;
        bool borderMoved = false;
        // Done or Cancel pressed: acts when released over the same button.
        std::optional<TextChromePlacement::Part> button;
    };
    struct TextInkCache {
        QUuid revision;
        double zoom = 0;
        std::optional<QUuid> editedMark;
        QList<Rect> rects;
    };
    std::optional<TextChromePlacement> textChrome_;
    std::optional<TextChromeDrag> textChromeDrag_;
    std::optional<Mark> editingGestureOrigin_;
    bool editingGeometryChanged_ = false;
    std::optional<QUuid> textChromeProtectionRevision_;
    std::optional<TextInkCache> textInkCache_;
    QUuid textToolbarObserver_;
    void installTextChrome();
    void removeTextChrome();
    bool textComposing() const;
    bool textChromePress(QPointF viewPoint, QPointF windowPoint, int clickCount);
    bool textChromeDragTo(QPointF windowPoint);
    bool textChromeRelease(QPointF viewPoint, QPointF windowPoint);
    std::optional<Qt::CursorShape> textChromeCursor(QPointF viewPoint) const;
    bool textEditorContains(QPointF viewPoint) const;
    void drawTextChrome(QPainter& painter);
    bool beginTextGeometryGesture();
    void transformEditedText(Point offset, double scale);
    void resizeEditedTextWidth(Point delta, bool left);
    void fitEditedTextWidth();
    void finishTextGeometryGesture();
    void registerTextGeometryUndo(const Mark& saved);
    void restoreTextGeometry(const Mark& saved);

    // Gesture state.
    std::optional<Point> start_, last_;
    std::optional<Mark> draft_;
    std::optional<Scene> dragScene_;
    std::optional<QUuid> gestureRevision_;
    std::optional<Tool> gestureTool_;
    std::optional<QPointF> gestureWindowStart_, gestureWindowLast_;
    std::optional<Rect> marquee_;
    QSet<QUuid> marqueeInitialSelection_;
    std::optional<Point> annotationResizeOrigin_;
    bool adjustsArrowBend_ = false;
    std::optional<Target> resizeTarget_, shapeResizeTarget_, textWidthTarget_;
    std::optional<RecentDrawing> recentDrawing_;
    std::optional<QPoint> panOrigin_;
    std::optional<QPointF> panWindowStart_;
    bool mouseTracking_ = false;
    bool rememberedRegionMove_ = false;
    std::optional<MoveIndices> moveIndices_;

    // Selection rectangle state.
    bool regionCaptureMode_ = false;
    bool selectionMode_ = false;
    std::optional<Rect> selectionRect_;
    std::optional<double> cropAspectRatio_;
    QList<std::optional<Rect>> regionHistory_;
    QList<std::optional<double>> regionAspectHistory_;
    QList<QDateTime> regionDates_;
    int regionCursor_ = 0;
    QPointer<CropControlsView> regionControls_;
    QPointer<QWidget> regionHistoryWindow_;
    void closeRegionHistory();
    bool selectionDragging_ = false;
    std::optional<Point> selectionAnchor_;
    Point selectionResizeOffset_;
    std::optional<CaptureResize> captureResize_;

    // Selection chrome.
    mutable std::optional<SelectionCache> selectionCache_;
    mutable std::shared_ptr<HitIndex> hitIndex_;
    bool hitIndexComing_ = false;
    // The painted areas of the shown scene, which every handle placement stays clear of.
    struct PaintedCache {
        QUuid revision;
        double zoom = 0;
        std::optional<QUuid> editedText;
        // One rectangle per mark of `scene`, in its order (a null one for a hidden mark, which meets
        // nothing), then the visible stickers'.
        QList<Rect> rects;
        // The scene measured. Held so that its marks' storage outlives the cache: a mark of a later scene
        // at the same address is then the same, unchanged mark.
        Scene scene;
    };
    void refreshPaintedCache(const Scene& scene, const QUuid& revision,
                             const std::optional<QUuid>& editedText) const;
    mutable std::optional<PaintedCache> paintedCache_;
    // The indices, in list order, of the visible selected marks of `scene`.
    QList<qsizetype> selectedMarkIndices(const Scene& scene, const QSet<QUuid>& selected) const;
    // Where each selected mark was found last: an edit rarely moves a mark within the list.
    mutable QHash<QUuid, qsizetype> selectedMarkPlaces_;
    std::optional<Rect> chromeFrame_;
    bool chromeVisible_ = false;
    bool refreshingSelectionChrome_ = false;

    // Line measurement.
    std::optional<LineMeasurement> publishedLineMeasurement_;
    struct LineProtectionCache {
        QUuid revision;
        double zoom = 0;
        QList<Rect> rects;
    };
    mutable std::optional<LineProtectionCache> lineProtectionCache_;
    void drawLineMeasurement(QPainter& painter);
    void observeForMeasurementAndAccessibility();

    // Accessibility elements by object id.
    QHash<QUuid, unsigned> accessibleMarks_;
    unsigned textChromeElement_ = 0;
    void dropAccessibleMarks();

    // The mosaic preview of the last painted scene.
    std::optional<Scene> mosaicPreviewScene_;
    QImage mosaicPreview_;
    bool mosaicPreviewFailed_ = false;
};

} // namespace zavo
