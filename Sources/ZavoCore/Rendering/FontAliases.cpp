#include "Rendering/FontAliases.h"

#include <QFontDatabase>

namespace zavo::fonts {
namespace {

const QString sans = QStringLiteral("DejaVu Sans");
const QString mono = QStringLiteral("DejaVu Sans Mono");
const QString chinese = QStringLiteral("Noto Sans CJK SC");
const QString thai = QStringLiteral("Loma");

struct Alias {
    const char* name;
    const QString* family;
    bool bold;
    bool italic;
};

// Names as documents store them (family and face names) -> installed family and traits.
const Alias aliases[] = {
    {"PingFang SC", &chinese, false, false},
    {"PingFang TC", &chinese, false, false},
    {"Thonburi", &thai, false, false},
    {"Helvetica", &sans, false, false},
    {"Helvetica Neue", &sans, false, false},
    {"Helvetica-Bold", &sans, true, false},
    {"Helvetica-Oblique", &sans, false, true},
    {"Helvetica-BoldOblique", &sans, true, true},
    {"Arial", &sans, false, false},
    {"Menlo", &mono, false, false},
    {"Monaco", &mono, false, false},
    {"Courier", &mono, false, false},
    {"SF Mono", &mono, false, false},
};

QStringList withFallbacks(const QString& first) {
    QStringList families{first};
    for (const QString& f : fallbackFamilies())
        if (f != first)
            families << f;
    return families;
}

} // namespace

const QStringList& fallbackFamilies() {
    static const QStringList families{sans, chinese, thai};
    return families;
}

Face faceFor(const QString& storedName) {
    for (const Alias& alias : aliases)
        if (storedName.compare(QLatin1String(alias.name), Qt::CaseInsensitive) == 0)
            return {withFallbacks(*alias.family), alias.bold, alias.italic, false};
    if (!storedName.isEmpty() && QFontDatabase::hasFamily(storedName))
        return {withFallbacks(storedName), false, false, false};
    return {withFallbacks(sans), false, false, true};
}

} // namespace zavo::fonts
