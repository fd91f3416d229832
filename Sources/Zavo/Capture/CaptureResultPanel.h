#pragma once

#include "Capture/CaptureResult.h"
#include "Capture/CaptureResultHost.h"
#include "Capture/CaptureTaskImport.h"
#include "Kit/CommandPanelView.h"
#include "Output/OutputPreferences.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;

namespace zavo {

class CanvasFrameHost;
class CanvasView;
class SceneModel;
class CaptureResultEditingView;

// The floating window of a finished full-screen or window capture (or a confirmed region): frameless,
// above other windows, never taking the focus when it appears. Closing it asks the application to
// dismiss it, so it ends like every other way out.
class CaptureResultPanel : public QWidget {
    Q_OBJECT
public:
    CaptureResultPanel();
    CaptureResultEditingView* content() const;

signals:
    // The window asked to close (the window manager's close); the application dismisses the panel.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The content of the result panel: the capture on an annotation canvas, fitted into a scroll area,
// with the tools, the property bar and the task commands below it. Every command acts only while the
// view is current: not ended, and still the content of the application's result panel.
class CaptureResultEditingView : public QWidget {
    Q_OBJECT
public:
    static inline const QString heading = QStringLiteral("Screenshot ready");

    CaptureResultEditingView(CaptureResultHost& app, CaptureResultPanel& panel, const CaptureResult& result);
    ~CaptureResultEditingView() override;

    const CaptureResult& result() const { return result_; }
    SceneModel& model() const { return *model_; }
    CanvasView& canvas() const { return *canvas_; }
    CanvasFrameHost& frameHost() const { return *frameHost_; }
    CommandPanelView* commands() const { return commands_; }
    bool isInvalidated() const { return invalidated_; }
    // The base image and size of the history's current state (a crop in the history changes them),
    // else the result's.
    QImage editingBase() const;
    Size editingSize() const;
    bool isCurrent() const;
    // Not selecting, no text editor, no drag, no composition or pending edit in a property field.
    bool canvasIdle() const;
    const std::map<QUuid, std::shared_ptr<OperationCancellation>>& ownedOperations() const {
        return ownedOperations_;
    }

    void rebuildCommands();
    // A rebuild asked for while a property field composes waits for the field's editing to end.
    bool deferredCommandRebuild() const { return deferredCommandRebuild_; }
    // Bars built so far (the first one included).
    int commandRebuilds() const { return commandRebuilds_; }
    // A field's editing ended: the rebuild that waited runs on the next turn, if it still should.
    void finishDeferredCommandRebuild();
    // The interface language or the toolbar preferences changed: the heading and the bar are built
    // again, and the keyboard stays in the canvas when it was there.
    void refreshInterfaceLanguage();
    // Fits the canvas into the scroll area, never above 1:1, unless the user is in the middle of work.
    void fitZoom();
    // The one-time end: pending work is cancelled and the canvas lets go of unfinished input.
    void invalidateSession();
    // The style panel of the task above the result panel (the property bar's style buttons).
    void showStyle(bool textBackground);

    // ---- commands (CaptureResultPanel_Commands.cpp)
    void saveImage(const QImage& image, const Scene& scene);
    void copyImage();
    void openDocument();
    void pinToDesktop();
    void cancel();

    // ---- images brought in, and text read out (CaptureResultPanel_Imports.cpp)
    void importImages(QList<CaptureResultImageSource> sources);
    // The canvas found none of its own objects on the clipboard.
    void pasteImage();
    // "OCR": the current picture goes to the recognition window, whose Insert adds text to this task.
    void recognizeText();
    // The task changed since the recognition was asked for: that request ends (a newer one of another
    // task is left alone).
    void cancelChangedOCR();
    const std::optional<QUuid>& ownedOCRTicket() const { return ownedOCRTicket_; }
    const std::optional<QUuid>& ownedOCRRevision() const { return ownedOCRRevision_; }
    // The flattened current picture, rendered off the main thread under a "Preparing image…" operation and
    // handed over only while the task is still current, unchanged and idle; `ocr` asks for a recognition
    // ticket, which is handed over with it.
    using ImageDelivery =
        std::function<void(const QImage& image, const QUuid& revision, const std::optional<QUuid>& ticket)>;
    void prepareImage(bool ocr, ImageDelivery deliver);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text(const QString& key) const;
    ImageOutputOptions outputOptions() const;
    CaptureTaskImportHost importHost();
    // The recognition window's test that this task is still the one it read.
    bool recognitionOwnerValid(const QUuid& revision) const;

    CaptureResultHostPointer app_;
    QPointer<CaptureResultPanel> panel_;
    OutputPreferences::Snapshot outputSnapshot_;
    CaptureResult result_;
    std::unique_ptr<SceneModel> model_;
    CanvasView* canvas_ = nullptr;
    CanvasFrameHost* frameHost_ = nullptr;
    QScrollArea* preview_ = nullptr;
    QLabel* heading_ = nullptr;
    QPointer<CommandPanelView> commands_;
    QPointer<QWidget> stylePanel_;
    bool invalidated_ = false;
    bool deferredCommandRebuild_ = false;
    int commandRebuilds_ = 0;
    std::map<QUuid, std::shared_ptr<OperationCancellation>> ownedOperations_;
    std::optional<QUuid> ownedClipboardID_;
    std::optional<QUuid> ownedOCRTicket_;
    std::optional<QUuid> ownedOCRRevision_;
};

} // namespace zavo
