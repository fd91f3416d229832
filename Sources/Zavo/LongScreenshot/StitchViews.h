#pragma once

#include "Foundation/Geometry.h"
#include "Kit/ProductPage.h"
#include "LongImage/ImageStitching.h"

#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QMimeData;
class QPushButton;

namespace zavo {

// Where the crop editor shows a picture of `imageSize` pixels in a view of `bounds`: fitted with 16
// points on every side, enlarged when small, centred.
struct StitchCropGeometry {
    Size bounds;
    Size imageSize;

    Rect imageRect() const;
    // A crop in image pixels to view points.
    Rect displayRect(const Rect& crop) const;
    // A view point to image pixels, limited to the image when `clamped`; never rounded.
    Point imagePoint(Point view, bool clamped) const;
};

// The crop editor of the selected source: drag to draw a crop, drag inside it to move it, drag a corner
// to resize it, Alt-drag to start over, Escape to put back the crop the gesture began with. It reports a
// finished gesture's crop through `changed` only when it differs from where the gesture began.
class StitchCropView : public QWidget {
    Q_OBJECT
public:
    explicit StitchCropView(QWidget* parent = nullptr);

    const std::optional<ImageStitchSource>& source() const { return source_; }
    // A source of another identity ends a gesture in progress; the same one with a new crop keeps it.
    void setSource(std::optional<ImageStitchSource> source);
    // While false the mouse only clears a gesture.
    void setCropEnabled(bool enabled) { cropEnabled_ = enabled; }
    bool cropEnabled() const { return cropEnabled_; }
    std::function<void(const Rect&)> changed;

    StitchCropGeometry geometry() const;
    bool gestureInProgress() const { return anchor_.has_value() && original_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearGesture();
    void setCrop(const Rect& crop);

    std::optional<ImageStitchSource> source_;
    bool cropEnabled_ = true;
    std::optional<Point> anchor_;
    std::optional<Rect> original_;
    bool draggingInside_ = false;
    std::optional<Point> resizeCorner_;
    std::optional<Point> resizeStart_;
};

// The stitching window's page: it takes dropped local files while `acceptsFiles` answers true.
class StitchDropView : public ProductPageView {
    Q_OBJECT
public:
    explicit StitchDropView(QWidget* parent = nullptr);
    std::function<bool()> acceptsFiles;
    std::function<void(const QList<QUrl>&)> dropped;

    // The local files of a drag; empty when it carries anything else (a folder is left to the loader).
    static QList<QUrl> fileURLs(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool accepts(const QMimeData* data) const;
};

// The stitched preview over a checkerboard, scaled to the view's size (its size is the magnification).
class StitchPreviewImageView : public QWidget {
    Q_OBJECT
public:
    explicit StitchPreviewImageView(QWidget* parent = nullptr);
    const QImage& image() const { return image_; }
    void setImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// The framed pair of "Move up" and "Move down" buttons of a source card.
class StitchSourceOrderControls : public QWidget {
    Q_OBJECT
public:
    StitchSourceOrderControls(QPushButton* up, QPushButton* down, QWidget* parent = nullptr);
    // Its size for a unit of 40 (large controls) or 36 points.
    static QSize sizeFor(bool largeControls);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zavo
