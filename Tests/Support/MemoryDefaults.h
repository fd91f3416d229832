#pragma once

#include "Foundation/DefaultsStore.h"

#include <map>

namespace zavo::test {

// User defaults held in memory; `refusesWrites` makes every write fail, as a full disk would.
class MemoryDefaults : public DefaultsStore {
public:
    std::optional<DefaultsValue> object(const QString& key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<DefaultsValue>(found->second);
    }
    bool set(const QString& key, const DefaultsValue& value) override {
        if (refusesWrites)
            return false;
        values.insert_or_assign(key, value);
        return true;
    }

    bool removeObject(const QString& key) override {
        if (refusesWrites)
            return false;
        values.erase(key);
        return true;
    }

    std::map<QString, DefaultsValue> values;
    bool refusesWrites = false;
};

} // namespace zavo::test
