/*
 * Translates the OCR language setting into language codes, a title and the settings of a
 * recognition request. isAvailable and configure both take their codes from languages, which puts
 * the main language first, and initialLanguageChoice uses isAvailable to fall back to automatic
 * detection.
 */
#include "TextBlocks/OCRLanguageChoice.h"

namespace zavo {

OCRLanguageChoice ocrLanguageChoice(int rawValue) {
    // A number outside 0 to 3, such as 7, becomes automatic instead of being cast to a value
    // without a case.
    if (rawValue < 0 || rawValue > 3)
        return OCRLanguageChoice::automatic;
    return static_cast<OCRLanguageChoice>(rawValue);
}

QStringList languages(OCRLanguageChoice choice) {
    switch (choice) {
    case OCRLanguageChoice::automatic:
        return {};
    case OCRLanguageChoice::chineseEnglish:
        return {QStringLiteral("zh-Hans"), QStringLiteral("en-US")};
    case OCRLanguageChoice::english:
        return {QStringLiteral("en-US")};
    case OCRLanguageChoice::thaiEnglish:
        return {QStringLiteral("th-TH"), QStringLiteral("en-US")};
    }
    return {};
}

QString title(OCRLanguageChoice choice) {
    switch (choice) {
    case OCRLanguageChoice::automatic:
        return QStringLiteral("Automatic language detection");
    case OCRLanguageChoice::chineseEnglish:
        return QStringLiteral("Chinese + English");
    case OCRLanguageChoice::english:
        return QStringLiteral("English");
    case OCRLanguageChoice::thaiEnglish:
        return QStringLiteral("Thai + English");
    }
    return {};
}

bool isAvailable(OCRLanguageChoice choice, const QStringList& supported) {
    const QStringList codes = languages(choice);
    // Only the first code decides: Chinese + English remains available without "en-US", but not
    // without "zh-Hans". Automatic has no codes and is available whatever is supported.
    return codes.isEmpty() || supported.contains(codes.first());
}

void configure(OCRLanguageChoice choice, TextRecognitionRequest& request, const QStringList& supported) {
    request.automaticallyDetectsLanguage = choice == OCRLanguageChoice::automatic;
    QStringList kept;
    for (const QString& code : languages(choice))
        if (supported.contains(code))
            kept.append(code);
    // With no supported code, or with automatic, the request keeps the languages it already had.
    if (!kept.isEmpty())
        request.recognitionLanguages = kept;
}

OCRLanguageChoice initialLanguageChoice(const QStringList& supported, const QString& languageCode) {
    OCRLanguageChoice choice = OCRLanguageChoice::automatic;
    // The prefix test accepts "zh" as well as longer forms such as "zh-Hans".
    if (languageCode.startsWith(QLatin1String("zh")))
        choice = OCRLanguageChoice::chineseEnglish;
    else if (languageCode == QLatin1String("th"))
        choice = OCRLanguageChoice::thaiEnglish;
    return isAvailable(choice, supported) ? choice : OCRLanguageChoice::automatic;
}

} // namespace zavo
