/*
 * Turns the bounds and line numbers of recognised blocks into chip frames, and holds the
 * arithmetic for zoom, pages and shortcut keys. `arrange` picks one of two layouts: chips laid
 * over the image at their boxes, or rows that wrap. Both return one placement per input chip in
 * input order, so a caller can match them by index. Text is measured through the `ChipMeasurer`
 * passed in, and no state is kept between calls. Zoom and page results are clamped here, so
 * callers may pass a step or page number that overshoots.
 */
#include "Recognition/OCRBlockGeometry.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zavo {

// The left inset is a fifth of the height, held between 4 and 8, and neither inset takes more than
// a quarter of the width. A 100 by 30 chip gets 6 and 2 and keeps 92 for text; a 10 wide one gets
// 2.5 and 2 and keeps 5.5. Negative sizes count as 0.
Rect OCRBlockTextGeometry::spatialRect(const Rect& r) {
    const double width = std::max(r.size.width, 0.0);
    const double height = std::max(r.size.height, 0.0);
    const double left = std::min(std::clamp(0.2 * r.size.height, 4.0, 8.0), 0.25 * width);
    const double right = std::min(0.25 * width, 2.0);
    return Rect(r.origin.x + left, r.origin.y, std::max(width - left - right, 0.0), height);
}

namespace OCRBlockGeometry {

namespace {

// `widthLimit` is at least 80 from both callers, which leaves 42 or more for the text and keeps
// the minimum of 70 under the limit. Sizes are rounded up so that a fraction of a point is not cut
// off: text of 100.3 by 18.2 gives a chip of 139 by 36.
Size chipSize(std::size_t index, double widthLimit, const ChipMeasurer& measure) {
    const Size text = measure.wrappedSize(index, widthLimit - chipHorizontalPadding);
    const double width =
        std::min(std::max(std::ceil(text.width) + chipHorizontalPadding, chipMinimumWidth), widthLimit);
    const double height = std::max(std::ceil(text.height) + chipVerticalPadding, chipMinimumHeight);
    return {width, height};
}

// The font of a chip at its image box: from the height of its line, shrunk until the title fits its width.
double fittedFontSize(std::size_t index, const Rect& frame, double lineHeight, const ChipMeasurer& measure) {
    const double start = std::max(std::min(lineHeight * spatialFontShare, spatialLargestFont), 1.0);
    const double text = measure.lineWidth(index, start);
    // The starting size comes from the line but the room from this chip alone, so one narrow word
    // can shrink without its neighbours.
    const double room =
        OCRBlockTextGeometry::spatialRect(Rect(0, 0, frame.size.width, frame.size.height)).size.width;
    // A title with next to no width is never divided by and keeps the starting size.
    if (text >= 1) {
        const double ratio = std::max(room, 1.0) / text;
        if (ratio < 1)
            return std::max(start * ratio, 1.0);
    }
    return start;
}

// Divides by both sides of `source`, so the caller must have passed it through `usableSourceSize`.
Arrangement spatialArrangement(const std::vector<ChipInput>& chips, Size source,
                               const std::optional<double>& imageWidth, double viewWidth,
                               const ChipMeasurer& measure) {
    const double room = largestSheetSide - 2 * margin;
    double w = std::min(std::max(imageWidth.value_or(viewWidth - 2 * margin), 1.0), room);
    double h = w * source.height / source.width;
    // The negated test also catches a height that is not a number. The width is then worked out
    // again from the capped height to keep the image's proportions.
    if (!(h <= room)) {
        h = room;
        w = h * source.width / source.height;
    }
    // Centres an image narrower than the view: 300 in a view of 400 starts at 50. A wider one
    // starts at the margin.
    const double left = std::max((viewWidth - w) * 0.5, margin);
    const double widthLimit = std::clamp(w, chipWidthFloor, chipWidthCeiling);
    // Running bottom of the sheet, starting below the image and its two margins. Chips without a
    // usable box are stacked from here, one to a row.
    double content = h + 2 * margin;

    Arrangement result;
    result.spatial = true;
    result.chips.reserve(chips.size());
    for (std::size_t i = 0; i < chips.size(); ++i) {
        ChipPlacement placement;
        if (const std::optional<Rect> box = usableImageBox(chips[i].normalizedBounds)) {
            // Image y grows upwards, the sheet's downwards.
            placement.frame = Rect(left + w * box->minX(), h * (1 - box->maxY()) + margin,
                                   std::max(w * box->width(), 1.0), std::max(h * box->height(), 1.0));
            placement.spatial = true;
        } else {
            const Size size = chipSize(i, widthLimit, measure);
            placement.frame = Rect(margin, content, size.width, size.height);
            content += size.height + margin;
        }
        result.chips.push_back(placement);
    }
    // A recogniser's word boxes hold the word's ink, as high as the letters it happens to have ("some"
    // against "Thy"): the words of one line take one size, from the tallest box on it.
    std::unordered_map<std::int64_t, double> lineHeights;
    // Heights are gathered in a pass of their own because a later chip may be the tallest of its
    // line. The map starts a new line at 0, and chips of one line need not be neighbours.
    for (std::size_t i = 0; i < chips.size(); ++i) {
        if (!result.chips[i].spatial)
            continue;
        double& tallest = lineHeights[chips[i].lineIndex];
        tallest = std::max(tallest, result.chips[i].frame.size.height);
    }
    // Chips without a box are skipped and keep the default `chipFontSize`.
    for (std::size_t i = 0; i < chips.size(); ++i) {
        ChipPlacement& placement = result.chips[i];
        if (placement.spatial)
            placement.fontSize = fittedFontSize(i, placement.frame, lineHeights[chips[i].lineIndex], measure);
    }
    result.height = std::max(content, minimumSheetHeight);
    return result;
}

Arrangement flowArrangement(const std::vector<ChipInput>& chips, double viewWidth,
                            const ChipMeasurer& measure) {
    const double widthLimit = std::clamp(viewWidth - 2 * margin, chipWidthFloor, chipWidthCeiling);
    double x = margin, y = margin, rowHeight = 0;
    bool rowStarted = false;
    std::int64_t previousLine = 0;

    Arrangement result;
    result.chips.reserve(chips.size());
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const Size size = chipSize(i, widthLimit, measure);
        // `rowStarted` stops the very first chip from leaving an empty row above it. In a view 300
        // wide, a second chip of 139 would span 155 to 294, past the limit of 292, so it moves
        // down.
        if (rowStarted && (x + size.width > viewWidth - margin || chips[i].lineIndex != previousLine)) {
            y += rowHeight + margin;
            x = margin;
            rowHeight = 0;
        }
        result.chips.push_back({Rect(x, y, size.width, size.height), false, chipFontSize});
        rowHeight = std::max(rowHeight, size.height);
        x += size.width + margin;
        rowStarted = true;
        previousLine = chips[i].lineIndex;
    }
    const double content = chips.empty() ? 2 * margin : y + rowHeight + margin;
    result.height = std::max(content, minimumSheetHeight);
    return result;
}

} // namespace

