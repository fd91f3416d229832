#include "Kit/UnavailableCommand.h"

namespace zavo {

QString unavailableCommandMessage(const QString& translatedTitle) {
    QString title = translatedTitle.trimmed();
    // Translations end with the single-character ellipsis or, now and then, with three full stops.
    if (title.endsWith(QChar(0x2026)))
        title.chop(1);
    else if (title.endsWith(QLatin1String("...")))
        title.chop(3);
    return title.trimmed() + QStringLiteral(" is not available yet");
}

} // namespace zavo
