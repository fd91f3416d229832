/*
 * Turns the body of a release description into plain values and rejects it whole at the first
 * problem. The bytes pass a nesting check and the JSON parser, small readers then take out one key
 * at a time, and a final validation checks the values against their limits and each other. A wrong
 * shape ends in a decoding error, a well-formed value that breaks a rule in invalidRelease.
 * Package links are resolved in a separate later step, because that needs the service endpoint.
 */
#include "Update/AppUpdateRelease.h"

#include "Foundation/JsonReader.h"
#include "Update/AppInstalledRelease.h"
#include "Update/AppUpdateError.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

namespace zavo {

namespace {

// Callers rely on noreturn here and on invalidRelease: requiredMember dereferences its pointer
// right after this call, and flag ends in invalidRelease without returning a value.
[[noreturn]] void decodingError(const std::string& reason) {
    throw AppUpdateDecodingError(reason);
}

[[noreturn]] void invalidRelease() {
    throw AppUpdateError::invalidRelease();
}

// nullptr when the key is absent or null: the service may send either for an optional value.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    // Points into `object`, so it must not outlive that value.
    return &*found;
}

const Json& requiredMember(const Json& object, const char* key) {
    // An explicit null counts as missing too, since member reports both the same way.
    const Json* value = member(object, key);
    if (!value)
        decodingError(std::string("the key \"") + key + "\" is missing");
    return *value;
}

std::string text(const Json& value, const char* key) {
    if (!value.is_string())
        decodingError(std::string("\"") + key + "\" is not a text");
    return value.get<std::string>();
}

// A signed 64-bit integer. A number written with a zero fraction (5.0) is the same integer, as the
// platform's decoder reads it; anything else, a number past 64 bits included, is not an integer.
std::optional<std::int64_t> integer(const Json& value) {
    // Unsigned comes first because is_number_integer is also true for unsigned values, and
    // 9223372036854775808 read as signed would turn negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // These tests must precede the cast, which is undefined for a double out of range. The
        // lower bound is a valid value, while the upper one is excluded: it is 2^63, one more than
        // the largest signed integer. So 5.0 gives 5, and 5.5 gives nothing.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::int64_t requiredInteger(const Json& value, const char* key) {
    const auto number = integer(value);
    if (!number)
        decodingError(std::string("\"") + key + "\" is not a 64-bit integer");
    return *number;
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    return text(*value, key);
}

// A flag that older services wrote as 0 or 1.
bool flag(const Json& object, const char* key) {
    // Absent and null both mean false. The number 2 is an invalidRelease, whereas the text "1" is
    // a decoding error, raised by requiredInteger.
    const Json* value = member(object, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    const std::int64_t number = requiredInteger(*value, key);
    if (number == 0)
        return false;
    if (number == 1)
        return true;
    invalidRelease();
}

// A decimal integer with an optional sign and nothing else around it.
std::optional<std::int64_t> decimal(const std::string& text) {
    std::string_view digits(text);
    bool negative = false;
    // from_chars accepts a minus but no plus, so the sign is taken off here and only a minus is
    // put back: "+42" is parsed as "42".
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Refuses an empty text, a bare sign, a second sign and surrounding spaces.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // Parsed with its sign so that the most negative value fits.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t result = 0;
    const auto [end, error] =
        std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), result);
    // Digits alone can still overflow: "9223372036854775808" reports a range error and gives
    // nothing.
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size())
        return std::nullopt;
    return result;
}

std::optional<std::int64_t> readPayloadBuild(const Json& object) {
    const Json* value = member(object, "app_payload_build");
    if (!value)
        return std::nullopt;
    // A number such as 5.5 is no integer, so it falls through to text and fails there as a
    // decoding error. The text "5.5" gets past that and fails in decimal, as an invalidRelease.
    if (const auto number = integer(*value))
        return number;
    const auto parsed = decimal(text(*value, "app_payload_build"));
    if (!parsed)
        invalidRelease();
    return parsed;
}

// The parts of a link as its text spells them. The URL parser lower-cases scheme and host, but the store
// link's rule compares them exactly as written.
struct WrittenURL {
    std::string scheme;
    // Excludes user info and port, and stays unset when the link has no "//" part or names no
    // host.
    std::optional<std::string> host;
    bool hasUserInfo = false;
};

