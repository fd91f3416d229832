#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Shell/AppController.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace zavo {

namespace {

constexpr const char* aboutInformative = "Native local build • macOS 14+\nBundle: zavo.orvik.app\nLocal "
                                         "processing. No account or upload.\nThis build "
                                         "has not been notarized by Apple.";
constexpr const char* quickStartInformative =
    "Choose Desktop, draw an arrow, switch to Operate, then capture. Open local images without screen "
    "recording "
    "permission. Save .zavo to keep objects editable; export PNG/JPEG to share.";

// Where the installed program keeps its documents: beside the binary in a build, under share/ once
// installed.
QStringList documentFolders() {
    const QString binary = QCoreApplication::applicationDirPath();
    return {binary + QStringLiteral("/docs"), binary + QStringLiteral("/../share/zavo/docs")};
}

} // namespace

QString AppController::quickStartPath(const QString& folder, const QString& language) {
    QString name = QStringLiteral("QUICKSTART.en");
    if (language == QLatin1String("zh-Hans"))
        name = QStringLiteral("QUICKSTART.zh-Hans");
    else if (language == QLatin1String("th"))
        name = QStringLiteral("QUICKSTART.th");
    return QDir(folder).filePath(name + QStringLiteral(".md"));
}

void AppController::about() {
    const QString version = QCoreApplication::applicationVersion();
    const QString message =
        QStringLiteral("Zavo · ") + (version.isEmpty() ? QStringLiteral("0.3.1") : version);
    const QString informative = localizer_->string(QString::fromUtf8(aboutInformative));
    if (services_.alert) {
        services_.alert(message, informative);
        return;
    }
    ProductNativeModalPresentation::withModal(nullptr, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Zavo"), message, QMessageBox::Ok);
        box.setInformativeText(informative);
        return box.exec();
    });
}

void AppController::quickStart() {
    for (const QString& folder : documentFolders()) {
        const QString path = quickStartPath(folder, localizer_->languageCode());
        if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return;
    }
    const QString message = localizer_->string(QStringLiteral("Quick start"));
    const QString informative = localizer_->string(QString::fromUtf8(quickStartInformative));
    if (services_.alert) {
        services_.alert(message, informative);
        return;
    }
    ProductNativeModalPresentation::withModal(nullptr, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Zavo"), message, QMessageBox::Ok);
        box.setInformativeText(informative);
        return box.exec();
    });
}

bool AppController::applicationShouldHandleReopen() {
    QWidget* key = QApplication::activeWindow();
    if (key && key->isVisible()) {
        key->raise();
        key->activateWindow();
        return false;
    }
    for (const auto& document : documents_) {
        QWidget* window = document->window();
        if (window && window->isVisible()) {
            document->show();
            return false;
        }
    }
    if (home() && home()->isVisible()) {
        home()->raise();
        home()->activateWindow();
        return false;
    }
    showHome();
    return true;
}

void AppController::windowWillClose(QWidget* window) {
    if (!window)
        return;
    // An open that began while the home window showed must not bring its result over what replaced it.
    if (window == home())
        workspace_->renewHomePresentationEpoch();
}

bool AppController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType())
        windowWillClose(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace zavo
