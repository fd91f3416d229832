#include "Update/AppBundleInfo.h"

#include "Foundation/JsonReader.h"
#include "Foundation/ScopedDescriptor.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavo {

namespace {

std::string describe(AppBundleInfoRefusal::Kind kind) {
    switch (kind) {
    case AppBundleInfoRefusal::Kind::unreadable:
        return "The application information file could not be read.";
    case AppBundleInfoRefusal::Kind::notRegularFile:
        return "The application information file is not a regular file.";
    case AppBundleInfoRefusal::Kind::tooLarge:
        return "The application information file is too large.";
    case AppBundleInfoRefusal::Kind::notAnObject:
        return "The application information file does not hold one JSON object.";
    }
    return {};
}

} // namespace

AppBundleInfoRefusal::AppBundleInfoRefusal(Kind kind) : ZavoError(describe(kind)), kind_(kind) {}

AppBundleInfo AppBundleInfo::load(const QString& bundleRoot) {
    using Kind = AppBundleInfoRefusal::Kind;
    const QByteArray path = QFile::encodeName(bundleRoot) + '/' + relativePath;
    // Never blocks on a pipe or device planted under the name, and never reads through a link.
    ScopedDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!file.valid())
        throw AppBundleInfoRefusal(errno == ELOOP ? Kind::notRegularFile : Kind::unreadable);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw AppBundleInfoRefusal(Kind::unreadable);
    if (!S_ISREG(status.st_mode))
        throw AppBundleInfoRefusal(Kind::notRegularFile);
    if (status.st_size > maximumBytes)
        throw AppBundleInfoRefusal(Kind::tooLarge);
    // One byte more than the bound, so that a file grown since the check is still refused.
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
            throw AppBundleInfoRefusal(Kind::unreadable);
        }
        length += count;
    }
    if (length > maximumBytes)
        throw AppBundleInfoRefusal(Kind::tooLarge);
    return fromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(length)));
}

std::optional<AppBundleInfo> AppBundleInfo::read(const QString& bundleRoot) noexcept {
    try {
        return load(bundleRoot);
    } catch (...) {
        return std::nullopt;
    }
}

AppBundleInfo AppBundleInfo::fromBytes(std::string_view bytes) {
    using Kind = AppBundleInfoRefusal::Kind;
    if (bytes.size() > static_cast<std::size_t>(maximumBytes))
        throw AppBundleInfoRefusal(Kind::tooLarge);
    if (!json::nestingWithinLimit(bytes))
        throw AppBundleInfoRefusal(Kind::notAnObject);
    Json values = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (values.is_discarded() || !values.is_object())
        throw AppBundleInfoRefusal(Kind::notAnObject);
    return AppBundleInfo(std::move(values), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> AppBundleInfo::text(const char* key) const {
    const auto found = values_.find(key);
    if (found == values_.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<bool> AppBundleInfo::flag(const char* key) const {
    const auto found = values_.find(key);
    if (found == values_.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

} // namespace zavo
