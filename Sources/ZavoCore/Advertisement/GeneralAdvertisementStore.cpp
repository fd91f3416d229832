#include "Advertisement/GeneralAdvertisementStore.h"

#include "Foundation/CoreError.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/JsonReader.h"

namespace zavo {

GeneralAdvertisementConfiguration GeneralAdvertisementStore::load() const {
    const auto stored = defaults_.object(QString::fromLatin1(key));
    const std::optional<QByteArray> bytes = stored ? stored->data() : std::nullopt;
    if (!bytes || bytes->size() > maximumStoredBytes)
        return {};
    try {
        Json root;
        if (!json::readDocument(std::string_view(bytes->constData(), std::size_t(bytes->size())),
                                json::Grammar::member, root))
            return {};
        return GeneralAdvertisementConfiguration::fromJson(root).validated();
    } catch (const std::exception&) {
        // Damaged or hand-edited data only hides the notice; it stays stored until the next save or clear.
        return {};
    }
}

void GeneralAdvertisementStore::save(const GeneralAdvertisementConfiguration& configuration) const {
    configuration.validated();
    QByteArray bytes;
    try {
        bytes = json::dumpBytes(configuration.toJson());
    } catch (const nlohmann::json::exception& failure) {
        // Text that is no valid Unicode (a lone surrogate) cannot be written as UTF-8.
        throw JsonEncodingError(failure.what());
    }
    if (!defaults_.set(QString::fromLatin1(key), DefaultsValue(bytes)))
        throw GeneralAdvertisementStoreError();
}

} // namespace zavo
