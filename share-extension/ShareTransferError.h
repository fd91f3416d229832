#pragma once

#include "Foundation/ZavoError.h"

namespace zavo::share {

// The share's own refusals; the message is the English text, the key of its translations.
class ShareTransferError : public ZavoError {
public:
    enum class Kind { noImages, tooLarge, applicationMissing };

    explicit ShareTransferError(Kind kind) : ZavoError(text(kind)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }
    static const char* text(Kind kind);

private:
    Kind kind_;
};

} // namespace zavo::share
