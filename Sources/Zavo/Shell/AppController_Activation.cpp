#include "AppBundleLocation.h"
#include "Capture/CaptureFlow.h"
#include "Document/ImageDocument.h"
#include "Document/OpenDocument.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppController.h"
#include "Shell/AppInfo.h"
#include "Shell/SavedImageNotices.h"
#include "Workspace/CapturePause.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace zavo {

namespace {

constexpr const char* aboutInformative = "Native local build • macOS 14+\nBundle: zavo.orvik.app\nLocal "
                                         "processing. No account or upload.\nThis build "
                                         "has not been notarized by Apple.";
constexpr const char* quickStartInformative =
    "Choose Desktop, draw an arrow, switch to Operate, then capture. Open local images without screen "
    "recording "
    "permission. Save .zavo to keep objects editable; export PNG/JPEG to share.";

// The documents are resources of the bundle the program runs from, built or installed alike.
std::optional<QString> documentFolder() {
    const std::optional<QString> bundle = platform::runningBundle();
    if (!bundle)
        return std::nullopt;
    return *bundle + QStringLiteral("/Contents/Resources");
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
    const QString message = productName() + QStringLiteral(" · ") + productVersion();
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
    if (const std::optional<QString> folder = documentFolder()) {
        const QString path = quickStartPath(*folder, localizer_->languageCode());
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

QList<AppController::ReopenCandidate> AppController::reopenTable() const {
    QList<ReopenCandidate> table;
    const auto front = [](QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
    };
    if (QWidget* key = QApplication::activeWindow())
        table.append({key, [key, front] { front(key); }, true});
    if (ImageDocument* active = activeDocument(); active && active->window())
        table.append({active->window(), [active] {
                          active->show();
                      }});
    for (const auto& document : documentRegistry_->documents())
        if (QWidget* window = document->window())
            table.append({window, [document] {
                              document->show();
                          }});
    if (QWidget* empty = workspace_ ? workspace_->emptyImageWindow() : nullptr)
        table.append({empty, [empty, front] {
                          front(empty);
                      }});
    if (QWidget* workspace = home())
        table.append({workspace, [workspace, front] {
                          front(workspace);
                      }});
    if (QWidget* selection = captureFlow_ ? captureFlow_->selectionPanel() : nullptr)
        table.append({selection, [selection, front] {
                          front(selection);
                      }});
    return table;
}

bool AppController::applicationShouldHandleReopen() {
    for (const ReopenCandidate& candidate : reopenTable())
        if (candidate.window && candidate.window->isVisible()) {
            candidate.bringForward();
            return false;
        }
    if (savedImages_->resumeSavedImageTask())
        return false;
    if (RegionCaptureOverlay* overlay = captureFlow_ ? captureFlow_->selectionPanel() : nullptr) {
        captureFlow_->resume(*overlay);
        return false;
    }
    showHome();
    return true;
}

void AppController::applicationDidBecomeActive() {
    QTimer::singleShot(0, this, [self = QPointer<AppController>(this)] {
        if (self)
            self->checkLoginItemAuthorization(false);
    });
    const auto mayResume = [this] {
        if (isReviewingTermination() || (workspace_ && workspace_->isPresentingWorkspace()))
            return false;
        if (workspace_ && workspace_->capturePause().holdsBack())
            return false;
        for (const ReopenCandidate& candidate : reopenTable())
            if (!candidate.keyWindow && candidate.window && candidate.window->isVisible())
                return false;
        return true;
    };
    if (!mayResume())
        return;
    if (savedImages_->resumeSavedImageTask() || !mayResume())
        return;
    // Coming back to the program brings back a region task that was put aside for another program.
    if (RegionCaptureOverlay* overlay = captureFlow_ ? captureFlow_->selectionPanel() : nullptr;
        overlay && overlay->isPaused())
        captureFlow_->resume(*overlay);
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