// Nothing means the text is no valid link or contains whitespace. A relative link does give a
// result, with an empty scheme, which readStoreURL lets through and validate then refuses.
std::optional<WrittenURL> writtenURL(const std::string& text) {
    const QUrl parsed(QString::fromStdString(text), QUrl::StrictMode);
    if (!parsed.isValid() || text.find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;
    WrittenURL result;
    const auto colon = text.find(':');
    // A colon alone proves no scheme: in "/a:b" it belongs to the path.
    if (colon == std::string::npos || parsed.scheme().isEmpty())
        return result;
    result.scheme = text.substr(0, colon);
    if (text.compare(colon + 1, 2, "//") != 0)
        return result;
    const auto start = colon + 3;
    const auto end = text.find_first_of("/?#", start);
    std::string authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User info ends at the last "@" and must go before the port is looked for, since a password
    // may follow a colon of its own. From "name:word@Host:8443" this leaves "Host:8443", and the
    // port step leaves "Host".
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        result.hasUserInfo = true;
        authority.erase(0, at + 1);
    }
    // A bracketed IPv6 address contains colons, so cutting at the last one could split the
    // address. Everything after the closing bracket is dropped instead.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        authority.erase(close == std::string::npos ? authority.size() : close + 1);
    } else if (const auto port = authority.rfind(':'); port != std::string::npos) {
        authority.erase(port);
    }
    if (!authority.empty())
        result.host = authority;
    return result;
}

std::optional<std::string> readStoreURL(const Json& object) {
    const auto value = optionalText(object, "store_url");
    // An empty text counts as no store link, the same as an absent key.
    if (!value || value->empty())
        return std::nullopt;
    if (!writtenURL(*value))
        invalidRelease();
    return value;
}

} // namespace

