/*
 * Answers three help requests: a version message, a quick-start guide and a practice document. The
 * first two end in a shared message routine, which the guide needs only when no file could be
 * opened. Practice instead builds an image and a scene in memory and hands them to the document
 * registry, the same entry point that opened files go through.
 */
#include "Shell/HelpCommands.h"

#include "Application/AppBundleLocation.h"
#include "Document/DocumentRegistry.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Practice/PracticeCanvas.h"
#include "Shell/AppInfo.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppServices.h"
#include "Workspace/WorkspaceController.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>
#include <optional>

Q_LOGGING_CATEGORY(practiceLog, "zavo.practice")

namespace zavo {

namespace {

// The whole text, line break included, is the key given to the localizer, so rewording it changes
// what is looked up.
constexpr const char* aboutInformative =
    "Native local build • Linux (X11)\nBundle: zavo.orvik.app\nLocal processing. No account or upload.";
constexpr const char* quickStartInformative =
    "Choose Desktop, draw an arrow, switch to Operate, then capture. Screen capture needs no permission in "
    "an X11 session. Save .zavo to keep objects editable; export PNG/JPEG to share.";

// The documents are resources of the bundle the program runs from, built or installed alike.
QStringList documentFolders() {
    const std::optional<QString> bundle = platform::runningBundle();
    // With no bundle the list is empty, so quickStart() skips its loop and shows the built-in
    // text.
    if (!bundle)
        return {};
    return {*bundle + QStringLiteral("/Contents/Resources")};
}

} // namespace

HelpCommands::HelpCommands(DocumentRegistry& documents, const Localizer& localizer,
                           Peer<AppPresentation> presentation, Peer<WorkspaceController> workspace,
                           const AppServices& services)
    : documents_(documents), localizer_(localizer), presentation_(presentation), workspace_(workspace),
      services_(services) {}

// Matches the language code exactly, and any other code gets the English file: "th" gives
// QUICKSTART.th.md, while "de" or "zh-Hant" gives QUICKSTART.en.md. The path is only composed; the
// caller checks that the file exists.
QString HelpCommands::quickStartPath(const QString& folder, const QString& language) {
    QString name = QStringLiteral("QUICKSTART.en");
    if (language == QLatin1String("zh-Hans"))
        name = QStringLiteral("QUICKSTART.zh-Hans");
    else if (language == QLatin1String("th"))
        name = QStringLiteral("QUICKSTART.th");
    return QDir(folder).filePath(name + QStringLiteral(".md"));
}

// Shows both texts as given, so callers localize them first. An installed alert replaces the
// message box entirely.
void HelpCommands::inform(const QString& message, const QString& informative) {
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

void HelpCommands::about() {
    const QString message = productName() + QStringLiteral(" · ") + productVersion();
    // The toolkit's version is the one this process runs with, never translated.
    const QString informative = localizer_.string(QString::fromUtf8(aboutInformative)) +
                                QStringLiteral("\nQt ") + QString::fromLatin1(qVersion());
    inform(message, informative);
}

void HelpCommands::quickStart() {
    for (const QString& folder : documentFolders()) {
        const QString path = quickStartPath(folder, localizer_.languageCode());
        // A file that exists but that the desktop refuses to open counts as not found, and the
        // search goes on to the message below.
        if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return;
    }
    const QString message = localizer_.string(QStringLiteral("Quick start"));
    const QString informative = localizer_.string(QString::fromUtf8(quickStartInformative));
    inform(message, informative);
}

void HelpCommands::openPractice() {
    // Set before anything can fail, so practiceOpened() tells that practice was asked for, even if
    // the image could not be built.
    practiceOpened_ = true;
    qCInfo(practiceLog) << "practice canvas requested";
    LoadedDocument loaded;
    try {
        loaded.image = PracticeCanvas::baseImage();
    } catch (...) {
        presentation_->error(std::current_exception());
        return;
    }
    const auto translate = [this](const QString& key) {
        return localizer_.string(key);
    };
    loaded.scene = PracticeCanvas::scene(translate);
    loaded.name = translate(QStringLiteral("Practice"));
    // Built here and always brought forward: no background work, no staleness, no recent entry.
    DocumentRegistry::Opening how;
    how.listed = [this](OpenDocument&) {
        // Hidden from this callback and not earlier, so a failed image leaves the import window on
        // screen. The pointer is null when there is no such window.
        if (QWidget* importWindow = workspace_->emptyImageWindow())
            importWindow->hide();
    };
    documents_.open(std::move(loaded), how);
}

} // namespace zavo
