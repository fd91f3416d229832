#pragma once

#include "Foundation/Date.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace zavo {

class OperationCancellation;

// Favourite screenshots in the private history folder: a screenshot is a favourite while a small hidden
// marker file beside it names it (".a.png.favorite.json" for "a.png"). Every operation may block on the
// file system, so callers run them off the main thread. Paths are absolute file paths.
namespace ScreenshotFavoriteFiles {

inline constexpr const char* markerOwner = "zavo.screenshot-favorite";
inline constexpr int markerVersion = 1;
inline constexpr std::int64_t maximumMarkerBytes = 4096;

// The marker path of an image: its folder plus "." + the image's file name + ".favorite.json".
QString markerPath(const QString& imagePath);

// Whether a real folder (`directory`) or a regular file exists at `path`, without following a symbolic
// link. Something of another type fails with "expected an ordinary saved record".
bool ordinaryExists(const QString& path, bool directory);

// True when a valid marker of the image exists, false when the folder or the marker is missing; a marker
// that is present but not valid fails.
bool isFavorite(const QString& imagePath);

// Fails unless the image is still the regular file that was listed with this date and size.
void validateImage(const QString& imagePath, Date modified, std::int64_t byteCount);

void setFavorite(bool favorite, const QString& imagePath, Date modified, std::int64_t byteCount);

// Removes the image's marker when it is a valid marker of this image.
void removeMarker(const QString& imagePath);

// Removes the valid markers in `folderPath` whose image no longer exists.
void removeOrphans(const QString& folderPath, OperationCancellation& cancellation);

// The content modification date of a file as the listing reports it; nullopt when it cannot be read.
std::optional<Date> modificationDate(const QString& path);

} // namespace ScreenshotFavoriteFiles
} // namespace zavo
