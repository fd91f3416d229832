#pragma once

#include "Foundation/DefaultsValue.h"

#include <QString>
#include <optional>

namespace zavo {

// What the core needs of the user defaults, so that it stays free of the platform layer: the value under
// a key (stored, or else registered) and storing one. The platform's UserDefaults implements it.
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;
    virtual std::optional<DefaultsValue> object(const QString& key) const = 0;
    // False when the value could not be kept; it is then neither stored nor announced.
    virtual bool set(const QString& key, const DefaultsValue& value) = 0;
    // Drops the stored value, so the registered one (if any) shows again. False when the change could not
    // be kept; a store that cannot remove keys keeps everything and says so.
    virtual bool removeObject(const QString& /*key*/) { return false; }
};

} // namespace zavo
