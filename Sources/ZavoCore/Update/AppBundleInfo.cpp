#include "Update/AppBundleInfo.h"

#include "Foundation/JsonReader.h"
#include "Foundation/ScopedDescriptor.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

std::optional<AppBundleInfo> AppBundleInfo::read(const QString& bundleRoot) {
    const QByteArray path = QFile::encodeName(bundleRoot) + '/' + relativePath;
    // Never blocks on a pipe or device planted under the name, and reads no further than the bound.
    ScopedDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!file.valid())
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumBytes)
        return std::nullopt;
    QByteArray bytes(maximumBytes + 1, Qt::Uninitialized);
    qsizetype length = 0;
    while (length < bytes.size()) {
        const ssize_t count =
            ::read(file.get(), bytes.data() + length, static_cast<size_t>(bytes.size() - length));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        length += count;
    }
    if (length > maximumBytes)
        return std::nullopt;
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(length));
    if (!json::nestingWithinLimit(text))
        return std::nullopt;
    Json values = Json::parse(text.begin(), text.end(), nullptr, false);
    if (values.is_discarded() || !values.is_object())
        return std::nullopt;
    return AppBundleInfo(std::move(values));
}

std::optional<std::string> AppBundleInfo::text(const char* key) const {
    const auto found = values_.find(key);
    if (found == values_.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace zavo
