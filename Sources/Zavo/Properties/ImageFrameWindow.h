#pragma once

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
class SceneModel;

// Edits the frame drawn around the exported image of one task and previews the final image. Nothing
// reaches the document before Apply, which writes the new frame as one history action; once the task
// moved on (an edit, undo or redo), Apply and Restore defaults do nothing.
class ImageFrameWindow : public QWidget {
    Q_OBJECT
public:
    // The window identifier prefix; the model's identity follows it.
    static inline const QString identifierPrefix = QStringLiteral("task-image-frame-");

    ImageFrameWindow(SceneModel& model, CanvasView* canvas, QWidget* parent = nullptr);

    // The task still shows the state the window opened on, and its canvas is idle.
    bool taskReady() const;
    void apply();
    void restoreDefaults();
    void preview();
    QString finalSizeText() const;
    QString errorText() const;
    QImage previewImage() const { return previewImage_; }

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
    QUuid revision_;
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
};

} // namespace zavo
