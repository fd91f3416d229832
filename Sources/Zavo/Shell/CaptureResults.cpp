// The floating result panel of a finished capture: shown, replaced and dismissed.
#include "Shell/CaptureResults.h"

#include "Capture/CaptureResultLayout.h"
#include "Capture/CaptureResultPanel.h"
#include "Desktop/WindowLevel.h"
#include "Shell/DraftsAndHistory.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace zavo {

CaptureResults::CaptureResults(Peer<DraftsAndHistory> drafts, CaptureResultHost& host)
    : QObject(nullptr), drafts_(drafts), host_(host) {}

// The panel's view works through the application object: it cannot outlive it.
CaptureResults::~CaptureResults() {
    delete resultPanel_.data();
}

void CaptureResults::presentResult(const CaptureResult& result) {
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
    QPointer<CaptureResultPanel> weakPanel(panel);
    connect(panel, &CaptureResultPanel::closeRequested, this, [this, weakPanel] {
        if (weakPanel)
            dismissResult(weakPanel);
    });
    auto* view = new CaptureResultEditingView(host_, *panel, result);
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

CaptureResultEditingView* CaptureResults::resultView() const {
    const auto* panel = qobject_cast<const CaptureResultPanel*>(resultPanel_.data());
    return panel ? panel->content() : nullptr;
}

void CaptureResults::dismissResult(QWidget* panel) {
    if (panel) {
        // The workspace window stays as the capture left it: taken away with the result, it could not be
        // reached again on a desktop without a tray.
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
        if (!resultPanel_) {
            emit resultDismissed();
            return;
        }
    }
    if (panel == resultPanel_) {
        resultPanel_ = nullptr;
        captureResult_.reset();
    }
    if (panel)
        emit resultDismissed();
}

} // namespace zavo
