/*
 * Joins several images into one bitmap as a row, a column or a grid. layout checks the options and
 * the memory budget, makes the crops whole and computes where each one goes, in full-size pixels.
 * detail::render then draws them, shrunk by previewScale when a preview is wanted. Crops and
 * destinations follow the order of the sources, so one index means the same image in all three.
 * Refused input ends in a thrown CoreError.
 */
#include "LongImage/ImageStitching.h"

#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zavo {

// The default crop measures the member image, because the parameter image_ has been moved from by
// then. This needs image to be declared before crop in the class, as members are initialised in
// declaration order.
ImageStitchSource::ImageStitchSource(QImage image_, QString name_, QUuid id_, std::optional<Rect> crop_)
    : id(id_), image(std::move(image_)), name(std::move(name_)),
      crop(crop_.value_or(Rect(0, 0, image.width(), image.height()))) {}

namespace ImageStitching {
namespace {

// The share of the free space that goes before an image: with 100 pixels to spare, start leaves 0,
// center 50 and end 100.
double alignmentFactor(ImageStitchAlignment alignment) {
    switch (alignment) {
    case ImageStitchAlignment::start:
        return 0;
    case ImageStitchAlignment::center:
        return 0.5;
    case ImageStitchAlignment::end:
        return 1;
    }
    return 0.5;
}

void validateOptions(std::size_t count, const ImageStitchOptions& options) {
    // The column count must be in range even when the direction is not a grid.
    const bool valid = count >= 1 && count <= std::size_t(maximumSources) && options.gap >= 0 &&
                       options.gap <= 200 && options.margin >= 0 && options.margin <= 500 &&
                       options.columns >= 1 && options.columns <= 8 && options.background.isWithinUnitRange();
    if (!valid)
        throw CoreError::invalidImage();
}

// The crop made whole and kept inside its image; a crop with no area left is refused.
Rect normalizedCrop(const ImageStitchSource& source) {
    const Rect& crop = source.crop;
    if (!crop.isFinite() || !(crop.width() > 0) || !(crop.height() > 0))
        throw CoreError::invalidImage();
    const Rect bounds(0, 0, source.image.width(), source.image.height());
    // Intersecting after rounding keeps the crop within the image even if rounding moved an edge
    // past it.
    const Rect inside = crop.integral().intersection(bounds);
    if (inside.isNull() || inside.isEmpty())
        throw CoreError::invalidImage();
    return inside;
}

} // namespace

// Counts whole images including row padding, not just their crops, since the full pixels are held
// in memory. Returns what is left of the budget.
std::int64_t remainingSourceBytes(const std::vector<ImageStitchSource>& sources) {
    if (sources.size() > std::size_t(maximumSources))
        throw CoreError::tooLarge();
    std::int64_t remaining = maximumSourceBytes;
    for (const ImageStitchSource& source : sources) {
        const std::int64_t row = source.image.bytesPerLine();
        const std::int64_t height = source.image.height();
        // A null image has no rows and is refused here as well. Comparing before subtracting keeps
        // the remainder from going below zero.
        if (row < 1 || height < 1 || row * height > remaining)
            throw CoreError::tooLarge();
        remaining -= row * height;
    }
    return remaining;
}

Layout layout(const std::vector<ImageStitchSource>& sources, const ImageStitchOptions& options) {
    // This guarantees at least one source and one column, which the divisions and the "- 1" terms
    // on unsigned counts below rely on.
    validateOptions(sources.size(), options);
    remainingSourceBytes(sources);

    Layout result;
    result.crops.reserve(sources.size());
    for (const ImageStitchSource& source : sources)
        result.crops.push_back(normalizedCrop(source));

    const double a = alignmentFactor(options.alignment);
    const double g = options.gap;
    const double m = options.margin;
    const auto n = result.crops.size();
    result.destinations.reserve(n);

    if (options.direction == ImageStitchDirection::grid) {
        // Two images with four columns allowed make a grid of two, with no empty columns. The rows
        // are rounded up: 7 images in 3 columns give (7 + 2) / 3 = 3.
        const std::size_t columns = std::min(n, std::size_t(options.columns));
        const std::size_t rows = (n + columns - 1) / columns;
        double cellWidth = 0;
        double cellHeight = 0;
        // All cells share one size; its width and height may come from different images.
        for (const Rect& crop : result.crops) {
            cellWidth = std::max(cellWidth, crop.width());
            cellHeight = std::max(cellHeight, crop.height());
        }
        for (std::size_t j = 0; j < n; ++j) {
            const Rect& crop = result.crops[j];
            // The smaller ratio fits the image inside its cell with its proportions kept: a 200 by
            // 100 crop in a 400 by 300 cell gets min(3, 2) = 2 and becomes 400 by 200. The cell is
            // at least as large as each crop, so this never shrinks one.
            const double t =
                options.matchCrossAxis ? std::min(cellHeight / crop.height(), cellWidth / crop.width()) : 1;
            const double width = std::max(std::round(t * crop.width()), 1.0);
            const double height = std::max(std::round(t * crop.height()), 1.0);
            const double column = double(j % columns);
            const double row = double(j / columns);
            // floor keeps positions on whole pixels when the free space is odd: 201 spare pixels,
            // centred, start at 100.
            result.destinations.emplace_back(
                std::floor(a * (cellWidth - width)) + (g + cellWidth) * column + m,
                std::floor(a * (cellHeight - height)) + (g + cellHeight) * row + m, width, height);
        }
        // Gaps lie only between cells, margins on both sides: 3 columns of 400 with gap 10 and
        // margin 20 make 20 + 40 + 1200 = 1260.
        result.size = {g * double(columns - 1) + 2 * m + double(columns) * cellWidth,
                       g * double(rows - 1) + 2 * m + double(rows) * cellHeight};
    } else {
        const bool vertical = options.direction == ImageStitchDirection::vertical;
        // The cross axis is the one at right angles to the stacking: width for a column, height
        // for a row.
        const auto cross = [vertical](const Rect& r) {
            return vertical ? r.width() : r.height();
        };
        double widest = 0;
        for (const Rect& crop : result.crops)
            widest = std::max(widest, cross(crop));
        double position = m;
        for (const Rect& crop : result.crops) {
            // Matching scales each image up to the widest one and lets its length follow: with a
            // widest of 800, a 400 by 300 crop in a column becomes 800 by 600.
            const double u = options.matchCrossAxis ? widest / cross(crop) : 1;
            const double width = std::round(u * crop.width());
            const double height = std::round(u * crop.height());
            if (width < 1 || height < 1)
                throw CoreError::invalidImage();
            const double offset = std::floor(a * (widest - (vertical ? width : height))) + m;
            if (vertical) {
                result.destinations.emplace_back(offset, position, width, height);
                position += height + g;
            } else {
                result.destinations.emplace_back(position, offset, width, height);
                position += width + g;
            }
        }
        // position has already moved past a gap after the last image, so one gap is taken back.
        // Heights 100 and 200 with margin 20 and gap 10 leave position at 340, and 20 - 10 + 340 =
        // 350.
        const double main = m - g + position;
        const double across = 2 * m + widest;
        result.size = vertical ? Size{across, main} : Size{main, across};
    }

    SceneRenderer::validateOutput(result.size, 1);
    return result;
}

double previewScale(Size size, std::optional<int> maximumPreviewDimension) {
    if (!maximumPreviewDimension)
        return 1;
    if (*maximumPreviewDimension < 1)
        throw CoreError::invalidImage();
    // The longer side is brought down to the limit and small results are never enlarged: 4000 by
    // 1000 with a limit of 1000 gives 0.25, 500 by 300 gives 1.
    return std::min(1.0, double(*maximumPreviewDimension) / std::max(size.width, size.height));
}

QImage render(const std::vector<ImageStitchSource>& sources, const ImageStitchOptions& options,
              std::optional<int> maximumPreviewDimension, const OperationCancellation& cancellation) {
    return detail::render(sources, options, maximumPreviewDimension, cancellation, {});
}

// The drew callback, if given, gets the index of each image just after it is drawn. Cancellation
// is checked before the layout, before each image and once at the end, so it takes effect between
// images rather than during one.
QImage detail::render(const std::vector<ImageStitchSource>& sources, const ImageStitchOptions& options,
                      std::optional<int> maximumPreviewDimension, const OperationCancellation& cancellation,
                      const std::function<void(std::size_t)>& drew) {
    cancellation.check();
    const Layout placed = layout(sources, options);
    const double scale = previewScale(placed.size, maximumPreviewDimension);
    // Rounding up keeps a partly covered last row or column: a 10000 by 3 layout at 0.1 becomes
    // 1000 by 1.
    const int width = std::max(1, int(std::ceil(placed.size.width * scale)));
    const int height = std::max(1, int(std::ceil(placed.size.height * scale)));

    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        throw CoreError::tooLarge();
    bitmap.setColorSpace(SceneRenderer::space());
    // The background's own alpha is checked but not used: a filled background is always opaque.
    if (options.transparent)
        bitmap.fill(Qt::transparent);
    else
        bitmap.fill(QColor::fromRgbF(float(options.background.r), float(options.background.g),
                                     float(options.background.b), 1.0f));

    {
        // The painter lives only in this block, so drawing has ended before the bitmap is
        // returned.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With the painter scaled, the destinations are used in full-size coordinates and the
        // preview shares the layout of the full render.
        painter.scale(scale, scale);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            cancellation.check();
            const QImage& image = sources[i].image;
            const Rect& crop = placed.crops[i];
            const Rect& target = placed.destinations[i];
            if (image.isNull() || crop.minX() < 0 || crop.minY() < 0 || crop.maxX() > image.width() ||
                crop.maxY() > image.height())
                throw CoreError::invalidImage();
            // Drawn straight from the source's pixels: the crop is never copied out.
            painter.drawImage(QRectF(target.minX(), target.minY(), target.width(), target.height()), image,
                              QRectF(crop.minX(), crop.minY(), crop.width(), crop.height()));
            if (drew)
                drew(i);
        }
    }

    cancellation.check();
    if (bitmap.isNull())
        throw CoreError::encoding();
    return bitmap;
}

} // namespace ImageStitching
} // namespace zavo
