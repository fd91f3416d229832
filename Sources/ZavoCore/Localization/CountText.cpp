#include "Localization/CountText.h"

#include "Localization/Localizer.h"

namespace zavo {

QString countText(const Localizer* localizer, qint64 n, const QString& singularKey,
                  const QString& pluralKey) {
    // Only English tells one from many; the table words the plural key for the other languages.
    const bool english = !localizer || localizer->languageCode() == QLatin1String("en");
    const QString& key = n == 1 && english ? singularKey : pluralKey;
    return QString::number(n) + QLatin1Char(' ') + (localizer ? localizer->string(key) : key);
}

} // namespace zavo
