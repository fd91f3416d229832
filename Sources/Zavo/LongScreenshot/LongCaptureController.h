#pragma once

#include "Canvas/CanvasView.h"
#include "Capture/CaptureRecords.h"
#include "Capture/CaptureSelectionControls.h"
#include "Desktop/PutAwayWindow.h"
#include "Foundation/Geometry.h"
#include "Foundation/JobScheduler.h"
#include "Kit/ActionButton.h"
#include "LongImage/LongImageStitcher.h"
#include "LongScreenshot/LongScreenshotHost.h"
#include "Workspace/ProductNavigation.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace zavo {

class CanvasView;
class SceneModel;

// The stitched preview: it claims no size of its own, so a tall image never enlarges the window.
class LongCaptureImagePreview : public QWidget {
    Q_OBJECT
public:
    explicit LongCaptureImagePreview(QWidget* parent = nullptr);
    void setImage(std::optional<QImage> image);
    const std::optional<QImage>& image() const { return image_; }
    QSize sizeHint() const override { return {0, 240}; }
    QSize minimumSizeHint() const override { return {0, leastHeight_}; }
    // A compact window lets the preview be lower than usual rather than drop it.
    void setLeastHeight(int height) {
        leastHeight_ = height;
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
    int leastHeight_ = 240;
};

// The manual long screenshot: the display under the pointer is frozen for choosing a region; once the
// region is locked, each "Collect next frame" captures the display again and stitches the region onto
// one tall image, which "Finish capture" turns into an editable canvas placed in no window. One session
// at a time; every asynchronous step carries the run token it began with and is dropped once `id()`
// changed, which `cancel()` does first.
class LongCaptureController : public QObject {
    Q_OBJECT
public:
    static inline const QString windowTitle = QStringLiteral("Manual long screenshot");
    static inline const QString documentName = QStringLiteral("Long screenshot");
    static inline const QString initialStatus = QStringLiteral(
        "Scroll the content, then collect the next frame. Keep overlapping content visible. Stable content "
        "only; animations and fixed headers are not supported.");
    static inline const QString lockNote =
        QStringLiteral("Capture region is locked while collecting. Close to select another region or ratio.");

    explicit LongCaptureController(LongScreenshotHost& host, QObject* parent = nullptr);
    ~LongCaptureController() override;

    void begin();
    // Ends the session in any state and gives back what it took; safe when none runs.
    void cancel();
    void showCurrent();
    void refreshLanguage();
    QList<QWidget*> presentationWindows() const;

    bool active() const { return active_; }
    const std::optional<QUuid>& id() const { return id_; }
    QWidget* selectionPanel() const { return selection_; }
    CaptureSelectionControls* selectionControls() const { return selectionControls_; }
    QWidget* window() const { return window_; }
    const std::optional<Rect>& rect() const { return rect_; }
    const std::optional<CaptureDisplayTarget>& target() const { return target_; }
    bool hasStitcher() const { return stitcher_ != nullptr; }
    CanvasView* outputCanvas() const { return outputCanvas_; }
    const std::optional<QImage>& output() const { return output_; }
    const std::vector<LongImageFrameSummary>& frameSummaries() const { return frameSummaries_; }
    QString statusKey() const { return statusKey_.value_or(QString()); }
    QLabel* statusLine() const { return status_; }
    QLabel* outputSummaryLine() const { return outputSummary_; }
    ActionButton* collectButton() const { return collect_; }
    ActionButton* finishButton() const { return finish_; }
    LongCaptureImagePreview* preview() const { return preview_; }
    QWidget* framesList() const { return framesList_; }
    bool suspendedDesktop() const { return suspendedDesktop_; }
    const std::optional<LongCaptureDesktopLease>& restorationLease() const { return restorationLease_; }
    const std::optional<LongCaptureDesktopLease>& pausedToolbarLease() const { return pausedToolbarLease_; }
    std::size_t ownedOperationCount() const { return ownedOutputOperations_.size(); }

    // ---- frames and output (LongCaptureController_Frames.cpp)
    void sample();
    void removeFrame(const QUuid& frame);
    void complete();
    void refreshFrameList();
    void refreshOutputSummary();
    void refreshOutputPreview();
    void showStatus(const QString& englishText);
    // The status sentence of a failure.
    static QString failureMessage(const std::exception_ptr& error);

