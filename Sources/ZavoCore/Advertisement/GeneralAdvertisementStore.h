#pragma once

#include "Advertisement/GeneralAdvertisementConfiguration.h"

namespace zavo {

class DefaultsStore;

// Keeps the user's notice as compact JSON bytes in the user defaults. It holds no copy: every load reads
// the defaults again. What cannot be read is shown as no notice and left stored as it is.
class GeneralAdvertisementStore {
public:
    static constexpr const char* key = "Zavo.generalAdvertisements.v1";
    // Stored bytes above this are not even decoded.
    static constexpr qsizetype maximumStoredBytes = 80'000;

    explicit GeneralAdvertisementStore(DefaultsStore& defaults) : defaults_(defaults) {}

    DefaultsStore& defaults() const { return defaults_; }
    // The stored notice, or the empty one when nothing valid is stored. Never fails, never writes.
    GeneralAdvertisementConfiguration load() const;
    // Validates, encodes and stores; throws GeneralAdvertisementError, JsonEncodingError, or
    // GeneralAdvertisementStoreError when the defaults refuse the write. Nothing is written on failure.
    void save(const GeneralAdvertisementConfiguration& configuration) const;

private:
    DefaultsStore& defaults_;
};

// The user defaults did not keep the notice (a full disk, a folder that cannot be written).
class GeneralAdvertisementStoreError : public ZavoError {
public:
    GeneralAdvertisementStoreError() : ZavoError("Advertisement settings could not be saved.") {}
};

} // namespace zavo
