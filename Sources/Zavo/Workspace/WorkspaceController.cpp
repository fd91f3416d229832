/*
 * Switches the pages of the workspace window and decides how that window appears on screen. A page
 * request must pass canSwitchWorkspace; then ensureHome makes the window if needed, and
 * installPage swaps the page, settles the window level and brings the window forward or leaves it
 * behind others. Bringing forward goes through the capture pause with a check on section, page and
 * epoch, so a request overtaken by a newer page can be recognised. Documents, desktop sessions and
 * captures are reached through the callbacks in actions_.
 */
#include "Workspace/WorkspaceController.h"

#include "Application/NotificationCenter.h"
#include "Desktop/PutAwayWindow.h"
#include "Desktop/TaskbarListing.h"
#include "Desktop/WindowLevel.h"
#include "Document/HideOnDeactivate.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "Kit/ProductPage.h"
#include "Workspace/CapturePause.h"
#include "Workspace/HomeView.h"
#include "Workspace/InterfaceAppearance.h"
#include "Workspace/StatusItem.h"
#include "Workspace/WorkspaceImportView.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zavo {

namespace {

QWidget* topModal() {
    return QApplication::activeModalWidget();
}

} // namespace

WorkspaceController::WorkspaceController(DefaultsStore& defaults, WorkspaceActions actions, bool showsWindows,
                                         QObject* parent)
    : QObject(parent), defaults_(defaults), actions_(std::move(actions)), showsWindows_(showsWindows) {
    // The order matters: the pause is built from the visibility object, and the status item
    // receives this controller once both exist.
    visibility_ = std::make_unique<QtProgramVisibility>();
    capturePause_ = std::make_unique<CapturePause>(*visibility_);
    statusItem_ = std::make_unique<StatusItem>(*this);
}

WorkspaceController::~WorkspaceController() {
    // Both windows are created without a parent, so no parent would delete them. Doing it in the
    // destructor body means their pages go while the pause, the status item and the actions still
    // exist. If a window is already gone, its QPointer gives null and the delete does nothing.
    delete home_.data();
    delete emptyImageWindow_.data();
}

// Stops at the first refusal: a running modal, the key document, unfinished composition, then the
// settings page if it is the installed section. Callers ask before they touch the window, so a
// refusal leaves the current page in place.
bool WorkspaceController::canSwitchWorkspace() {
    if (ProductNativeModalPresentation::depth() > 0 || topModal() ||
        WorkspaceActions::ask(actions_.isModalUp))
        return false;
    if (!WorkspaceActions::ask(actions_.keyDocumentAllowsSwitch, true))
        return false;
    if (home_ && home_->hasMarkedText()) {
        if (actions_.toast)
            actions_.toast(QStringLiteral("Finish composing text first"));
        return false;
    }
    if (home_ && workspaceSection_ == ProductNavigationSection::settings &&
        !WorkspaceActions::ask(actions_.settingsAllowsLeave, true))
        return false;
    return true;
}

// Does nothing while the window exists. If the window was destroyed, home_ reads as null and a new
// one gets the taskbar setting and both callbacks again.
void WorkspaceController::ensureHome() {
    if (home_)
        return;
    home_ = new WorkspaceWindow;
    platform::TaskbarListing::set(home_, listedInTaskbar_);
    home_->shouldClose = [this] {
        return canSwitchWorkspace();
    };
    home_->quit = [this] {
        if (actions_.quit)
            actions_.quit();
        else
            QApplication::quit();
    };
}

QWidget* WorkspaceController::productMenuRow() {
    // The zavo:: qualifier is needed: inside the class the plain name finds this method.
    return zavo::productMenuRow(mainMenu);
}

ProductNavigationView* WorkspaceController::productNavigation(ProductNavigationSection selected) {
    QPointer<WorkspaceController> self(this);
    return zavo::productNavigation(selected, [self](ProductNavigationSection section) {
        if (self)
            self->showSection(section);
    });
}

QWidget* WorkspaceController::productWorkspacePage(ProductNavigationSection section, QWidget* content) {
    auto* page = new ProductPageView;
    page->setObjectName(QStringLiteral("product-workspace-%1").arg(ProductNavigationInfo::raw(section)));
    QWidget* menus = productMenuRow();
    QWidget* sidebar = productNavigation(section);
    QWidget* banner = actions_.makeAdvertisementBanner ? actions_.makeAdvertisementBanner() : nullptr;
    auto* shell = new ProductWorkspaceShellView(menus, sidebar, content, banner);
    auto* layout = new QVBoxLayout(page);
    // The home page's footer sits close to the window's bottom edge.
    const bool home = qobject_cast<HomeView*>(content) != nullptr;
    layout->setContentsMargins(16, 16, 16, home ? 8 : 16);
    layout->addWidget(shell);
    return page;
}

