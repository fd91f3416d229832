#pragma once

#include "Foundation/Geometry.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace zavo {

// The editor window's page: the colour behind the scroll view and the controls.
class ImageEditorPageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageEditorPageView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// Keeps a document smaller than the visible area centred, without sub-pixel jitter.
class ImageEditorClipView {
public:
    // `proposed` is the wanted visible area in document coordinates; `document` the document's frame
    // (none without one); `backingScale` the device pixel ratio. Returns the visible area to use.
    static Rect constrainBoundsRect(const Rect& proposed, const std::optional<Rect>& document,
                                    double backingScale);
    // The usual constraint: the visible area stays inside the document where it can.
    static Rect inheritedConstraint(const Rect& proposed, const std::optional<Rect>& document);
};

// Whether a wheel event zooms, and by what factor.
namespace editorWheel {
// `precise` for pixel deltas (touchpads); line deltas come from a classic wheel.
bool zooms(bool precise, Qt::KeyboardModifiers modifiers);
// The zoom factor of a vertical delta, or none when the event should scroll instead (0 or NaN).
std::optional<double> zoomFactor(double delta, bool precise);
// The factor of a pinch, or none for a magnification that is not a number.
std::optional<double> pinchFactor(double magnification);
} // namespace editorWheel

// Scrolls the canvas's frame host and turns pinches and zooming wheel events into one zoom request.
class ImageEditorScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageEditorScrollView(QWidget* parent = nullptr);

    // Factor (a multiplier of the current zoom) and the point in window coordinates. While unset, zoom
    // gestures are swallowed.
    std::function<void(double, QPointF)> zoomAtPoint;

    void setDocumentView(QWidget* view);
    QWidget* documentView() const { return document_; }
    // The visible area in document coordinates (the clip bounds).
    Rect clipBounds() const;
    // Scrolls the visible area to `origin`, constrained as the clip view does.
    void scrollClipTo(Point origin);
    // Lays the document out again after its size changed.
    void reflectDocument();

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(Point proposedOrigin);
    double backingScale() const;

    QPointer<QWidget> document_;
    Point origin_;
    bool placing_ = false;
};

} // namespace zavo
