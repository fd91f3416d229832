#include "CoreError.h"
#include "ProjectStoreHistories.h"

namespace zavo::ProjectStore::detail {

// The action history archive is not stored yet: a package that names one cannot be verified, so it is
// refused rather than opened unchecked.
QByteArray encodeHistory(const ActionHistoryArchive&, const Scene&, Size) {
    throw CoreError::invalidProject("unsupported action history");
}

std::shared_ptr<const ActionHistoryArchive> decodeHistory(QByteArray, const DecoderUserInfo&, Scene&, bool,
                                                          Size) {
    throw CoreError::invalidProject("unsupported action history");
}

// The desktop annotation session does not store its history yet: a package that names one cannot be
// verified, so it is refused rather than opened unchecked.
DisplayPixels validatedDesktopDisplay(const DesktopHistoryArchive&, Size) {
    throw CoreError::invalidProject("unsupported desktop history");
}

QByteArray encodeDesktopHistory(const DesktopHistoryArchive&) {
    throw CoreError::invalidProject("unsupported desktop history");
}

std::shared_ptr<const DesktopHistoryArchive> decodeDesktopHistory(const QByteArray&, const DecoderUserInfo&) {
    throw CoreError::invalidProject("unsupported desktop history");
}

} // namespace zavo::ProjectStore::detail
