#pragma once

#include "Document/InkColor.h"
#include "Foundation/EnumNames.h"
#include "Foundation/Geometry.h"
#include "Foundation/OperationCancellation.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zavo {

enum class ImageStitchDirection { vertical, horizontal, grid };
enum class ImageStitchAlignment { start, center, end };

template <> struct EnumNames<ImageStitchDirection> {
    static constexpr std::array<std::string_view, 3> names{"vertical", "horizontal", "grid"};
};
template <> struct EnumNames<ImageStitchAlignment> {
    static constexpr std::array<std::string_view, 3> names{"start", "center", "end"};
};

// One picture of a stitch. The image is shared and never written; only the crop (image pixels, top-left
// origin) changes after it is made.
struct ImageStitchSource {
    QUuid id;
    QImage image;
    QString name;
    Rect crop;

    // No crop means the whole image.
    ImageStitchSource(QImage image, QString name, QUuid id = QUuid::createUuid(),
                      std::optional<Rect> crop = std::nullopt);
};

struct ImageStitchOptions {
    ImageStitchDirection direction = ImageStitchDirection::vertical;
    int gap = 0;
    bool matchCrossAxis = true;
    bool transparent = false;
    int margin = 0;
    int columns = 2;
    ImageStitchAlignment alignment = ImageStitchAlignment::center;
    InkColor background = InkColor::white();

    bool operator==(const ImageStitchOptions&) const = default;
};

// Places cropped pictures on one canvas as a strip or a grid and draws them. Stateless: every function
// may run on any thread. Memory is bounded before any work: at most 32 sources holding at most 256 MiB of
// stored pixels together, and a canvas the renderer accepts.
namespace ImageStitching {

inline constexpr int maximumSources = 32;
inline constexpr std::int64_t maximumSourceBytes = 268435456;

struct Layout {
    Size size;
    // Per source, in source order: the whole-pixel crop inside the image, and where it lands.
    std::vector<Rect> crops;
    std::vector<Rect> destinations;

    bool operator==(const Layout&) const = default;
};

// What is left of the byte budget after `sources`; counts each source's own storage, so a duplicate
// counts again. CoreError::tooLarge past 32 sources, for an empty image or past the budget.
std::int64_t remainingSourceBytes(const std::vector<ImageStitchSource>& sources);

// CoreError::invalidImage for options or crops out of range, CoreError::tooLarge past the budget or the
// renderer's output limits.
Layout layout(const std::vector<ImageStitchSource>& sources, const ImageStitchOptions& options);

// The stitched picture in Format_RGBA8888_Premultiplied (sRGB); with a maximum dimension, reduced so that
// its longer side is at most that (never enlarged). The token is checked before the layout, before each
// source and before the result is handed back.
QImage render(const std::vector<ImageStitchSource>& sources, const ImageStitchOptions& options,
              std::optional<int> maximumPreviewDimension, const OperationCancellation& cancellation);

// The scale of a render of a canvas of `size` under a maximum dimension; CoreError::invalidImage below 1.
double previewScale(Size size, std::optional<int> maximumPreviewDimension);

namespace detail {
// `render` with a call after each source is drawn (tests cancel between two sources there).
QImage render(const std::vector<ImageStitchSource>& sources, const ImageStitchOptions& options,
              std::optional<int> maximumPreviewDimension, const OperationCancellation& cancellation,
              const std::function<void(std::size_t)>& drew);
} // namespace detail

} // namespace ImageStitching

} // namespace zavo
