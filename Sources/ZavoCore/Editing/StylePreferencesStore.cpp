/*
 * Keeps a named set of drawing styles as a versioned JSON envelope in the user defaults, with the
 * same entry, name and style checks on the way in and on the way out. A read takes the versioned
 * key first and turns to the unversioned one only when the first is absent, then may write the
 * result forward. A save checks and encodes the new set, reads the present value just to learn
 * whether it may be replaced, and writes last. Both operations hold the shared lock throughout.
 */
#include "Editing/StylePreferencesStore.h"

#include "Document/Mark.h"
#include "Document/ProjectValidation.h"
#include "Document/Scene.h"
#include "Foundation/CoreError.h"
#include "Foundation/Json.h"

#include <mutex>

namespace zavo {

namespace {

// One lock for every store of both kinds: loads and saves never interleave.
std::mutex& storeLock() {
    static std::mutex lock;
    return lock;
}

StylePreferencesStore::Styles decodeStyles(const Json& value) {
    if (!value.is_object())
        throw StylePreferencesError::corruptData();
    StylePreferencesStore::Styles styles;
    for (auto entry = value.begin(); entry != value.end(); ++entry)
        styles.insert_or_assign(QString::fromStdString(entry.key()), InkStyle::fromJson(entry.value()));
    return styles;
}

// Decoding failures other than the store's own become corruptData.
template <class F> auto decoding(F&& body) {
    try {
        return body();
    } catch (const StylePreferencesError&) {
        // Passes through unchanged, so futureVersion, budgetExceeded and invalidStyle raised
        // inside the body reach the caller with their own kind.
        throw;
    } catch (const std::exception&) {
        throw StylePreferencesError::corruptData();
    }
}

// A style is acceptable when a saved project may carry it, so it is checked as one: a document whose
// only object is an empty, visible, unlocked text mark at (0, 0) in that style.
void validateStyleAsDocument(const InkStyle& style) {
    const Mark mark(Tool::text, {Point{0, 0}}, QString(), style, 1);
    ProjectStore::validateScene(Scene({mark}, {}), Size{1, 1}, false);
}

} // namespace

StylePreferencesError StylePreferencesError::futureVersion(std::int64_t version) {
    return {Kind::futureVersion, version, "style preferences: future version " + std::to_string(version)};
}
StylePreferencesError StylePreferencesError::corruptData() {
    return {Kind::corruptData, 0, "style preferences: corrupt data"};
}
StylePreferencesError StylePreferencesError::budgetExceeded() {
    return {Kind::budgetExceeded, 0, "style preferences: budget exceeded"};
}
StylePreferencesError StylePreferencesError::invalidStyle() {
    return {Kind::invalidStyle, 0, "style preferences: invalid style"};
}
StylePreferencesError StylePreferencesError::notStored() {
    return {Kind::notStored, 0, "style preferences: not stored"};
}

QString StylePreferencesStore::legacyKey() const {
    return kind_ == Kind::toolStyles ? QStringLiteral("toolStyles") : QStringLiteral("stylePresets");
}

// The suffix is a literal of its own: changing the `version` constant does not change the key.
QString StylePreferencesStore::key() const {
    return legacyKey() + QStringLiteral(".v2");
}

// Nothing under the key answers nullopt, which lets loadLocked go on to the older key. A value
// that is there but holds no bytes, or too many, throws instead, and so also stops a save. The
// size is checked before any parsing.
std::optional<QByteArray> StylePreferencesStore::data(const QString& key) const {
    const auto value = defaults_.object(key);
    if (!value)
        return std::nullopt;
    auto bytes = value->data();
    if (!bytes)
        throw StylePreferencesError::corruptData();
    if (bytes->size() > maximumBytes)
        throw StylePreferencesError::budgetExceeded();
    return bytes;
}

void StylePreferencesStore::validate(const Styles& styles) {
    if (styles.size() > maximumEntries)
        throw StylePreferencesError::budgetExceeded();
    for (const auto& [name, style] : styles) {
        // The limit counts UTF-8 bytes, not characters: "é" takes two, so 512 of them just fit
        // into 1024. An empty name is refused with the same kind as a long one.
        const qsizetype nameBytes = name.toUtf8().size();
        if (nameBytes == 0 || nameBytes > maximumNameBytes)
            throw StylePreferencesError::budgetExceeded();
        try {
            validateStyleAsDocument(style);
        } catch (const std::exception&) {
            throw StylePreferencesError::invalidStyle();
        }
    }
}

QByteArray StylePreferencesStore::encode(const Styles& styles) {
    // A plain (not order-keeping) JSON value sorts every object's keys, as the stored form requires.
    nlohmann::json members = nlohmann::json::object();
    // The trip through text rebuilds each style, nested objects included, in the key-sorting JSON
    // type.
    for (const auto& [name, style] : styles)
        members[name.toStdString()] = nlohmann::json::parse(style.toJson().dump());
    const nlohmann::json envelope = {{"styles", std::move(members)}, {"version", version}};
    const QByteArray bytes = QByteArray::fromStdString(envelope.dump());
    // This is the bound data() applies when reading, so a set that gets past here is not refused
    // for its size on the next load.
    if (bytes.size() > maximumBytes)
        throw StylePreferencesError::budgetExceeded();
    return bytes;
}

StylePreferencesStore::Styles StylePreferencesStore::loadLocked(bool migrate) {
    // Once a versioned value exists it alone decides: if it is damaged this throws and does not
    // fall back to the older key.
    if (const auto stored = data(key())) {
        return decoding([&] {
            const Json envelope = json::parse(*stored, "unreadable style preferences");
            const std::int64_t storedVersion =
                json::toInt(json::required(envelope, "version", "no version"), "version");
            // With version 2, a stored 3 gives futureVersion(3), while a stored 1 gives
            // corruptData, because the form before 2 has no envelope and lives under its own key.
            if (storedVersion > version)
                throw StylePreferencesError::futureVersion(storedVersion);
            if (storedVersion < version)
                throw StylePreferencesError::corruptData();
            Styles styles = decodeStyles(json::required(envelope, "styles", "no styles"));
            validate(styles);
            return styles;
        });
    }

    const auto legacy = data(legacyKey());
    // Neither key present means an empty set, not an error, so a first save can go ahead.
    if (!legacy)
        return {};
    Styles styles =
        decoding([&] { return decodeStyles(json::parse(*legacy, "unreadable style preferences")); });
    validate(styles);
    // The older value stays as it is, for an older copy of the program.
    if (migrate)
        defaults_.set(key(), encode(styles));
    // When the write forward reports failure the styles are still returned, and the next load
    // starts from the older value again.
    return styles;
}

StylePreferencesStore::Styles StylePreferencesStore::load() {
    std::lock_guard guard(storeLock());
    return loadLocked(true);
}

void StylePreferencesStore::save(const Styles& styles) {
    // A std::mutex cannot be locked twice by one thread, so the body must call loadLocked and not
    // load().
    std::lock_guard guard(storeLock());
    validate(styles);
    const QByteArray bytes = encode(styles);
    // Data written by a newer program, or damaged data, is never overwritten.
    loadLocked(false);
    if (!defaults_.set(key(), bytes))
        throw StylePreferencesError::notStored();
}

} // namespace zavo
