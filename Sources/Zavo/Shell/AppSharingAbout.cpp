#include "Shell/AppSharingAbout.h"

#include "Shell/AppHost.h"
#include "Shell/AppMenus.h"
#include "Update/RunningBundle.h"
#include "Update/SharingAboutView.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace zavo {

namespace {

// Keeps the page across workspace switches: the shell deletes the content it replaces, and this holder
// hands the page back before it goes.
class SharingAboutHolder : public QWidget {
public:
    explicit SharingAboutHolder(SharingAboutView* page) : page_(page) {
        setObjectName(QStringLiteral("sharing-about-holder"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        page->show();
        setFocusProxy(page);
    }
    ~SharingAboutHolder() override {
        if (page_ && page_->parentWidget() == this) {
            page_->hide();
            page_->setParent(nullptr);
        }
    }

private:
    QPointer<SharingAboutView> page_;
};

class SharingAboutSession : public QObject {
public:
    explicit SharingAboutSession(QObject* owner) : QObject(owner) {
        setObjectName(QStringLiteral("sharing-about-session"));
    }
    ~SharingAboutSession() override = default;
    std::unique_ptr<SharingAboutView> page;
};

} // namespace

void showSharingAbout(QObject& app, AppHost& host, WorkspaceController& workspace, AppMenus& menus,
                      std::function<void()> checkUpdates) {
    if (!workspace.canSwitchWorkspace())
        return;
    // Found by name and checked by type: the session has no meta-object of its own for findChild to match.
    auto* session = dynamic_cast<SharingAboutSession*>(
        app.findChild<QObject*>(QStringLiteral("sharing-about-session"), Qt::FindDirectChildrenOnly));
    std::unique_ptr<SharingAboutView> made;
    SharingAboutView* page = session ? session->page.get() : nullptr;
    if (!page) {
        SharingAboutView::Services services;
        services.openURL = [](const QUrl& url) {
            return QDesktopServices::openUrl(url);
        };
        services.copyText = [](const QString& text) {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        };
        services.checkUpdates = std::move(checkUpdates);
        made.reset(SharingAboutView::forBundle(RunningBundle::current().root(), std::move(services)));
        page = made.get();
    }
    if (!workspace.presentWorkspace(ProductNavigationSection::sharingAbout, new SharingAboutHolder(page))) {
        // Refused: the holder is gone, having handed the page back; a new one goes with `made`.
        return;
    }
    if (made) {
        if (!session)
            session = new SharingAboutSession(&app);
        session->page = std::move(made);
    }
    menus.registerTaskWindow(host.home());
}

} // namespace zavo
