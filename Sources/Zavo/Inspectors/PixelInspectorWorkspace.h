#pragma once

#include "Inspectors/PixelInspectorSample.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace zavo {

class ActionButton;
class NotificationCenter;

// Puts a text on the general pasteboard; false when the pasteboard refused it.
using PixelInspectorTextWriter = std::function<bool(const QString&)>;
PixelInspectorTextWriter systemPixelInspectorTextWriter();

// The image stage: the inspected image fitted into the view, sampled under the pointer while the window
// is active; a press copies the sampled colour.
class PixelInspectorView : public QWidget {
    Q_OBJECT
public:
    PixelInspectorView(QImage image, PixelInspectorTextWriter writer, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    const std::optional<PixelInspectorSample>& sample() const { return sample_; }
    QRectF imageRect() const;
    // Samples one pixel (clamped into the image) and publishes it, unless it is the pixel already shown.
    void inspectPixel(int x, int y);
    int redraws() const { return redraws_; }

    std::function<void(const PixelInspectorSample&)> changed;
    std::function<void(bool)> copied;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void sampleAt(QPointF position);

    QImage image_;
    PixelInspectorTextWriter writer_;
    std::optional<PixelInspectorSample> sample_;
    int redraws_ = 0;
};

// The magnified neighbourhood of the sample, drawn at 25-pixel scale with a pixel grid.
class PixelLoupeView : public QWidget {
    Q_OBJECT
public:
    explicit PixelLoupeView(QWidget* parent = nullptr);
    void setSample(std::optional<PixelInspectorSample> sample);
    const std::optional<PixelInspectorSample>& sample() const { return sample_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PixelInspectorSample> sample_;
};

class PixelColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit PixelColorSwatch(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    const QColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_ = Qt::transparent;
};

// The content of the "Magnifier and color picker" window: header, image stage and the detail panel with
// loupe, swatch, colour texts and "Copy HEX".
class PixelInspectorWorkspace : public QWidget {
    Q_OBJECT
public:
    static constexpr int feedbackMilliseconds = 1500;

    PixelInspectorWorkspace(QImage image, NotificationCenter& notifications,
                            PixelInspectorTextWriter writer = systemPixelInspectorTextWriter(),
                            QWidget* parent = nullptr);
    ~PixelInspectorWorkspace() override;

    PixelInspectorView& canvas() const { return *canvas_; }
    PixelLoupeView& loupe() const { return *loupe_; }
    PixelColorSwatch& swatch() const { return *swatch_; }
    ActionButton& copyButton() const { return *copy_; }
    QWidget& imageStage() const { return *imageStage_; }
    QWidget& detail() const { return *detail_; }
    const std::optional<PixelInspectorSample>& sample() const { return sample_; }
    bool feedbackPending() const { return feedback_.isActive(); }
    int feedbackRemaining() const { return feedback_.remainingTime(); }

    void copyColor();
    void localize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showSample(const PixelInspectorSample& sample);
    void showCopyFeedback(bool succeeded);
    void restoreCopyTitle();
    void layoutParts();

    NotificationCenter& notifications_;
    PixelInspectorTextWriter writer_;
    PixelInspectorView* canvas_;
    PixelLoupeView* loupe_;
    PixelColorSwatch* swatch_;
    QWidget* imageStage_;
    QWidget* detail_;
    QLabel* title_;
    QLabel* hint_;
    QLabel* colorTitle_;
    QLabel* hex_;
    QLabel* rgb_;
    QLabel* position_;
    ActionButton* copy_;
    std::optional<PixelInspectorSample> sample_;
    QTimer feedback_;
    QUuid languageObserver_;
};

} // namespace zavo
