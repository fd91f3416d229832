#pragma once

#include "Foundation/Date.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

namespace zavo {

class OperationCancellation;

// Which private folder a library window lists: the screenshot history or the recoverable drafts.
enum class CaptureLibraryKind : std::uint8_t { screenshots = 0, drafts = 1 };

// One listed record: a PNG of the history or a draft package.
struct CaptureLibraryItem {
    QString path;
    // The content modification date; the distant past when the file system gave none.
    Date modified;
    std::int64_t byteCount = 0;
    bool favorite = false;
    // Why the favourite marker could not be read; its favourite state is then unknown.
    std::optional<QString> favoriteError;
    QString fileName() const;
    bool operator==(const CaptureLibraryItem&) const = default;
};

// Listing, filtering and changing the two private library folders. Everything that touches files
// blocks, so it runs on the image work queue.
namespace CaptureLibrary {

inline constexpr int thumbnailPixels = 900;

const char* folderName(CaptureLibraryKind kind);
const char* recordExtension(CaptureLibraryKind kind);

// The folder's records, newest first (records of the same date in the folder's order). A missing folder
// lists nothing; a folder that is a link or not a folder fails. Markers of removed screenshots are
// removed. `describe` turns an error into the text shown for an unreadable favourite marker.
QList<CaptureLibraryItem> list(const QString& folder, CaptureLibraryKind kind,
                               OperationCancellation& cancellation,
                               const std::function<QString(const std::exception_ptr&)>& describe);

// The rows shown: favourites only when asked, and names containing the query regardless of case and
// accents.
QList<CaptureLibraryItem> visibleRows(const QList<CaptureLibraryItem>& items, const QString& query,
                                      bool favoritesOnly);

// A thumbnail of at most 900 pixels on the long side; never decodes a file above 512 MiB.
QImage preview(const CaptureLibraryItem& item, const OperationCancellation& cancellation);

// Removes the given screenshots of the history folder with their favourite markers. A record that
// changed since it was listed, or whose marker cannot be read, stays; one line per record that stayed
// ("name: reason") makes the whole call fail with CoreError::invalidProject after every record was tried.
void deleteScreenshots(const QString& historyFolder, const QList<CaptureLibraryItem>& targets,
                       const std::function<QString(const std::exception_ptr&)>& describe);

} // namespace CaptureLibrary

} // namespace zavo