std::optional<Rect> usableImageBox(const std::optional<Rect>& normalizedBounds) {
    if (!normalizedBounds || !normalizedBounds->isFinite())
        return std::nullopt;
    const Rect& box = *normalizedBounds;
    // Tested before clipping, so a box with a zero or negative side never reaches the
    // intersection.
    if (!(box.size.width > 0) || !(box.size.height > 0))
        return std::nullopt;
    const Rect clipped = box.intersection(Rect(0, 0, 1, 1));
    if (clipped.isEmpty())
        return std::nullopt;
    return clipped;
}

bool usableSourceSize(const std::optional<Size>& sourceSize) {
    return sourceSize && sourceSize->isFinite() && sourceSize->width > 0 && sourceSize->height > 0;
}

// One usable box is enough for the image layout, provided the source size is usable too; the
// remaining chips then go below the image.
Arrangement arrange(const std::vector<ChipInput>& chips, const std::optional<Size>& sourceSize,
                    const std::optional<double>& imageWidth, double viewWidth, const ChipMeasurer& measure) {
    const bool anyBox = std::any_of(chips.begin(), chips.end(), [](const ChipInput& chip) {
        return usableImageBox(chip.normalizedBounds).has_value();
    });
    if (usableSourceSize(sourceSize) && anyBox)
        return spatialArrangement(chips, *sourceSize, imageWidth, viewWidth, measure);
    return flowArrangement(chips, viewWidth, measure);
}

// `sourceWidth` must be positive. A view of 816 and an image of 1600 give 0.5, and a view narrower
// than its margins still gives a zoom above 0.
double fitZoom(double contentWidth, double sourceWidth) {
    return std::max(contentWidth - 2 * margin, 1.0) / sourceWidth;
}

