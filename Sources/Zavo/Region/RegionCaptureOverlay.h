#pragma once

#include "Capture/CaptureRecords.h"
#include "Document/Scene.h"
#include "Foundation/OperationCancellation.h"
#include "Region/RegionCommandBar.h"

#include <QLabel>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWindow;

namespace zavo {

class CanvasView;
struct CaptureSelectionDefaults;
class DefaultsStore;
class FieldCompositionWatch;
class Localizer;
class NotificationCenter;
class RegionOverlayWindow;
class SceneModel;

// The desktop session's suspension a paused overlay holds: the session gives it back only while both
// epochs are still its current ones.
struct DesktopSuspensionLease {
    QUuid epoch;
    QUuid session;

    bool operator==(const DesktopSuspensionLease&) const = default;
};

// What the region overlay's canvas is built over; empty members fall back to the program's shared
// objects.
struct RegionCaptureServices {
    DefaultsStore* defaults = nullptr;
    NotificationCenter* center = nullptr;
    const Localizer* localizer = nullptr;
    // The kept window of the display to show the overlay in; without one the overlay is a window of
    // its own.
    RegionOverlayWindow* window = nullptr;
};

// The full-screen window over one display that shows the frozen capture in an annotation canvas: the
// user drags a region and annotates it in place; Escape cancels, Return confirms, Ctrl+C copies. It
// holds the keyboard while shown and lets it go on every way out (end of the session, hiding,
// destruction). Geometry is in the frame's logical points, y downward.
class RegionCaptureOverlay : public QWidget {
    Q_OBJECT
public:
    static inline const QString selectionHint = QStringLiteral("Select a region, then annotate below");
    // notices::regionCaptureDidEnd is posted once when a session ends, with the canvas as sender.

    using Services = RegionCaptureServices;

    RegionCaptureOverlay(const CapturedFrame& frame, Scene scene, const CaptureDisplayTarget& target,
                         QUuid captureID, std::optional<Rect> initialSelection = std::nullopt,
                         Services services = {});
    ~RegionCaptureOverlay() override;

    const QUuid& captureID() const { return captureID_; }
    const CaptureDisplayTarget& target() const { return target_; }
    const CapturedFrame& capturedFrame() const { return frame_; }
    // The scene as the user annotated it so far.
    const Scene& scene() const;
    CanvasView& canvas() const { return *canvas_; }
    QLabel& dimensions() const { return *dimensions_; }
    // The first region of the session: the remembered one, else the first valid region dragged.
    const std::optional<Rect>& initialSelection() const { return initialSelection_; }
    bool isInvalidated() const { return invalidated_; }
    bool selectionMode() const;
    bool holdsKeyboard() const { return holdsKeyboard_; }
    // Renewed on every change of the region, so a preparation can tell that its result is stale.
    const QUuid& regionRevision() const { return regionRevision_; }
    std::optional<Rect> selectionRect() const;
    void setSelectionRect(std::optional<Rect> rect);

    // The region that can be captured now: each side at least one pixel, clipped to the frame; none
    // for a selection that is not finite, smaller than a pixel or wholly outside.
    std::optional<Rect> validRegion() const;
    static std::optional<Rect> validRegion(std::optional<Rect> selection, Size logicalSize, Size pixelScale);

    // Ends the session once: pending work is told, the keyboard is released, the window hides.
    void invalidateSession();

    // The task is put aside while the user works in another program: the window is off the screen and
    // the keyboard released, and no command acts until it is resumed (the capture flow decides both).
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // The desktop session's suspension held while paused.
    std::optional<DesktopSuspensionLease> pausedDesktopLease;
    // Nothing the user is in the middle of: a drawn region, no text editor, gesture, composition or
    // unfinished property field.
    bool canvasIdle() const;

    // Shows the window over its display and takes the keyboard.
    void present();
    // Shown and hidden together with the window that hosts it, as one window.
    void setVisible(bool visible) override;

    // Asks the task to cancel, as Escape does; nothing once the session has ended.
    void requestCancel();

