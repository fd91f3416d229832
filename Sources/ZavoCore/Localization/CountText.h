#pragma once

#include <QString>

namespace zavo {

class Localizer;

// "1 object", "2 objects": the number and the English word for that many, through the localizer when
// there is one. Chinese and Thai have one form, the translation of the plural key.
QString countText(const Localizer* localizer, qint64 n, const QString& singularKey, const QString& pluralKey);

} // namespace zavo
