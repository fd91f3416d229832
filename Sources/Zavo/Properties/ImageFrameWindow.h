#pragma once

#include "Capture/CaptureRecords.h"
#include "Document/InkColor.h"
#include "Foundation/Geometry.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace zavo {

class CanvasView;
class OperationRegistry;
class SceneModel;

// Edits the frame drawn around the exported image of one task and previews the final image. Nothing
// reaches the document before Apply, which writes the new frame as one history action; once the task
// moved on (an edit, undo or redo), Apply and Restore defaults do nothing.
class ImageFrameWindow : public QWidget {
    Q_OBJECT
public:
    // The window identifier prefix; the model's identity follows it.
    static inline const QString identifierPrefix = QStringLiteral("task-image-frame-");

    // The preview is prepared off the main thread as an operation of `operations` ("Preparing image…"),
    // which the user can cancel; without one it is prepared all the same, without a progress panel.
    ImageFrameWindow(SceneModel& model, CanvasView* canvas, OperationRegistry* operations = nullptr,
                     QWidget* parent = nullptr);

    // The task still shows the state the window opened on: opening it again brings this window back.
    bool isCurrent() const;
    // The task that owned the canvas when the window opened still owns it and shows it (a display of a
    // session that paused, hid or was suspended no longer does). Left empty, the canvas alone counts.
    std::function<bool()> ownerCurrent;
    // The frozen screen a region capture overlay cuts its selection from; none outside such a capture.
    std::function<std::optional<CapturedFrame>()> capturedFrame;
    // One of the window's fields holds input-method text still being composed.
    bool isComposing() const;
    // Closed, and about to go.
    bool closed() const { return closed_; }
    // The task still shows the state the window opened on, and its canvas is idle.
    bool taskReady() const;
    void apply();
    void restoreDefaults();
    void preview();
    QString finalSizeText() const;
    QString errorText() const;
    QImage previewImage() const { return previewImage_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* colorWell(const QString& name, const QString& label, InkColor* color);
    struct Parsed {
        double width;
        double contrastWidth;
    };
    std::optional<Parsed> parsedWidths() const;
    Size basePixelSize() const;
    void refreshFinalSize();
    void showColor(QWidget* well, InkColor color);

    SceneModel& model_;
    QPointer<CanvasView> canvas_;
    bool hadCanvas_ = false;
    OperationRegistry* operations_ = nullptr;
    QUuid revision_;
    // The latest preview request: an older result that comes back later is dropped.
    QUuid previewRequest_;
    QCheckBox* enabled_ = nullptr;
    QWidget* colorWell_ = nullptr;
    QLineEdit* hex_ = nullptr;
    QLineEdit* width_ = nullptr;
    QSlider* opacity_ = nullptr;
    QLineEdit* percent_ = nullptr;
    QWidget* contrastWell_ = nullptr;
    QLineEdit* contrastWidth_ = nullptr;
    QLabel* finalSize_ = nullptr;
    QLabel* previewView_ = nullptr;
    QLabel* error_ = nullptr;
    InkColor color_ = InkColor::blue();
    InkColor contrast_ = InkColor::white();
    QImage previewImage_;
    bool closed_ = false;
};

} // namespace zavo