// Callers must run ensureHome first, because home_ is used unchecked. The epoch and section change
// before bringForward copies them, so the check of an earlier presentation fails from here on. The
// level is settled before the window is shown, and pagePresented comes last, with the page in
// place.
void WorkspaceController::installPage(ProductNavigationSection section, QWidget* content, QWidget* focus,
                                      Arrival arrival) {
    WorkspaceActions::run(actions_.dismissAdvertisementPopup);
    homePresentationEpoch_ = QUuid::createUuid();
    workspaceSection_ = section;
    home_->setWindowTitle(QStringLiteral("Zavo"));
    home_->setWindowModified(false);
    content->setSizePolicy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    // The start page passes false, so a visible long screenshot alone does not raise the window
    // for it.
    applyWindowLevel(section != ProductNavigationSection::start);
    home_->setPage(productWorkspacePage(section, content));
    // Focus is set after setPage, because the widget belongs to the window only once its page is
    // installed.
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    if (arrival == Arrival::behind)
        leaveBehind(home_);
    else
        bringForward(home_);
    if (actions_.advertisementWorkspacePresented)
        actions_.advertisementWorkspacePresented(home_, section);
    emit pagePresented(section);
}

// Gives the capture pause a check that the request is still current, a way to ask again, and the
// showing itself. Page, section and epoch are copied now and compared later: if the hub is
// installed after the start page was requested, the epochs differ and the check returns false. It
// also compares the target with home_, so it can hold only for the workspace window.
void WorkspaceController::bringForward(QWidget* window) {
    if (!showsWindows_ || !window)
        return;
    QPointer<WorkspaceController> self(this);
    QPointer<QWidget> target(window);
    QPointer<QWidget> page = home_ && window == home_.data() ? home_->page() : nullptr;
    const ProductNavigationSection section = workspaceSection_;
    const QUuid epoch = homePresentationEpoch_;
    CapturePause::Presentation presentation{
        CapturePause::PresentationKind::workspace,
        [self, target, page, section, epoch] {
            return self && target && self->home_ == target && self->home_->page() == page &&
                   self->workspaceSection_ == section && self->homePresentationEpoch_ == epoch;
        },
        [self, target] {
            if (!self || !target)
                return;
            // The repeated call takes fresh copies of page, section and epoch. The flag then
            // returns to its earlier value, which may already have been true.
            const bool presenting = std::exchange(self->isPresentingWorkspace_, true);
            self->bringForward(target);
            self->isPresentingWorkspace_ = presenting;
        }};
    capturePause_->present(std::move(presentation), [target] {
        if (!target)
            return;
        // In front now, also of the windows it stood under before a task put it away.
        platform::PutAwayWindow::broughtForward(target);
        // A minimized window shown and raised stays an entry of the taskbar: it is restored first.
        if (target->isMinimized())
            target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
        target->show();
        target->raise();
        target->activateWindow();
    });
}

