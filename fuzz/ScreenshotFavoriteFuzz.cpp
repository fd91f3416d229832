// Feeds arbitrary bytes to the favourite reader as the marker beside a screenshot. What must hold for
// every input: any refusal is a ZavoError and leaves the marker as it was, through a change of favourite
// and through the sweep of orphaned markers alike; a marker that is accepted is one the writer could
// have made, so marking the screenshot again keeps it a favourite and unmarking it removes the marker.
#include "Foundation/OperationCancellation.h"
#include "FuzzSupport.h"
#include "Storage/ScreenshotFavoriteFiles.h"

#include <QString>
#include <cstdint>

using namespace zavo;
namespace Favorites = ScreenshotFavoriteFiles;

namespace {

QString qPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

void checkRefusalKeepsMarker(const QString& image, const std::filesystem::path& marker,
                             const QByteArray& bytes, const Date& modified, std::int64_t size) {
    try {
        Favorites::setFavorite(false, image, modified, size);
        fuzz::harnessFailure("a change of favourite went ahead over an unreadable marker");
    } catch (const ZavoError&) {
    }
    // The screenshot is gone now: a marker that cannot be read must still be left for the user to see.
    std::filesystem::remove(image.toStdString());
    OperationCancellation cancellation;
    Favorites::removeOrphans(qPath(marker.parent_path()), cancellation);
    if (!std::filesystem::exists(marker) || fuzz::readFile(marker) != bytes)
        fuzz::harnessFailure("an unreadable marker was changed or removed");
}

void checkWritesBack(const QString& image, const std::filesystem::path& marker, const Date& modified,
                     std::int64_t size) {
    Favorites::setFavorite(true, image, modified, size);
    if (!Favorites::isFavorite(image))
        fuzz::harnessFailure("a rewritten marker was not read as a favourite");
    Favorites::setFavorite(false, image, modified, size);
    if (std::filesystem::exists(std::filesystem::symlink_status(marker)) || Favorites::isFavorite(image))
        fuzz::harnessFailure("unmarking left the marker behind");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const std::filesystem::path folder = fuzz::freshFolder("favorites");
    const std::filesystem::path imageFile = folder / "Shot 1.png";
    fuzz::writeFile(imageFile, "not decoded");
    const QString image = qPath(imageFile);
    const std::filesystem::path marker = Favorites::markerPath(image).toStdString();
    fuzz::writeFile(marker, bytes);
    const auto modified = Favorites::modificationDate(image);
    if (!modified)
        fuzz::harnessFailure("the screenshot has no date");
    const auto imageSize = static_cast<std::int64_t>(std::filesystem::file_size(imageFile));

    bool favorite = false;
    try {
        favorite = Favorites::isFavorite(image);
    } catch (const ZavoError& error) {
        fuzz::report("refused", error.what());
        checkRefusalKeepsMarker(image, marker, bytes, *modified, imageSize);
        return 0;
    }
    if (!favorite)
        fuzz::harnessFailure("a present marker was read as absent");
    fuzz::report("favourite", "");
    checkWritesBack(image, marker, *modified, imageSize);
    return 0;
}
