// The floating result panel of a finished capture: shown, replaced and dismissed.
#include "Capture/CaptureResultLayout.h"
#include "Capture/CaptureResultPanel.h"
#include "Pinning/DesktopInsertionTarget.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/AppController.h"
#include "Shell/DesktopPins.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/TaskInspectors.h"
#include "WindowLevel.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace zavo {

void AppController::presentResult(const CaptureResult& result) {
    if (resultPanel_)
        dismissResult(resultPanel_);
    captureResult_ = std::make_shared<const CaptureResult>(result);

    QScreen* screen = QGuiApplication::primaryScreen();
    std::optional<Rect> visible;
    if (screen) {
        const QRect available = screen->availableGeometry();
        visible = Rect(available.x(), available.y(), available.width(), available.height());
    }
    const Size size = CaptureResultLayout::panelSize(visible);
    auto* panel = new CaptureResultPanel();
    panel->resize(static_cast<int>(size.width), static_cast<int>(size.height));
    QPointer<AppController> self(this);
    QPointer<CaptureResultPanel> weakPanel(panel);
    panel->onCloseRequested = [self, weakPanel] {
        if (self && weakPanel)
            self->dismissResult(weakPanel);
    };
    auto* view = new CaptureResultEditingView(*captureHost_, *panel, result);
    view->setGeometry(panel->rect());
    if (visible) {
        const Point origin = CaptureResultLayout::panelOrigin(*visible, size);
        panel->move(static_cast<int>(origin.x), static_cast<int>(origin.y));
    }
    resultPanel_ = panel;
    platform::WindowLevel::set(panel, platform::WindowLevel::popUpMenu);
    // Shown without taking the focus from the program the user works in.
    panel->show();
    panel->raise();
    view->fitZoom();
    drafts_->recordHistory(result.image);
}

CaptureResultEditingView* AppController::resultView() const {
    const auto* panel = qobject_cast<const CaptureResultPanel*>(resultPanel_.data());
    return panel ? panel->content() : nullptr;
}

void AppController::dismissResult(QWidget* panel) {
    if (panel) {
        if (panel == resultPanel_)
            if (WorkspaceWindow* window = home())
                window->hide();
        if (auto* resultPanel = qobject_cast<CaptureResultPanel*>(panel)) {
            if (CaptureResultEditingView* view = resultPanel->content()) {
                view->invalidateSession();
                view->hide();
                view->deleteLater();
            }
        }
        panel->hide();
        // Deleted on a later turn: a command of its own view may be what dismisses it.
        panel->deleteLater();
        if (!resultPanel_)
            return;
    }
    if (panel == resultPanel_) {
        resultPanel_ = nullptr;
        captureResult_.reset();
    }
}

QObject& AppCaptureHost::context() {
    return app_;
}
const Localizer& AppCaptureHost::localizer() {
    return app_.localizer();
}
UserDefaults& AppCaptureHost::defaults() {
    return app_.defaults();
}
NotificationCenter& AppCaptureHost::notifications() {
    return app_.notifications();
}
OperationRegistry& AppCaptureHost::operations() {
    return app_.operations();
}
ClipboardCopier& AppCaptureHost::clipboardCopier() {
    return app_.clipboardCopier();
}
OutputPreferences& AppCaptureHost::captureOutput() {
    return app_.captureOutput();
}
QWidget* AppCaptureHost::resultPanel() const {
    return app_.resultPanel();
}
void AppCaptureHost::showLayers(CanvasView& canvas) {
    app_.inspectors().showLayers(canvas);
}
TaskCommandHooks AppCaptureHost::taskCommandHooks() {
    return app_.taskCommandHooks();
}
void AppCaptureHost::dismissResult(QWidget* panel) {
    app_.dismissResult(panel);
}
bool AppCaptureHost::openCaptureDocument(const QImage& image, const Scene& scene,
                                         const std::optional<CanvasHistoryPersistence>& history, Tool tool) {
    return app_.openCaptureDocument(image, scene, history, tool) != nullptr;
}
std::optional<DesktopInsertionTarget> AppCaptureHost::captureDesktopInsertionTarget() {
    return app_.pins().captureDesktopInsertionTarget();
}
void AppCaptureHost::pinEncodedImage(QByteArray png, double width, double height,
                                     const DesktopInsertionTarget& target,
                                     std::shared_ptr<OperationCancellation> cancellation,
                                     std::optional<QUuid> regionCaptureID,
                                     std::function<void(bool, std::exception_ptr)> completion) {
    app_.pins().pinEncodedImage(std::move(png), width, height, target, std::move(cancellation),
                                regionCaptureID, std::move(completion));
}

} // namespace zavo