namespace update {

std::size_t characterCount(const std::string& text) {
    const QString string = QString::fromStdString(text);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    // Each step to a boundary passes one character, so "e" followed by a combining accent counts
    // once and an empty text gives 0.
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isDigest(const std::string& text) {
    // Saving a package compares digests as text, so a single letter case has to be fixed here.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace update

namespace {

// Most texts are far below their limit in bytes, and a character is never less than a byte.
bool withinCharacters(const std::string& text, std::size_t limit) {
    return text.size() <= limit || update::characterCount(text) <= limit;
}

} // namespace

// Checks the shape alone. A size of 0 or an unknown format passes here and is refused by validate,
// which the release's own validation calls for each package.
AppUpdatePackage AppUpdatePackage::fromJson(const Json& value) {
    if (!value.is_object())
        decodingError("a package is not an object");
    AppUpdatePackage package;
    package.format = text(requiredMember(value, "format"), "format");
    package.url = text(requiredMember(value, "url"), "url");
    package.sha256 = text(requiredMember(value, "sha256"), "sha256");
    package.bytes = requiredInteger(requiredMember(value, "bytes"), "bytes");
    return package;
}

Json AppUpdatePackage::toJson() const {
    // Writes the same four keys that fromJson requires, so the two must change together.
    Json value = Json::object();
    value["format"] = format;
    value["url"] = url;
    value["sha256"] = sha256;
    value["bytes"] = bytes;
    return value;
}

void AppUpdatePackage::validate() const {
    if (format != "dmg" && format != "zip")
        invalidRelease();
    // Saving stops once a download exceeds this number, so the upper limit also bounds how much of
    // a validated package is written to disk.
    if (bytes < 1 || bytes > AppUpdateRelease::maximumPackageBytes)
        invalidRelease();
    if (!update::isDigest(sha256))
        invalidRelease();
    // The form of the link is left to resolvedURL.
    if (url.empty())
        invalidRelease();
}

QUrl AppUpdatePackage::resolvedURL(const QUrl& endpoint) const {
    if (!endpoint.isValid())
        throw AppUpdateError::insecureURL();
    // Keeps the endpoint's scheme, host and port but drops its path. With an endpoint path of
    // "/api/latest", the link "files/a.zip" resolves to "/files/a.zip", not "/api/files/a.zip".
    QUrl base = endpoint;
    base.setPath(QStringLiteral("/"));
    base.setQuery(QString());
    base.setFragment(QString());
    if (!base.isValid())
        throw AppUpdateError::insecureURL();
    const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    if (!link.isValid())
        throw AppUpdateError::insecureURL();
    // An absolute link brings its own scheme and host, while a relative one inherits them, along
    // with any user info in the endpoint. Testing the result covers both cases.
    const QUrl resolved = base.resolved(link);
    if (!resolved.isValid() || resolved.scheme().toLower() != QLatin1String("https") ||
        resolved.host().isEmpty() || !resolved.userName().isEmpty() || !resolved.password().isEmpty() ||
        resolved.hasFragment())
        throw AppUpdateError::insecureURL();
    return resolved;
}

AppUpdateRelease AppUpdateRelease::fromJson(const Json& value) {
    if (!value.is_object())
        decodingError("the description is not an object");
    AppUpdateRelease release;
    release.version = text(requiredMember(value, "version"), "version");
    release.build = requiredInteger(requiredMember(value, "build"), "build");
    release.label = optionalText(value, "label").value_or(std::string());
    release.channel = text(requiredMember(value, "channel"), "channel");
    release.date = optionalText(value, "date").value_or(std::string());
    // Absent or null notes leave the list empty, but one entry that is not a text rejects the
    // whole description.
    if (const Json* notes = member(value, "notes")) {
        if (!notes->is_array())
            decodingError("\"notes\" is not a list");
        for (const Json& note : *notes)
            release.notes.push_back(text(note, "notes"));
    }
    const Json& packages = requiredMember(value, "packages");
    if (!packages.is_array())
        decodingError("\"packages\" is not a list");
    for (const Json& package : packages)
        release.packages.push_back(AppUpdatePackage::fromJson(package));
    release.notarized = flag(value, "notarized");
    release.releaseID = optionalText(value, "release_id");
    release.payloadSHA256 = optionalText(value, "app_payload_sha256");
    release.payloadAlgorithm = optionalText(value, "app_payload_algorithm");
    release.payloadVersion = optionalText(value, "app_payload_version");
    release.payloadBuild = readPayloadBuild(value);
    release.storeURL = readStoreURL(value);
    release.storeTemporary = flag(value, "store_temporary");
    // Comes last because some rules compare fields with each other. The fields stay public, so
    // code that changes one afterwards has to validate again.
    release.validate();
    return release;
}

AppUpdateRelease AppUpdateRelease::fromBytes(const QByteArray& body) {
    const std::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
    // The bound on nesting keeps hostile input from exhausting the stack of the parser's callers.
    if (!json::nestingWithinLimit(text))
        decodingError("the text nests too deeply");
    // The last argument tells the parser what to do with comments and the one before it is left at
    // false by position: failures come back as a discarded value, not as the parser's own
    // exception, so callers see one decoding error type.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        decodingError("the text is not JSON");
    return fromJson(parsed);
}

void AppUpdateRelease::validate() const {
    // Kept for the comparison with the payload version further down.
    const auto components = AppInstalledRelease::components(version);
    if (!components)
        invalidRelease();
    if (build < 1 || build > maximumBuild)
        invalidRelease();
    if (channel != "stable" && channel != "preview")
        invalidRelease();
    if (!withinCharacters(label, maximumLabelCharacters))
        invalidRelease();
    // Checked before the loop, so characters are counted for at most 200 notes.
    if (notes.size() > maximumNotes)
        invalidRelease();
    for (const std::string& note : notes)
        if (!withinCharacters(note, maximumNoteCharacters))
            invalidRelease();
    // Makes the two index accesses below valid. Two packages of the same format collapse into a
    // set of one and fail the comparison, while their order does not matter.
    if (packages.size() != 2)
        invalidRelease();
    const std::set<std::string> formats{packages[0].format, packages[1].format};
    if (formats != std::set<std::string>{"dmg", "zip"})
        invalidRelease();
    for (const AppUpdatePackage& package : packages)
        package.validate();
    if (payloadSHA256) {
        // An unset algorithm differs from the expected one, so a digest without its algorithm is
        // refused. An algorithm without a digest is not looked at.
        if (payloadAlgorithm != AppInstalledRelease::payloadAlgorithm || !update::isDigest(*payloadSHA256))
            invalidRelease();
    }
    if (payloadVersion) {
        const auto published = AppInstalledRelease::components(*payloadVersion);
        // Compares parsed components, not the two texts.
        if (!published || *published != *components)
            invalidRelease();
    }
    // An absent payload build is accepted; a present one must equal the release's build.
    if (payloadBuild && *payloadBuild != build)
        invalidRelease();
    if (storeURL) {
        const auto link = writtenURL(*storeURL);
        // The comparison is exact, so "HTTPS" is refused although a URL parser would treat it as
        // "https". A missing host is unequal to the store's and fails as well.
        if (!link || link->scheme != "https" || link->host != std::optional<std::string>(storeWebHost) ||
            link->hasUserInfo)
            invalidRelease();
    }
}

} // namespace zavo
