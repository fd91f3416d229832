/*
 * Paints the page colour behind the canvas, and scrolls, centres and zooms the document widget in
 * front of it. Scroll bar moves, viewport resizes, document resizes and scrolling by code all end
 * in `place`, which has the proposed origin constrained, stores it in `origin_` and moves the
 * scroll bars and the widget to match. Wheel and pinch events become a factor handed to
 * `zoomAtPoint`; the zoom itself is left to that callback.
 */
#include "Document/ImageEditorViews.h"

#include <QEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace zavo {

ImageEditorPageView::ImageEditorPageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("image-editor-page"));
}

void ImageEditorPageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // `darker(108)` divides the colour's brightness by 1.08, so the page stays about 7% darker
    // than the window colour in a light or dark palette.
    painter.fillRect(event->rect(), palette().color(QPalette::Window).darker(108));
}

void ImageEditorPageView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The page colour follows a light or dark switch at once.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::StyleChange)
        update();
}

Rect ImageEditorClipView::inheritedConstraint(const Rect& proposed, const std::optional<Rect>& document) {
    if (!document)
        return proposed;
    // A document that fits is pinned to its start; a longer one keeps the view within its ends.
    // With start 0, length 1000 and visible 400, an origin of 750 becomes 600 and -20 becomes 0.
    // Testing the fit first also keeps the upper bound of `std::clamp` from falling below the
    // lower one, which would be undefined.
    auto axis = [](double origin, double visible, double start, double length) {
        if (length <= visible)
            return start;
        return std::clamp(origin, start, start + length - visible);
    };
    return {axis(proposed.origin.x, proposed.size.width, document->origin.x, document->size.width),
            axis(proposed.origin.y, proposed.size.height, document->origin.y, document->size.height),
            proposed.size.width, proposed.size.height};
}

Rect ImageEditorClipView::constrainBoundsRect(const Rect& proposed, const std::optional<Rect>& document,
                                              double backingScale) {
    // This settles the axes on which the document is as long as the view or longer; the two
    // branches below override only an axis where it is strictly shorter.
    Rect result = inheritedConstraint(proposed, document);
    if (!document)
        return result;
    // A zero, negative or non-finite ratio counts as 1, so the division below stays meaningful.
    const double scale = backingScale > 0 && std::isfinite(backingScale) ? backingScale : 1;
    // Half a device pixel: closer than that, the proposed origin stays so the view does not jitter.
    const double tolerance = 0.5 / scale + 0.000001;
    if (document->size.width < proposed.size.width) {
        // The centred origin lies before the document's start: a document from 0 to 300 in a view
        // 500 wide gives 150 - 250 = -100.
        const double centred = document->midX() - proposed.size.width / 2;
        result.origin.x = std::abs(proposed.origin.x - centred) <= tolerance ? proposed.origin.x : centred;
    }
    if (document->size.height < proposed.size.height) {
        const double centred = document->midY() - proposed.size.height / 2;
        result.origin.y = std::abs(proposed.origin.y - centred) <= tolerance ? proposed.origin.y : centred;
    }
    return result;
}

namespace editorWheel {

bool zooms(bool precise, Qt::KeyboardModifiers modifiers) {
    // Qt reports the Command key on macOS as ControlModifier. Without a modifier a touchpad
    // scrolls and a classic wheel zooms; Shift alone makes the wheel scroll.
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (precise)
        return command;
    return command || !(modifiers & Qt::ShiftModifier);
}

std::optional<double> zoomFactor(double delta, bool precise) {
    if (delta == 0 || std::isnan(delta))
        return std::nullopt;
    // The clamp limits one event to a factor of about 1.27 for a touchpad and 3.32 for a wheel.
    // The exponential makes opposite deltas cancel out: 1 and -1 on a wheel give about 1.062 and
    // its reciprocal.
    const double d = std::clamp(delta, -20.0, 20.0);
    return std::exp(d * (precise ? 0.012 : 0.06));
}

std::optional<double> pinchFactor(double magnification) {
    if (!std::isfinite(magnification))
        return std::nullopt;
    // A magnification of 0.1 gives 1.1. The floor keeps the factor positive when the magnification
    // is -1 or less.
    return std::max(magnification + 1, 0.05);
}

} // namespace editorWheel

