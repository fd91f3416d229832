#include "Settings/KeyBinding.h"

#include "Localization/Localizer.h"

#include <QHash>

namespace zavo {

namespace {

// Keys whose layout text is a control character or nothing at all.
const QHash<std::uint32_t, QString>& fixedNames() {
    static const QHash<std::uint32_t, QString> table{
        {36, QStringLiteral("↩")},    {48, QStringLiteral("⇥")},    {49, QStringLiteral("Space")},
        {51, QStringLiteral("⌫")},    {53, QStringLiteral("⎋")},    {76, QStringLiteral("⌤")},
        {117, QStringLiteral("⌦")},   {123, QStringLiteral("←")},   {124, QStringLiteral("→")},
        {125, QStringLiteral("↓")},   {126, QStringLiteral("↑")},   {115, QStringLiteral("↖")},
        {119, QStringLiteral("↘")},   {116, QStringLiteral("⇞")},   {121, QStringLiteral("⇟")},
        {122, QStringLiteral("F1")},  {120, QStringLiteral("F2")},  {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},  {96, QStringLiteral("F5")},   {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},   {100, QStringLiteral("F8")},  {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")}, {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")},
    };
    return table;
}

QString numbered(std::uint32_t keyCode) {
    return QStringLiteral("#") + QString::number(keyCode);
}

} // namespace

QString KeyBinding::keyName(std::uint32_t keyCode, const KeyTranslator& translate,
                            const Localizer* localizer) {
    if (keyCode > 127)
        return numbered(keyCode);
    const auto fixed = fixedNames().constFind(keyCode);
    if (fixed != fixedNames().constEnd()) {
        if (*fixed == QLatin1String("Space") && localizer)
            return localizer->string(*fixed);
        return *fixed;
    }
    const std::optional<QString> text = translate ? translate(keyCode) : std::nullopt;
    if (!text || text->isEmpty())
        return numbered(keyCode);
    return text->toUpper();
}

QString KeyBinding::display(const KeyTranslator& translate, const Localizer* localizer) const {
    QString text;
    if (modifiers & control)
        text += QStringLiteral("⌃");
    if (modifiers & option)
        text += QStringLiteral("⌥");
    if (modifiers & shift)
        text += QStringLiteral("⇧");
    if (modifiers & command)
        text += QStringLiteral("⌘");
    return text + keyName(keyCode, translate, localizer);
}

} // namespace zavo
