#pragma once

#include <QStringList>

namespace zavo {

// What one recognition run asks of the recogniser: the languages to read, in order of preference, or
// every language it has when it should find out for itself.
struct TextRecognitionRequest {
    QStringList recognitionLanguages{QStringLiteral("en-US")};
    bool automaticallyDetectsLanguage = false;

    bool operator==(const TextRecognitionRequest&) const = default;
};

} // namespace zavo
