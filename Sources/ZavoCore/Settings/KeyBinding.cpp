#include "Settings/KeyBinding.h"

#include "Localization/Localizer.h"

#include <QHash>
#include <QStringList>

namespace zavo {

namespace {

// Keys whose layout text is a control character or nothing at all, named as the desktop's own shortcut
// texts name them.
const QHash<std::uint32_t, QString>& fixedNames() {
    static const QHash<std::uint32_t, QString> table{
        {36, QStringLiteral("Return")},    {48, QStringLiteral("Tab")},   {49, QStringLiteral("Space")},
        {51, QStringLiteral("Backspace")}, {53, QStringLiteral("Esc")},   {76, QStringLiteral("Enter")},
        {117, QStringLiteral("Del")},      {123, QStringLiteral("←")},    {124, QStringLiteral("→")},
        {125, QStringLiteral("↓")},        {126, QStringLiteral("↑")},    {115, QStringLiteral("Home")},
        {119, QStringLiteral("End")},      {116, QStringLiteral("PgUp")}, {121, QStringLiteral("PgDown")},
        {122, QStringLiteral("F1")},       {120, QStringLiteral("F2")},   {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},       {96, QStringLiteral("F5")},    {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},        {100, QStringLiteral("F8")},   {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")},      {103, QStringLiteral("F11")},  {111, QStringLiteral("F12")},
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

QString KeyBinding::modifierNames(std::uint32_t modifiers) {
    // A global shortcut's command bit is the Super key, so that it never takes an application's Ctrl
    // shortcut; the names and their order are those of the desktop's shortcut texts.
    QStringList names;
    if (modifiers & command)
        names.append(QStringLiteral("Super"));
    if (modifiers & control)
        names.append(QStringLiteral("Ctrl"));
    if (modifiers & option)
        names.append(QStringLiteral("Alt"));
    if (modifiers & shift)
        names.append(QStringLiteral("Shift"));
    return names.join(QLatin1Char('+'));
}

QString KeyBinding::display(const KeyTranslator& translate, const Localizer* localizer) const {
    const QString held = modifierNames(modifiers);
    const QString key = keyName(keyCode, translate, localizer);
    return held.isEmpty() ? key : held + QLatin1Char('+') + key;
}

} // namespace zavo
