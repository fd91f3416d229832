#include "Localization/Localizer.h"
#include "Shell/AppController.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(openingLog, "zavo.opening")

namespace zavo {

void AppController::openFiles(const QStringList& paths) {
    if (!launched_) {
        pendingLaunchURLs_ += paths;
        return;
    }
    loadURLs(paths, false, false);
}

void AppController::loadURLs(const QStringList& paths, bool recovered, bool allowInitialHomeActivation) {
    Q_UNUSED(recovered);
    Q_UNUSED(allowInitialHomeActivation);
    if (paths.isEmpty())
        return;
    openingID_ = QUuid::createUuid();
    QStringList unreadable;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            qCWarning(openingLog) << "cannot open" << path;
            unreadable.append(info.fileName().isEmpty() ? path : info.fileName());
            continue;
        }
        // Image documents arrive with their own issue; until then the workspace lists what was opened.
        qCInfo(openingLog).noquote() << "opening" << info.absoluteFilePath();
        openedFiles_.append(info.absoluteFilePath());
    }
    // All files that could not be read are named in one toast; the others opened regardless.
    if (!unreadable.isEmpty())
        toast(localizer_->string(QStringLiteral("These files could not be opened:")) + QLatin1Char(' ') +
              unreadable.join(QStringLiteral(", ")));
}

} // namespace zavo
