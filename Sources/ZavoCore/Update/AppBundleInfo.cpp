/*
 * Loads a bundle's information file and gives typed access to its values. load reads the file
 * under a size limit and hands the bytes to fromBytes, which checks and parses them; each refusal
 * is thrown with its kind. read wraps load for callers that need no reason.
 */
#include "Update/AppBundleInfo.h"

#include "Foundation/CappedFile.h"
#include "Foundation/JsonReader.h"

#include <QFile>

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
    const CappedFileRead read = readCappedFile(path, maximumBytes, false);
    if (read.failure) {
        switch (*read.failure) {
        case CappedFileFailure::unreadable:
            throw AppBundleInfoRefusal(Kind::unreadable);
        case CappedFileFailure::notRegularFile:
            throw AppBundleInfoRefusal(Kind::notRegularFile);
        case CappedFileFailure::tooLarge:
            throw AppBundleInfoRefusal(Kind::tooLarge);
        }
    }
    return fromBytes(std::string_view(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size())));
}

std::optional<AppBundleInfo> AppBundleInfo::read(const QString& bundleRoot) noexcept {
    try {
        // Everything is caught, not just refusals, since an exception leaving a noexcept function
        // would end the program.
        return load(bundleRoot);
    } catch (...) {
        return std::nullopt;
    }
}

AppBundleInfo AppBundleInfo::fromBytes(std::string_view bytes) {
    using Kind = AppBundleInfoRefusal::Kind;
    // Repeated here because callers can pass bytes that did not come through load's capped read.
    if (bytes.size() > static_cast<std::size_t>(maximumBytes))
        throw AppBundleInfoRefusal(Kind::tooLarge);
    // Nesting is measured before parsing, so input nested too deeply is refused without building
    // its values.
    if (!json::nestingWithinLimit(bytes))
        throw AppBundleInfoRefusal(Kind::notAnObject);
    // With exceptions switched off, malformed input comes back as a discarded value and is refused
    // below.
    Json values = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (values.is_discarded() || !values.is_object())
        throw AppBundleInfoRefusal(Kind::notAnObject);
    // The bytes are copied, as the view may point into a buffer that ends with the caller, as in
    // load.
    return AppBundleInfo(std::move(values), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// A missing key and a value of another type both give nothing; a number is not converted to text.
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
