// Feeds arbitrary bytes to the style store as the value it keeps in the user defaults. The first byte
// picks the store (tool styles or presets), whether the value sits under the current or the older key,
// and whether it is stored as data or, wrongly, as text. What must hold for every input: any refusal is
// a StylePreferencesError and then a save is refused too, leaving the stored value as it was; styles that
// load save and load again to the same styles, and a migrated value loads the same from its new key.
#include "Editing/StylePreferencesStore.h"
#include "FuzzSupport.h"
#include "MemoryDefaults.h"

#include <cstdint>

using namespace zavo;

namespace {

void checkSavesBack(StylePreferencesStore::Kind kind, const StylePreferencesStore::Styles& styles) {
    test::MemoryDefaults fresh;
    StylePreferencesStore store(fresh, kind);
    store.save(styles);
    if (store.load() != styles)
        fuzz::harnessFailure("loaded styles did not save and load back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const auto kind =
        choice & 1 ? StylePreferencesStore::Kind::stylePresets : StylePreferencesStore::Kind::toolStyles;
    const bool legacy = choice & 2;
    const bool asText = choice & 4;

    test::MemoryDefaults defaults;
    StylePreferencesStore store(defaults, kind);
    const QString key = legacy ? store.legacyKey() : store.key();
    defaults.values.insert_or_assign(key,
                                     asText ? DefaultsValue(QString::fromUtf8(bytes)) : DefaultsValue(bytes));
    const auto before = defaults.values;

    StylePreferencesStore::Styles styles;
    try {
        styles = store.load();
    } catch (const StylePreferencesError& error) {
        fuzz::report("refused", error.what());
        try {
            store.save({});
        } catch (const StylePreferencesError&) {
            if (defaults.values != before)
                fuzz::harnessFailure("a refused value was changed");
            return 0;
        }
        fuzz::harnessFailure("a save overwrote a value that could not be read");
    }
    fuzz::report("loaded", "");
    if (legacy && (defaults.values.at(key) != before.at(key) || store.load() != styles))
        fuzz::harnessFailure("migrated styles did not load the same from the new key");
    checkSavesBack(kind, styles);
    return 0;
}
