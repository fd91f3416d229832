#pragma once

#include "Document/InkStyle.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/ZavoError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>

namespace zavo {

// Refusals of the style store. The interface shows its own text for them, so the message is only a
// description for logs.
class StylePreferencesError : public ZavoError {
public:
    enum class Kind { futureVersion, corruptData, budgetExceeded, invalidStyle, notStored };

    static StylePreferencesError futureVersion(std::int64_t version);
    static StylePreferencesError corruptData();
    static StylePreferencesError budgetExceeded();
    static StylePreferencesError invalidStyle();
    // The user defaults could not keep the new value; what was stored before stays.
    static StylePreferencesError notStored();

    Kind kind() const noexcept { return kind_; }
    // The stored version of futureVersion; 0 otherwise.
    std::int64_t version() const noexcept { return version_; }

private:
    StylePreferencesError(Kind kind, std::int64_t version, std::string description)
        : ZavoError(std::move(description)), kind_(kind), version_(version) {}
    Kind kind_;
    std::int64_t version_ = 0;
};

// One named collection of drawing styles kept in the user defaults as a small versioned JSON document.
// The older unversioned form is read once and rewritten; every style must pass the checks of a saved
// project; stored data that cannot be read is never overwritten. All stores share one lock, so a load and
// a save never interleave.
class StylePreferencesStore {
public:
    enum class Kind { toolStyles, stylePresets };
    using Styles = std::map<QString, InkStyle>;

    static constexpr std::int64_t version = 2;
    static constexpr qsizetype maximumBytes = 1'048'576;
    static constexpr std::size_t maximumEntries = 256;
    static constexpr qsizetype maximumNameBytes = 1'024;

    StylePreferencesStore(DefaultsStore& defaults, Kind kind) : defaults_(defaults), kind_(kind) {}

    // "toolStyles.v2" or "stylePresets.v2".
    QString key() const;
    // The unversioned key of earlier versions, read once for migration and never changed.
    QString legacyKey() const;

    // May write the migrated form under key().
    Styles load();
    // Replaces the stored collection, unless what is stored now cannot be read.
    void save(const Styles& styles);

private:
    Styles loadLocked(bool migrate);
    std::optional<QByteArray> data(const QString& key) const;
    static void validate(const Styles& styles);
    static QByteArray encode(const Styles& styles);

    DefaultsStore& defaults_;
    const Kind kind_;
};

} // namespace zavo
