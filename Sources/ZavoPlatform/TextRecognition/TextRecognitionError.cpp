/*
 * Builds the errors that text recognition reports, each pairing a kind that callers can branch on
 * with an English sentence kept by the base class.
 */
#include "TextRecognition/TextRecognitionError.h"

namespace zavo::platform {

// The braces call the private constructor, so code outside the class has to come through these
// factories, which keeps kind and wording matched.
TextRecognitionError TextRecognitionError::engineUnavailable(const QString& detail) {
    return {Kind::engineUnavailable,
            QStringLiteral("The text recognition engine could not be loaded: %1").arg(detail)};
}

TextRecognitionError TextRecognitionError::languageDataMissing(const QString& language) {
    // The code goes in as given: "th-TH" yields "The text recognition data for th-TH is not
    // installed."
    return {Kind::languageDataMissing,
            QStringLiteral("The text recognition data for %1 is not installed.").arg(language)};
}

TextRecognitionError TextRecognitionError::unsupportedLanguage(const QString& language) {
    return {Kind::unsupportedLanguage, QStringLiteral("Text recognition does not support %1.").arg(language)};
}

TextRecognitionError TextRecognitionError::invalidImage() {
    return {Kind::invalidImage, QStringLiteral("The image has no pixels to recognise.")};
}

TextRecognitionError TextRecognitionError::imageTooLarge() {
    return {Kind::imageTooLarge,
            QStringLiteral("The image is too large for text recognition. Recognize a smaller region.")};
}

TextRecognitionError TextRecognitionError::failed(const QString& detail) {
    return {Kind::failed, QStringLiteral("Text recognition failed: %1").arg(detail)};
}

} // namespace zavo::platform
