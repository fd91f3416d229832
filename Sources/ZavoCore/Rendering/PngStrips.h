#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace zavo {

// Writes a PNG of `image` whose pixels are filtered and compressed in horizontal strips on all cores,
// joined into the single stream a PNG holds: a 4K capture is written in a fraction of the time of a
// one-core encode, in a file of the same size to within a few bytes per strip. The rows are filtered
// as the reference PNG library chooses, and the file carries what Qt's writer would write for the
// image: the colour profile and the resolution.
//
// Empty when the image has a layout or metadata this writer leaves to Qt's (anything but 32-bit RGB
// and ARGB, text, an offset). `zlibLevel` is zlib's 0-9, or -1 for its default. `strips` 0 makes one per
// core, run side by side; another count makes that many, one after another (the joins are then the same
// on any machine). Throws when the compressor fails.
std::optional<QByteArray> encodePngInStrips(const QImage& image, int zlibLevel, int strips = 0);

} // namespace zavo
