#pragma once

#include "Document/ImageFrameStyle.h"
#include "Document/Scene.h"
#include "Foundation/Geometry.h"
#include "Output/ImageOutputOptions.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

class CanvasView;
class OperationCancellation;

// An image view whose picture never drives the layout.
class CapturePreviewImageView : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // The picture fills the view as far as its proportions allow, smaller or larger than it is.
    void paintEvent(QPaintEvent* event) override;
};

// The image a task would produce with the settings being edited, at most 512 x 384 pixels, with its final
// size and a breakdown of it. Renders off the main thread, only when what the render depends on changed;
// a render that a newer request or an invalidation overtook is dropped. Main thread only.
class CaptureSettingsPreview : public QWidget {
    Q_OBJECT
public:
    // Everything a render depends on.
    struct RenderInput {
        std::optional<QImage> base;
        Size size;
        std::optional<Rect> roi;
        Scene scene;
        ImageOutputOptions options;
        std::optional<ImageFrameStyle> frame;

        // The base image compares by identity, the rest by value.
        bool operator==(const RenderInput& other) const;
    };

    CaptureSettingsPreview(CanvasView* canvas, std::function<ImageOutputOptions()> options,
                           std::function<std::optional<ImageFrameStyle>()> frame, QWidget* parent = nullptr);
    ~CaptureSettingsPreview() override;

    void refresh();
    void invalidatePreview();

    // The preview of `input`: the content scaled to fit 512 x 384 (never enlarged), framed as asked.
    static QImage render(const RenderInput& input, Size finalSize, Size contentSize);

    QString sizeText() const { return sizeLabel_->text(); }
    QString metricsText() const { return metrics_->text(); }
    std::optional<QImage> shownImage() const { return shown_; }
    // Renders started since construction, for the ones equal inputs must not start.
    int rendersStarted() const { return rendersStarted_; }
    bool rendering() const { return cancellation_ != nullptr; }

private:
    void finished(const QUuid& generation, std::optional<QImage> image, bool failed);

    QPointer<CanvasView> canvas_;
    CapturePreviewImageView* image_;
    QLabel* sizeLabel_;
    QLabel* metrics_;
    std::shared_ptr<OperationCancellation> cancellation_;
    QUuid generation_;
    std::optional<RenderInput> renderInput_;
    std::function<ImageOutputOptions()> options_;
    std::function<std::optional<ImageFrameStyle>()> readFrame_;
    std::optional<QImage> shown_;
    int rendersStarted_ = 0;
};

} // namespace zavo