    // The save command's state: set from the command until its save has ended or could not start.
    bool isPreparingSave = false;
    // The save operation that owns `isPreparingSave` once the save began.
    std::optional<QUuid> saveOperation;
    // The overlay's image went to the screenshot history (at most once per overlay).
    bool recorded = false;
    // Work started for this overlay, by operation; cancelled when the session ends.
    std::map<QUuid, std::shared_ptr<OperationCancellation>> ownedOperations;
    // The text recognition this overlay asked for; it ends with any change of the drawing or the
    // region, a pause and the end of the session (`cancelRecognition` ends the request when it is still
    // the recognition's current one).
    std::optional<QUuid> ownedOCR;
    std::function<void(const QUuid&)> cancelRecognition;
    // Records `ticket` as the overlay's recognition, asked for on the task's current state.
    void ownRecognition(const QUuid& ticket);
    void cancelOwnedOCR();

    // The command bar next to the region (RegionCommandBar); its task commands are the host's.
    RegionCommandBar& commandBar() const { return *commandBar_; }
    // Rebuilds the bar when what it shows changed, or always when forced.
    void rebuildCommands(bool force = false);
    // The editing of a text field ended: a rebuild that waited for its composition runs on the next turn
    // of the event loop, when the overlay is still live and nothing composes.
    void finishFieldEditing();
    // "Restore initial" in the overlay: drops every annotation and step and goes back to drawing a new
    // region. False, changing nothing, while pending input cannot be finished or the reset fails.
    bool unlockSelection();
    // The visible part of the overlay's display, in the overlay's points.
    Rect visibleArea() const;

    // The selection a capture of `frame` starts with from the remembered preset: its pixel size centred
    // in the frame, fitted to the remembered ratio and to the pixel grid. None without a remembered size
    // or when the preset cannot be fitted (the overlay then opens to draw a region).
    static std::optional<Rect> rememberedSelection(const CaptureSelectionDefaults& remembered,
                                                   const CapturedFrame& frame);
    // ---- the panel's level (RegionCaptureOverlay_PanelLevel.cpp)
    // The overlay's live check: its session has not ended and the capture flow still counts it live.
    bool isLive() const;
    // Lowers the overlay's window to the normal level so that a window the task opens, or an alert,
    // shows above it, and lends that window the keyboard.
    void lowerPanel();
    // Puts the overlay's window back at the capture level and takes the keyboard back, while the overlay
    // is live and no dialog is up. Runs when the window becomes key again and when the canvas is touched.
    void restorePanelLevel();
    // The keyboard grab was let go for a window of the task; `restorePanelLevel` takes it back.
    bool lendsKeyboard() const { return keyboardLent_; }

    // The pixel size of a region as the dimension label shows it ("800 × 600"); empty without one.
    static QString dimensionText(std::optional<Rect> region, Size pixelScale);

signals:
    // The commands and the end of the session; none of the commands is emitted once the session has
    // ended.
    void cancelRequested();             // Escape, or the window asked to close
    void confirmRequested(const Rect&); // Return with a valid region
    void copyRequested(const Rect&);    // Ctrl+C with a valid region
    void saveRequested();               // Ctrl+S with a valid region
    void sessionEnded();                // once, from invalidateSession

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseKeyboardGrab();
    // Lets the task's own windows in front of the overlay have the keys, and no other program.
    void lendKeyboard();
    void regionChanged();
    void regionDrag(bool started);
    void connectPanelLevel();
    void focusChanged(QWindow* focus);
    void popupShown(bool shown);

    CapturedFrame frame_;
    CaptureDisplayTarget target_;
    QUuid captureID_;
    QUuid regionRevision_ = QUuid::createUuid();
    QUuid ownedOCRState_;
    NotificationCenter* center_;
    std::unique_ptr<SceneModel> model_;
    CanvasView* canvas_ = nullptr;
    QLabel* dimensions_ = nullptr;
    std::optional<Rect> initialSelection_;
    bool invalidated_ = false;
    bool paused_ = false;
    bool holdsKeyboard_ = false;
    bool keyboardLent_ = false;
    bool keyboardLentToPopup_ = false;
    bool dragging_ = false;
    bool painted_ = false;
    QPointer<RegionOverlayWindow> host_;
    std::unique_ptr<RegionCommandBar> commandBar_;
    FieldCompositionWatch* compositionWatch_ = nullptr;
};

} // namespace zavo