// Restores and shows the window without activating it here, and without going through the capture
// pause as bringForward does.
void WorkspaceController::leaveBehind(QWidget* window) {
    if (!showsWindows_ || !window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    platform::showBehindOthers(window);
}

// Takes ownership of content either way: it is deleted on refusal and placed in the new page
// otherwise, so the caller must not use it after false. Success leaves the presenting flag false,
// so a caller that needs the old value must save it.
bool WorkspaceController::presentWorkspace(ProductNavigationSection section, QWidget* content) {
    if (!canSwitchWorkspace()) {
        delete content;
        return false;
    }
    isPresentingWorkspace_ = true;
    ensureHome();
    installPage(section, content, content);
    isPresentingWorkspace_ = false;
    return true;
}

void WorkspaceController::showHome() {
    if (!canSwitchWorkspace())
        return;
    isPresentingWorkspace_ = true;
    ensureHome();
    auto* view = new HomeView(this, HomeSection::start);
    installPage(ProductNavigationSection::start, view, view);
    isPresentingWorkspace_ = false;
}

void WorkspaceController::showCaptureHub() {
    if (!canSwitchWorkspace())
        return;
    isPresentingWorkspace_ = true;
    ensureHome();
    auto* view = new HomeView(this, HomeSection::screenshots);
    installPage(ProductNavigationSection::screenshots, view, view);
    isPresentingWorkspace_ = false;
}

// If showActiveDocument answers true, that is the whole result and no import page is built.
// Otherwise desktopSuspend must agree first. The old presenting flag is put back at the end
// because presentWorkspace clears it.
void WorkspaceController::showImageWorkspace() {
    if (!canSwitchWorkspace())
        return;
    if (WorkspaceActions::ask(actions_.showActiveDocument))
        return;
    const bool presenting = std::exchange(isPresentingWorkspace_, true);
    if (WorkspaceActions::ask(actions_.desktopSuspend, true))
        presentWorkspace(ProductNavigationSection::image, new WorkspaceImportView(this));
    isPresentingWorkspace_ = presenting;
}

void WorkspaceController::showEmptyImageWorkspace(bool standalone) {
    const bool presenting = std::exchange(isPresentingWorkspace_, true);
    // The guard restores the flag on each return path, including the one where presentWorkspace
    // has just cleared it.
    const auto restore = qScopeGuard([&] { isPresentingWorkspace_ = presenting; });
    if (!canSwitchWorkspace() || !WorkspaceActions::ask(actions_.desktopSuspend, true))
        return;
    if (!standalone) {
        presentWorkspace(ProductNavigationSection::image, new WorkspaceImportView(this));
        return;
    }
    const bool created = !emptyImageWindow_;
    if (created) {
        auto* window = new ProductPageView;
        window->setObjectName(QStringLiteral("image-import-window"));
        window->setWindowTitle(KitServices::current().tr(QStringLiteral("Image editor")));
        window->setMinimumSize(560, 410);
        window->resize(880, 640);
        emptyImageWindow_ = window;
    }
    // A reused window is emptied before it is filled again. The layout goes first, because Qt does
    // not install a second layout on a widget that still has one. Deleting a layout leaves its
    // widgets alive, so the loop removes them.
    delete emptyImageWindow_->layout();
    for (QWidget* child : emptyImageWindow_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    auto* column = new QVBoxLayout(emptyImageWindow_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    QPointer<WorkspaceController> self(this);
    QPointer<QWidget> window = emptyImageWindow_;
    // The rule is asked again at click time, since a modal or composition may have begun
    // meanwhile. The window is hidden, not deleted, so the next standalone request reuses it.
    ActionButton* back = commandTextButton(QStringLiteral("Return to Home"),
                                           QStringLiteral("arrow.uturn.backward"), [self, window] {
                                               if (!self || !self->canSwitchWorkspace())
                                                   return;
                                               if (window)
                                                   window->hide();
                                               self->showHome();
                                           });
    back->setObjectName(QStringLiteral("image-return-home"));
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(back);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(new WorkspaceImportView(this), 1);
    if (showsWindows_) {
        emptyImageWindow_->show();
        emptyImageWindow_->raise();
        emptyImageWindow_->activateWindow();
    }
}

// Start, screenshots and image lead to methods that ask canSwitchWorkspace themselves, while the
// desktop branch has to ask here. Clipboard, settings and about go straight to their handlers.
void WorkspaceController::showSection(ProductNavigationSection section) {
    switch (section) {
    case ProductNavigationSection::start:
        showHome();
        return;
    case ProductNavigationSection::screenshots:
        showCaptureHub();
        return;
    case ProductNavigationSection::recording:
        return;
    case ProductNavigationSection::clipboard:
        WorkspaceActions::run(actions_.showClipboardHistory);
        return;
    case ProductNavigationSection::image:
        showImageWorkspace();
        return;
    case ProductNavigationSection::desktop:
        if (canSwitchWorkspace() && WorkspaceActions::ask(actions_.desktopSuspend, true))
            WorkspaceActions::run(actions_.showDesktop);
        return;
    case ProductNavigationSection::settings:
        WorkspaceActions::run(actions_.showSettings);
        return;
    case ProductNavigationSection::sharingAbout:
        WorkspaceActions::run(actions_.showSharingAbout);
        return;
    }
}

void WorkspaceController::presentWorkspaceAfterCapturePauseHide() {
    if (home_)
        bringForward(home_);
}

bool WorkspaceController::hasCurrentCapture() const {
    return WorkspaceActions::ask(actions_.captureInProgress);
}

// Tries the ways back in a fixed order and stops at the first that answers true. The workspace
// window is hidden only after the first two have declined, so this method leaves it alone when
// either of them takes over.
void WorkspaceController::showCurrentCapture() {
    if (!hasCurrentCapture() || !canSwitchWorkspace())
        return;
    if (WorkspaceActions::ask(actions_.resumeCapturePanel))
        return;
    if (WorkspaceActions::ask(actions_.resumeSavedImageTask))
        return;
    if (home_ && showsWindows_)
        home_->hide();
    if (WorkspaceActions::ask(actions_.showLongScreenshot))
        return;
    // Still counting down: the capture's progress is all there is to show.
    if (WorkspaceActions::ask(actions_.captureRunning))
        WorkspaceActions::run(actions_.showOperations);
}

bool WorkspaceController::leaveWayBackToCapture() {
    if (statusItem_->shownInTray() || !hasCurrentCapture() || !canSwitchWorkspace())
        return false;
    const bool presenting = std::exchange(isPresentingWorkspace_, true);
    ensureHome();
    auto* view = new HomeView(this, HomeSection::screenshots);
    // The way back is the page's "Continue current screenshot": it has the window's focus, and the page
    // is scrolled to it once laid out, for the user who comes back to the window.
    auto* resume = view->findChild<ActionButton*>(QStringLiteral("capture-hub-continue"));
    installPage(ProductNavigationSection::screenshots, view, resume ? static_cast<QWidget*>(resume) : view,
                Arrival::behind);
    isPresentingWorkspace_ = presenting;
    // The zero timer waits for the event loop, as the button has no final position before layout.
    // With the button as context, the call is dropped if the button is destroyed first.
    if (resume)
        QTimer::singleShot(0, resume,
                           [page = QPointer<HomeView>(view), button = QPointer<ActionButton>(resume)] {
                               if (page && button && page->bodyScroll())
                                   page->bodyScroll()->ensureWidgetVisible(button);
                           });
    return true;
}

bool WorkspaceController::programHidden() const {
    return visibility_->isHidden();
}

void WorkspaceController::captureIDChanged(const std::optional<QUuid>& previous,
                                           const std::optional<QUuid>& current) {
    // Going from no identifier to A, or from A to B, runs the action; going from A to none, or
    // from A to A, does not. The pause is told in each case.
    if (current && current != previous)
        WorkspaceActions::run(actions_.suppressStartupAdvertisement);
    capturePause_->captureIDChanged(previous, current);
}

// Above the capture panels, and above a running desktop session's overlays, so that the page the user
// asked for is seen and the keys typed into it land where they are seen. Floating above everything, it
// must not cover the program the user turns to next; a desktop session that is hidden covers nothing.
void WorkspaceController::applyWindowLevel(bool includeLongScreenshot) {
    // A desktop session counts only if it is both running and visible. With no capture panel, no
    // long screenshot and a running but hidden session, above is false and the window takes the
    // normal level.
    const bool capture = WorkspaceActions::ask(actions_.capturePanelVisible) ||
                         (includeLongScreenshot && WorkspaceActions::ask(actions_.longScreenshotVisible));
    const bool above = capture || (WorkspaceActions::ask(actions_.desktopSessionRunning) &&
                                   WorkspaceActions::ask(actions_.desktopSessionVisible));
    workspaceLevel_ = above ? platform::WindowLevel::aboveCapturePanel : platform::WindowLevel::normal;
    if (!home_)
        return;
    const QList<QWidget*> covering =
        above && actions_.coveringWindows ? actions_.coveringWindows() : QList<QWidget*>();
    HideOnDeactivate::whileShown(home_, covering, above);
    HideOnDeactivate::set(home_, above);
    if (platform::WindowLevel::of(home_) != workspaceLevel_)
        platform::WindowLevel::set(home_, workspaceLevel_);
}

void WorkspaceController::applyProductPreferences(StatusItemTiming timing) {
    // Gives no value both for a missing key and for one without a boolean, so unset can be told
    // from false.
    auto flag = [this](const char* key) {
        const auto value = defaults_.object(QString::fromLatin1(key));
        return value ? value->boolean() : std::nullopt;
    };
    listedInTaskbar_ = flag("showDockIcon").value_or(true);
    // The workspace window is the program's taskbar entry; the other windows belong to their tasks.
    if (home_)
        platform::TaskbarListing::set(home_, listedInTaskbar_);
    // Only an explicit false is overwritten, and before the status item is set up. With both keys
    // false, showStatusBarIcon is stored as true; if it is unset, nothing is written.
    if (!listedInTaskbar_ && flag("showStatusBarIcon") == std::optional<bool>(false))
        defaults_.set(QStringLiteral("showStatusBarIcon"), DefaultsValue(true));
    // The status item is the delayed call's context, so its raw pointer is not used after the item
    // is destroyed.
    if (timing == StatusItemTiming::now)
        statusItem_->setupStatus();
    else
        QTimer::singleShot(0, statusItem_.get(), [item = statusItem_.get()] { item->setupStatus(); });
    interfaceAppearance::apply(interfaceAppearance::stored(defaults_));
    for (QWidget* window : QApplication::topLevelWidgets())
        window->update();
    if (NotificationCenter* center = KitServices::current().center) {
        center->post(QString::fromLatin1(KitKeys::annotationToolbarPreferencesDidChange));
        center->post(QString::fromLatin1(KitKeys::textEditingToolbarDidChange));
    }
}

void WorkspaceController::refreshToolbarPreferences() {
    if (NotificationCenter* center = KitServices::current().center)
        center->post(QString::fromLatin1(KitKeys::annotationToolbarPreferencesDidChange));
}

} // namespace zavo

namespace zavo {

// Null until ensureHome has run, and again once the window is destroyed; homeWindow makes one
// instead.
WorkspaceWindow* WorkspaceController::home() const {
    return home_.data();
}

WorkspaceWindow* WorkspaceController::homeWindow() {
    ensureHome();
    return home_.data();
}

} // namespace zavo
