#pragma once

#include "Foundation/ZavoError.h"

#include <QString>

namespace zavo::platform {

// Why the recogniser could not read an image at all.
class TextRecognitionError : public ZavoError {
public:
    enum class Kind {
        engineUnavailable,
        languageDataMissing,
        unsupportedLanguage,
        invalidImage,
        imageTooLarge,
        failed
    };

    static TextRecognitionError engineUnavailable(const QString& detail);
    // `language` is the recogniser's language code ("th-TH").
    static TextRecognitionError languageDataMissing(const QString& language);
    static TextRecognitionError unsupportedLanguage(const QString& language);
    static TextRecognitionError invalidImage();
    static TextRecognitionError imageTooLarge();
    static TextRecognitionError failed(const QString& detail);

    Kind kind() const noexcept { return kind_; }

private:
    TextRecognitionError(Kind kind, const QString& message) : ZavoError(message.toStdString()), kind_(kind) {}
    Kind kind_;
};

} // namespace zavo::platform
