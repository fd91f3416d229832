#pragma once

#include "Foundation/ZavoError.h"

#include <string>

namespace zavo {

// Every way a capture request can fail. The message is the English text; `aliasKey` is the short key
// through which the localizer finds it (the last kind has none and is translated from its text).
class CaptureError : public ZavoError {
public:
    enum class Kind { permission, busy, targetChanged, timeout, invalidImage, unsupportedVisibleWindow };

    explicit CaptureError(Kind kind);

    static CaptureError permission() { return CaptureError(Kind::permission); }
    static CaptureError busy() { return CaptureError(Kind::busy); }
    static CaptureError targetChanged() { return CaptureError(Kind::targetChanged); }
    static CaptureError timeout() { return CaptureError(Kind::timeout); }
    static CaptureError invalidImage() { return CaptureError(Kind::invalidImage); }
    static CaptureError unsupportedVisibleWindow() { return CaptureError(Kind::unsupportedVisibleWindow); }

    Kind kind() const noexcept { return kind_; }
    // Empty for unsupportedVisibleWindow.
    std::string aliasKey() const;
    static std::string englishDescription(Kind kind);

    bool operator==(const CaptureError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace zavo