double currentZoom(const std::optional<double>& explicitZoom, const std::optional<double>& fit) {
    if (explicitZoom)
        return *explicitZoom;
    return fit.value_or(1.0);
}

// With a fit of 0.02 the lower bound drops to 0.02, so zooming out can still reach the fit. With a
// fit of 0.5 the range is 0.05 to 8, and 7 times 1.25 stops at 8.
double zoomedBy(double zoom, double factor, double fit) {
    const double lowest = std::min(fit, smallestZoom);
    const double highest = std::max(fit, largestZoom);
    return std::clamp(zoom * factor, lowest, highest);
}

ZoomControls zoomControls(bool spatialAvailable, const std::optional<double>& explicitZoom, double fit,
                          double zoom) {
    ZoomControls controls;
    controls.fitEnabled = spatialAvailable;
    controls.fitSelected = !explicitZoom.has_value();
    // The small tolerance turns a button off when rounding leaves the zoom a hair short of its
    // bound.
    controls.zoomOutEnabled = spatialAvailable && std::min(fit, smallestZoom) + 0.00001 < zoom;
    controls.zoomInEnabled = spatialAvailable && zoom < std::max(fit, largestZoom) - 0.00001;
    const double percent = std::round(zoom * 100);
    // The range is checked before the cast, since converting a double that does not fit a `qint64`
    // is undefined.
    if (spatialAvailable && std::isfinite(percent) && std::abs(percent) < 1e15)
        controls.label = QString::number(qint64(percent)) + QLatin1Char('%');
    else
        controls.label = QString(QChar(0x2014));
    return controls;
}

SheetSize sheetSize(double contentWidth, const std::optional<Size>& sourceSize, bool spatialAvailable,
                    const std::optional<double>& explicitZoom) {
    // Zoom 2 on an image 1000 wide gives an image of 2000 on a sheet of 2016. At 0.1 in a view of
    // 400 the image is 100 and the sheet stays 400.
    if (usableSourceSize(sourceSize) && spatialAvailable && explicitZoom) {
        const double image = std::min(sourceSize->width * *explicitZoom, largestSheetSide - 2 * margin);
        return {std::max(contentWidth, image + 2 * margin), image};
    }
    return {contentWidth, std::nullopt};
}

// Rounds up, and an empty list still has one page: 250 blocks give 3 pages, 0 blocks give 1.
int pageCount(qsizetype blockCount) {
    return int(std::max<qsizetype>(1, (blockCount + pageSize - 1) / pageSize));
}

int clampedPage(int page, qsizetype blockCount) {
    const qsizetype last = blockCount > 0 ? (blockCount - 1) / pageSize : 0;
    return int(std::clamp<qsizetype>(page, 0, last));
}

// Page 2 of 250 blocks starts at 200 and holds 50. A page past the end yields the last page, and
// an empty list yields 0 and 0.
PageRange pageRange(int page, qsizetype blockCount) {
    const qsizetype first = qsizetype(clampedPage(page, blockCount)) * pageSize;
    return {first, std::clamp<qsizetype>(blockCount - first, 0, pageSize)};
}

QString fraction(qsizetype part, qsizetype whole) {
    return QStringLiteral("%1 / %2").arg(part).arg(whole);
}

KeyCommand keyCommand(int key, Qt::KeyboardModifiers modifiers, std::optional<std::uint32_t> position) {
    if (!modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier) ||
        modifiers.testFlag(Qt::MetaModifier))
        return KeyCommand::none;
    if (key == Qt::Key_A)
        return KeyCommand::selectAll;
    if (key == Qt::Key_C)
        return KeyCommand::copy;
    // Stored key codes of the A and C places.
    constexpr std::uint32_t positionA = 0, positionC = 8;
    // Position counts only when the key is no Latin letter, so on a Latin layout that places its
    // letters elsewhere the typed letter decides. An absent position equals neither code.
    const bool latinLetter = key >= Qt::Key_A && key <= Qt::Key_Z;
    if (!latinLetter && position == positionA)
        return KeyCommand::selectAll;
    if (!latinLetter && position == positionC)
        return KeyCommand::copy;
    return KeyCommand::none;
}

} // namespace OCRBlockGeometry
} // namespace zavo
