#pragma once

#include "Document/Scene.h"
#include "Editing/ObjectStyle.h"
#include "Foundation/Geometry.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace zavo::CanvasPasteboard {

// The private formats copied annotations and styles travel in between canvases of this program.
inline const QString objectType = QStringLiteral("zavo.orvik.app.objects");
inline const QString styleType = QStringLiteral("zavo.orvik.app.object-style");
// Object data may be exactly this long; one byte more is refused before anything is parsed.
inline constexpr qsizetype objectByteLimit = 67'108'864;
// Longer style data is ignored without a message.
inline constexpr qsizetype styleByteLimit = 65'536;

// The JSON of a selection already converted to image pixels. CoreError::tooLarge past the limit.
QByteArray encodedSelection(const Scene& pixelScene);
// Decodes object data (the bare array of marks first, then a scene) and validates it with its sticker
// images for a canvas of `size`. The scene stays in image pixels. Every failure throws.
Scene decodedSelection(const QByteArray& data, Size size);

// A style with its metrics in image pixels, for copying out of a canvas of `pixelScale`.
ObjectStyle styleInPixels(ObjectStyle style, double pixelScale);
// The copied style for a canvas of `pixelScale`; none for data past the limit. Undecodable data throws
// the decoder's error; an unsafe ink style or a sticker opacity outside 0 ... 1 throws
// CoreError::invalidProject("invalid style"). The ink style comes back with pixel metrics.
std::optional<ObjectStyle> decodedStyle(const QByteArray& data, double pixelScale);

} // namespace zavo::CanvasPasteboard
