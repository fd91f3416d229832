/*
 * Arranges a page's chips on a white sheet and sizes the sheet to hold them. The setters only
 * record inputs and mark the arrangement stale; setSheetWidth then settles the width and arranges
 * if needed. arrange hands the block boxes and two text-measuring callbacks to the geometry code,
 * applies the returned placements to the chips and takes the resulting height. The resizing_ flag
 * keeps the sheet's own resizes from starting another arrangement through resizeEvent.
 */
#include "Recognition/OCRBlockFlow.h"

#include "Recognition/OCRBlockButton.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

// Widgets stand on whole points: edges are rounded to the nearest one, so neighbouring chips stay
// neighbours, and no chip is less than a point wide or high.
QRect widgetFrame(const Rect& frame) {
    // Edges are rounded, not sizes: a chip from 10.4 to 20.6 spans 10 to 21, and a neighbour
    // starting at 20.6 also starts at 21.
    const double left = std::round(frame.minX()), top = std::round(frame.minY());
    const double right = std::max(std::round(frame.maxX()), left + 1);
    const double bottom = std::max(std::round(frame.maxY()), top + 1);
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

} // namespace

OCRBlockFlow::OCRBlockFlow(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    // Qt no longer clears the background before painting, so paintEvent must fill the exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(600, 48);
}

void OCRBlockFlow::setSourceSize(const std::optional<Size>& size) {
    if (size != sourceSize_)
        needsArrange_ = true;
    sourceSize_ = size;
}

void OCRBlockFlow::setImageWidth(const std::optional<double>& width) {
    if (width != imageWidth_)
        needsArrange_ = true;
    imageWidth_ = width;
}

void OCRBlockFlow::arrange() {
    ++arrangeCount_;
    needsArrange_ = false;
    arrangedWidth_ = width();
    std::vector<OCRBlockGeometry::ChipInput> inputs;
    inputs.reserve(buttons_.size());
    for (const OCRBlockButton* button : buttons_)
        inputs.push_back({button->block().normalizedBounds, button->block().lineIndex});

    // The one-line layout measured for a spatial chip is the one it draws when the font needs no shrinking.
    struct Measured {
        double size = 0;
        std::optional<OCRBlockTextLayout> layout;
    };
    // Each measurement of a chip overwrites its slot, so only the last size tried remains.
    std::vector<Measured> measured(buttons_.size());
    OCRBlockGeometry::ChipMeasurer measure;
    measure.lineWidth = [&](std::size_t index, double size) {
        // A text of several lines is drawn wrapped, but its font is fitted to the width of all of it set
        // as one line; only a text without breaks draws the line measured here.
        const QString& text = buttons_[index]->block().text;
        const QString line = OCRBlockTextLayout::withoutLineBreaks(text);
        OCRBlockTextLayout layout(line, OCRBlockTextLayout::systemFont(size), 1e7, false);
        // Glyph ink can reach beyond the advance width, so the larger of the two counts.
        const double width = std::max(layout.typographicWidth(), layout.ink().width());
        measured[index] = {size,
                           line.size() == text.size() ? std::optional(std::move(layout)) : std::nullopt};
        return width;
    };
    measure.wrappedSize = [&](std::size_t index, double width) {
        const OCRBlockTextLayout layout(buttons_[index]->block().text,
                                        OCRBlockTextLayout::systemFont(OCRBlockGeometry::chipFontSize), width,
                                        true);
        return Size{layout.typographicWidth(), layout.height()};
    };
    const OCRBlockGeometry::Arrangement arrangement =
        OCRBlockGeometry::arrange(inputs, sourceSize_, imageWidth_, width(), measure);
    spatial_ = arrangement.spatial;

    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        OCRBlockButton* button = buttons_[i];
        const OCRBlockGeometry::ChipPlacement& placement = arrangement.chips[i];
        // Layout kind and font are set before a layout is adopted, because adoptTextLayout records
        // the chip's current font and drawText rebuilds on a mismatch.
        button->setSpatialLayout(placement.spatial);
        button->setChipFontSize(placement.fontSize);
        const QRect frame = widgetFrame(placement.frame);
        button->setGeometry(frame);
        Measured& line = measured[i];
        // A chip given another font size than the one last measured fails this test and builds its
        // own layout when first drawn.
        if (placement.spatial && line.layout && line.size == placement.fontSize &&
            !line.layout->isWrapped()) {
            // Taken from the rounded frame, since drawText reuses a layout only if its width
            // equals the one derived from the chip's actual size.
            const Rect room = OCRBlockTextGeometry::spatialRect(Rect(0, 0, frame.width(), frame.height()));
            button->adoptTextLayout(*line.layout, room.size.width, false);
        }
    }
    takeHeight(arrangement.height);
    update();
}

void OCRBlockFlow::setSheetWidth(double width) {
    const int whole = int(std::round(std::clamp(width, 1.0, OCRBlockGeometry::largestSheetSide)));
    const bool widthChanged = std::abs(whole - arrangedWidth_) > 0.5;
    if (whole != this->width()) {
        // widthChanged is already decided, so without this flag resizeEvent could arrange once and
        // the call below a second time.
        resizing_ = true;
        resize(whole, height());
        resizing_ = false;
    }
    if (widthChanged || needsArrange_)
        arrange();
}

void OCRBlockFlow::takeHeight(double height) {
    // Rounded up so that a fraction of a point is not cut off: 100.2 becomes 101.
    const int whole = int(std::ceil(std::min(height, OCRBlockGeometry::largestSheetSide)));
    if (whole == this->height())
        return;
    resizing_ = true;
    resize(width(), whole);
    resizing_ = false;
}

void OCRBlockFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Changes of height alone do not rearrange; arrangedWidth_ starts at -1, so a sheet not yet
    // arranged passes the width test.
    if (!resizing_ && std::abs(width() - arrangedWidth_) > 0.5)
        arrange();
}

void OCRBlockFlow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}

} // namespace zavo
