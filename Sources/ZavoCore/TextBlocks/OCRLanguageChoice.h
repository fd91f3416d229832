#pragma once

#include "TextBlocks/TextRecognitionRequest.h"

#include <QString>
#include <QStringList>

namespace zavo {

// The language setting of the text recognition window. The raw value is the pop-up item's tag and
// what the window stores; a raw value outside 0...3 counts as automatic.
enum class OCRLanguageChoice : int {
    automatic = 0,
    chineseEnglish = 1,
    english = 2,
    thaiEnglish = 3,
};

OCRLanguageChoice ocrLanguageChoice(int rawValue);

// The recogniser's language codes of a choice, in order; empty for automatic.
QStringList languages(OCRLanguageChoice choice);
// The English title of the choice's pop-up item, a localizer key.
QString title(OCRLanguageChoice choice);
// Automatic is always available; another choice when the recogniser supports its first language.
bool isAvailable(OCRLanguageChoice choice, const QStringList& supported);
// Sets up a run: automatic detection exactly for automatic, and the choice's supported languages in
// its order (left as they were when none of them is supported).
void configure(OCRLanguageChoice choice, TextRecognitionRequest& request, const QStringList& supported);
// The choice a window starts with for the interface language `languageCode`.
OCRLanguageChoice initialLanguageChoice(const QStringList& supported, const QString& languageCode);

} // namespace zavo