ImageEditorScrollView::ImageEditorScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("image-canvas-scroll"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void ImageEditorScrollView::setDocumentView(QWidget* view) {
    if (document_ == view)
        return;
    if (document_)
        document_->removeEventFilter(this);
    document_ = view;
    if (view) {
        // The document resizes itself (the frame host grows with the editing chrome); the scroll range
        // follows.
        view->installEventFilter(this);
        // `setParent` hides the widget, so `show` has to come after it.
        view->setParent(viewport());
        view->show();
    }
    reflectDocument();
}

Rect ImageEditorScrollView::clipBounds() const {
    const QSize visible = viewport()->size();
    return {origin_.x, origin_.y, double(visible.width()), double(visible.height())};
}

double ImageEditorScrollView::backingScale() const {
    return window() ? window()->devicePixelRatioF() : 1;
}

void ImageEditorScrollView::place(Point proposedOrigin) {
    const QSize visible = viewport()->size();
    // Stays empty without a document, also when the document was deleted elsewhere, since
    // `document_` is a QPointer. The origin is then stored as proposed and the scroll bars are
    // left alone.
    std::optional<Rect> frame;
    if (document_)
        frame = Rect(0, 0, document_->width(), document_->height());
    const Rect proposed(proposedOrigin.x, proposedOrigin.y, visible.width(), visible.height());
    origin_ = ImageEditorClipView::constrainBoundsRect(proposed, frame, backingScale()).origin;
    // Setting a range or value can call `scrollContentsBy` at once. Unless that is ignored, it
    // would place the document again from the bar's whole, non-negative value and lose a
    // fractional or centred origin.
    placing_ = true;
    if (frame) {
        horizontalScrollBar()->setRange(0, std::max(0, int(frame->size.width) - visible.width()));
        verticalScrollBar()->setRange(0, std::max(0, int(frame->size.height) - visible.height()));
        horizontalScrollBar()->setPageStep(visible.width());
        verticalScrollBar()->setPageStep(visible.height());
        // For a centred document the bar's range is 0 to 0, so it holds 0 while `origin_` is
        // negative. The widget is therefore moved by `origin_`, not by the bar: -100 puts it 100
        // pixels in from the left.
        horizontalScrollBar()->setValue(int(std::lround(origin_.x)));
        verticalScrollBar()->setValue(int(std::lround(origin_.y)));
        document_->move(int(std::lround(-origin_.x)), int(std::lround(-origin_.y)));
    }
    placing_ = false;
}

void ImageEditorScrollView::scrollClipTo(Point origin) {
    place(origin);
}

void ImageEditorScrollView::reflectDocument() {
    place(origin_);
}

void ImageEditorScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    reflectDocument();
}

void ImageEditorScrollView::scrollContentsBy(int, int) {
    // The deltas are not needed, as the bars' absolute values are read below.
    if (placing_ || !document_)
        return;
    place({double(horizontalScrollBar()->value()), double(verticalScrollBar()->value())});
}

bool ImageEditorScrollView::eventFilter(QObject* watched, QEvent* event) {
    // Qt has already stored the new size when it sends this event, so `place` measures the new
    // one.
    if (watched == document_ && event->type() == QEvent::Resize && !placing_)
        reflectDocument();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ImageEditorScrollView::wheelEvent(QWheelEvent* event) {
    // A classic wheel has no pixel delta. Its angle delta is 120 per usual notch, which makes one
    // notch a delta of 1.
    const bool precise = !event->pixelDelta().isNull();
    if (editorWheel::zooms(precise, event->modifiers())) {
        const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
        // A sideways movement has no vertical delta and so no factor; it falls through to ordinary
        // scrolling even where the modifiers ask for zoom.
        if (const auto factor = editorWheel::zoomFactor(delta, precise)) {
            if (zoomAtPoint)
                zoomAtPoint(*factor, mapTo(window(), mapFromGlobal(event->globalPosition())));
            event->accept();
            return;
        }
    }
    QAbstractScrollArea::wheelEvent(event);
}

bool ImageEditorScrollView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Unlike a wheel event, a pinch without a usable factor is still consumed and does not
            // reach the base class.
            if (const auto factor = editorWheel::pinchFactor(gesture->value()); factor && zoomAtPoint)
                zoomAtPoint(*factor, mapTo(window(), mapFromGlobal(gesture->globalPosition())));
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

} // namespace zavo