    // ---- output commands (LongCaptureController_Output.cpp)
    void copyOutput();
    void saveOutput();
    void showGeneralSettings();
    void showEditingHistory();
    void editOutput();

    // Whether a window is one of the session's (its close box ends the session).
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A session ended, whichever way: its windows and its result's canvas are gone.
    void ended();

private:
    struct OutputState {
        QImage base;
        Scene scene;
        Size size;
        ImageOutputOptions options;
        QUuid revision;
    };

    QString text(const QString& key) const;
    void selectRegion(const CapturedFrame& frame, const CaptureDisplayTarget& target, QUuid token);
    void lockRegion(const Rect& region, Size logicalSize, QSize pixelSize, QUuid token);
    void showControls();
    // The frame of the controls window, off the locked region and whole on a display, for a window whose
    // content is `preferred` and at least `least`, or `compactLeast` in its compact form.
    QRect frameClearOfRegion(QSize preferred, QSize least, QSize compactLeast) const;
    // Shows the rows that give way (the output summary, the lock note, then the preview with the frame
    // list) as far as the content has room for them besides the status and the commands.
    void fitRows();
    void closeSelection();
    void setBusy(bool busy);
    void settleAfterJob(QUuid token);
    // Runs `job` on the session's one-lane queue and hands its outcome back on the main thread.
    template <class T> void work(std::function<T()> job, Completion<T> done);
    bool runs(QUuid token) const { return id_ && *id_ == token; }
    std::optional<OutputState> outputState() const;
    // Commits the canvas's open text, then (unless `textOnly`) its property fields; false when refused.
    bool commitOutputInputs(bool textOnly);
    bool outputCanvasIdle() const;
    void setOutputButtonsEnabled(bool enabled);
    void finishOutput(const QImage& image);
    void placeWindowOnTarget();

    LongScreenshotHost& host_;
    bool active_ = false;
    std::optional<QUuid> id_;
    // The window of ours that had the keyboard when the long screenshot began; it has it again at the end.
    platform::KeyboardHolder keyboardHolder_;
    QPointer<QWidget> selection_;
    QPointer<QWidget> window_;
    std::shared_ptr<OperationCancellation> task_;
    std::optional<CaptureDisplayTarget> target_;
    std::optional<Rect> rect_;
    std::shared_ptr<LongImageStitcher> stitcher_;
    std::shared_ptr<JobScheduler> worker_;
    QPointer<QLabel> status_;
    std::optional<QString> statusKey_;
    std::vector<ProductPageLocalizedField> localizedFields_;
    QPointer<ActionButton> collect_;
    QPointer<ActionButton> finish_;
    QPointer<LongCaptureImagePreview> preview_;
    std::optional<QImage> output_;
    std::optional<OutputPreferences::Snapshot> outputSnapshot_;
    std::optional<ImageFrameStyle> initialImageFrame_;
    QPointer<QLabel> outputSummary_;
    QPointer<QWidget> framesList_;
    // The rows of the controls window that a low window hides, in the order they come back as it grows;
    // the last is the preview with the frame list, whose room goes to the space after it while hidden.
    QList<QPointer<QWidget>> optionalRows_;
    QVBoxLayout* framesLayout_ = nullptr;
    std::vector<LongImageFrameSummary> frameSummaries_;
    QPointer<CaptureSelectionControls> selectionControls_;
    std::unique_ptr<SceneModel> selectionModel_;
    std::unique_ptr<SceneModel> outputModel_;
    QPointer<CanvasView> outputCanvas_;
    QPointer<ActionButton> outputCopyButton_;
    std::shared_ptr<OperationCancellation> outputPreviewCancellation_;
    std::map<QUuid, std::shared_ptr<OperationCancellation>> ownedOutputOperations_;
    std::optional<QUuid> ownedClipboardID_;
    bool suspendedDesktop_ = false;
    std::optional<LongCaptureDesktopLease> restorationLease_;
    std::optional<LongCaptureDesktopLease> pausedToolbarLease_;
};

} // namespace zavo
