#include "Update/AppStoreDestination.h"

#include "Update/AppUpdateRelease.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace zavo {

std::optional<AppStoreDestination>
AppStoreDestination::make(const Json* urlValue, const std::optional<QString>& name, bool isDemo) {
    if (!urlValue || !urlValue->is_string())
        return std::nullopt;
    const QUrl url(QString::fromStdString(urlValue->get<std::string>()).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") ||
        url.host().toLower() != QLatin1String(AppUpdateRelease::storeWebHost))
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.port() != -1 || url.hasFragment() ||
        url.authority().contains(u'@'))
        return std::nullopt;
    // The store's page of one application: "/apps/" and the application's reverse-domain identifier
    // (three or more names of letters, digits, "_" and "-", none starting with a digit), after an
    // optional two-letter language folder.
    static const QRegularExpression path(QStringLiteral(
        "^/(?:[A-Za-z]{2}/)?apps/[A-Za-z_][A-Za-z0-9_-]*(?:\\.[A-Za-z_][A-Za-z0-9_-]*){2,}/?$"));
    if (!path.match(url.path(QUrl::FullyEncoded)).hasMatch())
        return std::nullopt;
    AppStoreDestination destination;
    destination.url = url;
    destination.isDemo = isDemo;
    if (name) {
        const QString trimmed = name->trimmed();
        if (!trimmed.isEmpty()) {
            // Cut between user-perceived characters, never inside one.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, trimmed);
            qsizetype end = trimmed.size();
            for (int count = 0; count < maximumNameCharacters; ++count) {
                if (characters.toNextBoundary() == -1)
                    break;
            }
            if (characters.position() >= 0)
                end = characters.position();
            destination.name = trimmed.left(end);
        }
    }
    return destination;
}

} // namespace zavo
