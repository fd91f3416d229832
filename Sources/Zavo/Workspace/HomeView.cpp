/*
 * Draws two pages with one widget: the start page with its cards, quick actions and recent files,
 * and the screenshot page with its capture methods and options. rebuild() makes the scrolling body
 * anew from a snapshot of the stored settings, while refreshPermissions() changes only the status
 * buttons on what is already there. The timer, application activation and window focus lead to the
 * lighter refresh; a new language, another recent list or another privacy flag leads to a rebuild.
 * Commands reach the workspace through its action hooks, looked up when the user clicks. The
 * footer stays outside the body, so it survives rebuilds and can be lent to the workspace shell.
 */
#include "Workspace/HomeView.h"

#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Kit/WrappingRow.h"
#include "Localization/Localizer.h"
#include "Workspace/HomeCards.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace zavo {

namespace {

// The raw picture formats a drag may carry. acceptsDrag() and importDroppedContent() must know the
// same ones, or a drag would be welcomed and its drop then refused.
const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");

// The text is looked up at the moment of the call and the label keeps the result, so a language
// change shows only once the label is made again or its text is set again.
QString translated(const QString& key) {
    return KitServices::current().tr(key);
}

// Takes the untranslated key. The colour is a palette role, not a fixed colour, so the label
// follows its palette.
QLabel* note(const QString& key) {
    QLabel* label = homeLabel(translated(key), 13, QFont::Normal, true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

// Dates follow the interface language, not the system's.
QLocale interfaceLocale() {
    // Without a localizer the code is "en". Codes other than the two tested below also end in the
    // English locale, so a newly added language needs its own branch here and, if its dates
    // differ, in mediumDatePattern().
    const Localizer* localizer = KitServices::current().localizer;
    const QString code = localizer ? localizer->languageCode() : QStringLiteral("en");
    if (code == QLatin1String("zh-Hans"))
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    if (code == QLatin1String("th"))
        return QLocale(QLocale::Thai, QLocale::Thailand);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// A medium date: the month by name, no time.
QString mediumDatePattern(const QLocale& locale) {
    // Single M and d add no leading zero: 5 March 2024 becomes 2024年3月5日 in Chinese and Mar 5,
    // 2024 in English. The month's name comes from the same locale that chose the pattern.
    if (locale.language() == QLocale::Chinese)
        return QStringLiteral("yyyy年M月d日");
    if (locale.language() == QLocale::Thai)
        return QStringLiteral("d MMM yyyy");
    return QStringLiteral("MMM d, yyyy");
}

} // namespace

// ---- Footer

HomeFooterView::HomeFooterView() {
    // The labels start empty and get their texts from refreshLanguage() at the end, the same path
    // a rebuild takes, so the wording stands in one place.
    setObjectName(QStringLiteral("home-footer"));
    localNote_ = homeLabel(QString(), 11, QFont::Normal, true);
    localNote_->setObjectName(QStringLiteral("home-local-note"));
    polishNote_ = homeLabel(QString(), 11, QFont::Bold, true);
    polishNote_->setObjectName(QStringLiteral("home-region-polish-note"));
    independent_ = homeLabel(QString(), 11, QFont::Normal, false);
    independent_->setObjectName(QStringLiteral("home-independent-tools"));
    independent_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    for (QLabel* label : {localNote_, polishNote_, independent_})
        label->setForegroundRole(QPalette::PlaceholderText);
    // The right-hand label keeps its own size; the notes have the row's stretch and wrap in
    // whatever width is left.
    independent_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* notes = new QVBoxLayout;
    notes->setSpacing(3);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->addWidget(localNote_);
    notes->addWidget(polishNote_);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(24);
    row->addLayout(notes, 1);
    row->addWidget(independent_, 0, Qt::AlignBottom);
    // Works through layout(), so it has to come after the row has been installed on this widget.
    setSideInsets(16);
    refreshLanguage();
}

// Changes only the left and right margins; top 8 and bottom 4 stay. The page asks for 16 while it
// holds the footer itself and for 0 once a workspace shell holds it.
void HomeFooterView::setSideInsets(int inset) {
    inset_ = inset;
    layout()->setContentsMargins(inset, 8, inset, 4);
}

void HomeFooterView::refreshLanguage() {
    localNote_->setText(translated(QStringLiteral("Local tools. Your work stays on this computer.")));
    polishNote_->setText(translated(QStringLiteral(
        "A holiday project. With limited time, only “Region capture” has been carefully refined; other "
        "features will be improved later.")));
    independent_->setText(translated(QStringLiteral("Independent tools")));
}

// ---- Recent file

HomeRecentButton::HomeRecentButton(const QString& path, WorkspaceController* workspace)
    : workspace_(workspace), path_(path) {
    // The button shows the bare file name; the full path is in the tooltip, which tells two files
    // of the same name in different folders apart.
    const QString name = QFileInfo(path).fileName();
    setText(name);
    setAccessibleName(name);
    setToolTip(path);
    setFlat(true);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    const QImage icon = tintedSymbol(isProject() ? QStringLiteral("doc.richtext") : QStringLiteral("photo"),
                                     ProductColors::forAppearance(false).secondaryLabel, 16);
    setIcon(QPixmap::fromImage(icon));
    // A QIcon made from a pixmap no longer knows its symbol, so the name is kept as a property
    // beside it.
    setProperty("symbol", isProject() ? QStringLiteral("doc.richtext") : QStringLiteral("photo"));
    setStyleSheet(QStringLiteral("text-align: left; border: none;"));
    // With the Ignored policy a long file name does not ask for width: the row gives the button
    // what is left beside the date, and the page is not pushed wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, &HomeRecentButton::openFile);
}

bool HomeRecentButton::isProject() const {
    // Judges by the last extension alone, in either case, without opening the file: "plan.v2.ZAVO"
    // is a project, "plan.zavo.png" is a picture.
    return QFileInfo(path_).suffix().toLower() == QLatin1String("zavo");
}

// Hands over a list of one path, through the same hook that takes dropped files. With no hook set,
// the click does nothing.
void HomeRecentButton::openFile() {
    // Opening queues the file itself while launching has not finished.
    if (workspace_ && workspace_->actions().loadURLs)
        workspace_->actions().loadURLs({path_});
}

// ---- Home view

HomeView::HomeView(WorkspaceController* workspace, HomeSection section)
    : workspace_(workspace), section_(section), bodyScroll_(new VerticalPageScrollArea(this)),
      footerView_(new HomeFooterView), permissionTimer_(new QTimer(this)) {
    // Read once, before rebuild() sets the option controls from it. Later rebuilds do not read the
    // defaults again, so a delay or check box the user changed on this page outlasts a change of
    // language.
    if (workspace_)
        hubConfiguration_ = CaptureConfiguration::defaults(workspace_->defaults());
    setObjectName(QStringLiteral("home-view"));
    resize(1100, 650);
    setAcceptDrops(true);
    // The page needs keyboard focus of its own, by click or Tab, for keyPressEvent() to see the
    // paste shortcut.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The body has all the stretch; the footer keeps its height below and does not scroll with it.
    layout->addWidget(bodyScroll_, 1);
    layout->addWidget(footerView_);
    bodyScroll_->setObjectName(QStringLiteral("home-body"));
    bodyScroll_->setFrameShape(QFrame::NoFrame);
    // Nothing can be reached by scrolling sideways, so rows in the body have to wrap or shrink to
    // the page's width.
    bodyScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the body follow the viewport's width, on which the wrapping labels and the grids
    // depend.
    bodyScroll_->setWidgetResizable(true);
    // The viewport would otherwise fill itself and hide the background that paintEvent() draws on
    // the page.
    bodyScroll_->viewport()->setAutoFillBackground(false);

    // Permission changes are not announced on this system, so they are looked at every few seconds
    // while the page is on screen.
    permissionTimer_->setInterval(static_cast<int>(permissionInterval * 1000));
    // The timer is only set up here; attachedToWindow() starts it when the page is shown and
    // hideEvent() stops it.
    connect(permissionTimer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            refreshPermissions();
    });
    // Passing this page as the context ends the connection when the page is destroyed, which
    // matters because the application object outlives it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshPermissions();
    });
    // A window becoming key is often the user coming back from the system's settings.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // The signal also arrives with null when none of the application's windows has focus; that
        // is the user leaving, not coming back.
        if (window)
            refreshPermissions();
    });

    // A fresh body reaches its height only after layout, and the scroll bar's range grows with it,
    // so each change of range is another chance to restore the position.
    connect(bodyScroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &HomeView::applyPendingScroll);
    // The first build has no earlier position to return to and starts at the top.
    rebuild(std::nullopt);

    // Without a notification center the page still works but follows language and settings only
    // when something else rebuilds it. The tokens are kept so that the destructor can take the
    // observers off again.
    if (NotificationCenter* center = KitServices::current().center) {
        observers_.push_back(center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange),
                                                 nullptr, this,
                                                 [this](const Notification&) { languageChanged(); }));
        // This notification is handled without knowing which setting changed; preferencesChanged()
        // works out whether the body is affected.
        observers_.push_back(center->addObserver(QString::fromLatin1(KitKeys::defaultsDidChange), nullptr,
                                                 this,
                                                 [this](const Notification&) { preferencesChanged(); }));
        // Both events can alter only the status buttons, so they refresh those and leave the body
        // and its scroll position alone.
        for (const char* name : {"zavo.clipboardHistoryDidChange", "zavo.login-item-authorization-changed"})
            observers_.push_back(center->addObserver(QString::fromLatin1(name), nullptr, this,
                                                     [this](const Notification&) { refreshPermissions(); }));
    }
}

HomeView::~HomeView() {
    permissionTimer_->stop();
    // The callbacks hold this page's address, so they have to be removed before the page is gone.
    if (NotificationCenter* center = KitServices::current().center)
        for (const QUuid& token : observers_)
            center->removeObserver(token);
    // The footer may live in the workspace shell; it belongs to this page all the same.
    if (footerView_ && footerView_->parent() != this)
        delete footerView_.data();
}

// The place of a delay in hubDelays, which is also its place in the combo box. A delay that is not
// in the list gives 0, the first entry.
int HomeView::delayIndex(std::int64_t delay) {
    const auto* found = std::find(std::begin(hubDelays), std::end(hubDelays), delay);
    return found == std::end(hubDelays) ? 0 : static_cast<int>(found - std::begin(hubDelays));
}

// The reverse of delayIndex(). The index is clamped to the array: -1 gives the first delay, and in
// a list of four an index of 4 gives the last.
std::int64_t HomeView::delayAt(int index) {
    return hubDelays[std::clamp(index, 0, static_cast<int>(std::size(hubDelays)) - 1)];
}

// Used by rebuild() to record what is shown and by preferencesChanged() to compare, so both read
// the settings by the same rules. The outputs are cleared first: a missing workspace, key or array
// means an empty list and no privacy session. Entries that are not text are left out.
void HomeView::readSnapshots(QStringList& recent, bool& privacy) const {
    recent.clear();
    privacy = false;
    if (!workspace_)
        return;
    const DefaultsStore& store = workspace_->defaults();
    if (const auto value = store.object(QStringLiteral("recentFiles")))
        if (const auto* array = value->array())
            for (const DefaultsValue& entry : *array)
                if (const auto text = entry.string())
                    recent.append(*text);
    if (const auto value = store.object(preferenceKeys::privacySession))
        privacy = value->boolean().value_or(false);
}

// Replaces the whole body. Passing a position asks for the page to be scrolled back there once the
// new body is tall enough; nullopt leaves it unset. Without a workspace nothing is built.
void HomeView::rebuild(std::optional<QPoint> preservingScrollOrigin) {
    if (!workspace_)
        return;
    // Setting a new body deletes the old one with its cards, so what points into the old body is
    // forgotten before new sections are made.
    permissionCards_.clear();
    loginStatusHost_ = nullptr;
    loginStatusRow_ = nullptr;
    // Must be cleared along with the row. With the old key still in place, refreshPermissions()
    // would find the login status unchanged and never add its button to the new heading.
    loginStatusKey_.reset();
    // Set before the body is exchanged, because the exchange can already change the scroll range
    // and call applyPendingScroll().
    pendingScrollOrigin_ = preservingScrollOrigin;
    sizedCards_.clear();
    // Has to come before the sections: buildRecentFiles() reads these members, and
    // preferencesChanged() later compares against them.
    readSnapshots(recentSnapshot_, privacySnapshot_);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("home-body-view"));
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(22);
    column->setContentsMargins(0, 0, 0, 16);
    // The scroll area measures what it is given at once. A page not on screen yet gets its body while
    // empty, so the sections are measured once, when laid out at the window's width, not also here at a
    // width nobody sees; a page on screen gets it complete, so that no frame shows it half built.
    const bool onScreen = isVisible();
    if (!onScreen)
        bodyScroll_->setWidget(body);
    const QList<QWidget*> sections =
        section_ == HomeSection::start ? buildStartSections() : buildHubSections();
    for (QWidget* view : sections)
        column->addWidget(view);
    // Takes up spare height in a tall window, so the sections keep together at the top.
    column->addStretch(1);
    if (onScreen)
        bodyScroll_->setWidget(body);

    // The footer is not part of the body, so the rebuild did not renew its texts.
    if (footerView_)
        footerView_->refreshLanguage();
    // Repeats the present placement, in the shell or in the page, and so renews the side insets
    // too.
    setFooterHost(workspaceFooterHost_);
    updateCardHeights();
    refreshPermissions();
    // Tries at once in case the range is already large enough; otherwise the range signal tries
    // again.
    applyPendingScroll();
}

// The new body gets its height only when laid out; the old position is restored as soon as it fits.
void HomeView::applyPendingScroll() {
    if (!pendingScrollOrigin_)
        return;
    QScrollBar* bar = bodyScroll_->verticalScrollBar();
    // Setting a value beyond the range would cut it short. With 400 remembered and a maximum of 0
    // right after the exchange, the call waits; when layout raises the maximum to 900, the bar
    // goes to 400.
    if (bar->maximum() < pendingScrollOrigin_->y())
        return;
    bar->setValue(pendingScrollOrigin_->y());
    // Done once only, or a later change of range would pull the user back to the old position.
    pendingScrollOrigin_.reset();
}

HomeCardView* HomeView::card(const char* identifier, const char* title, const char* subtitle,
                             const char* symbol, bool featured, std::function<void()> action) {
    // Title and subtitle go to the card untranslated, unlike the text given to homeLabel(), which
    // has been through translated().
    auto* view = new HomeCardView(QString::fromUtf8(title), QString::fromUtf8(subtitle),
                                  QString::fromLatin1(symbol), featured, std::move(action));
    view->setObjectName(QString::fromLatin1(identifier));
    return view;
}

QList<QWidget*> HomeView::buildStartSections() {
    // The commands may be clicked after the workspace is gone; the guarded pointer then reads null
    // and the click does nothing.
    QPointer<WorkspaceController> ws = workspace_;
    // Takes the hook's place in WorkspaceActions, not its present value. The hook is read at the
    // click, so one that is set or exchanged after the page was built is still the one that runs.
    auto run = [ws](std::function<void()> WorkspaceActions::*member) {
        return [ws, member] {
            if (ws)
                WorkspaceActions::run(ws->actions().*member);
        };
    };

    // Heading
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("home-page-heading"));
    auto* headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(8);
    QLabel* eyebrow = homeLabel(translated(QStringLiteral("Your workspace")), 12, QFont::DemiBold, false);
    tintLabel(eyebrow, ProductPalette::colors(this).systemBlue);
    headingColumn->addWidget(eyebrow);
    headingColumn->addWidget(
        homeLabel(translated(QStringLiteral("Make the important things clear.")), 28, QFont::Bold, true));
    QLabel* lead = homeLabel(
        translated(QStringLiteral("Screenshots and clipboard start independently and work together.")), 14,
        QFont::Normal, true);
    lead->setForegroundRole(QPalette::PlaceholderText);
    headingColumn->addWidget(lead);
    auto* loginRow = new QHBoxLayout;
    loginRow->setSpacing(8);
    loginRow->setContentsMargins(0, 0, 0, 0);
    headingColumn->addLayout(loginRow);
    // The row stays empty until refreshPermissions() finds that launching at login needs approval.
    // Only this section sets the host; on the screenshot page it is null and no login status
    // appears.
    loginStatusHost_ = loginRow;

    // Cards
    HomeCardView* region =
        card("home-card-region", "Capture region", "Select, adjust and annotate in one place.", "viewfinder",
             true, [ws] {
                 // No display and no configuration are given from the start page; the screenshot
                 // page passes its own options as the third argument.
                 if (ws && ws->actions().capture)
                     ws->actions().capture(CaptureKind::region, std::nullopt, std::nullopt);
             });
    QPointer<HomeView> self(this);
    // Captures nothing itself: it leads to the screenshot page, where a window or a display is
    // chosen.
    HomeCardView* window = card("home-card-window", "Window / full screen",
                                "Choose a window or capture an entire display.", "macwindow", false, [self] {
                                    if (self && self->workspace_)
                                        self->workspace_->showCaptureHub();
                                });
    HomeCardView* clipboard =
        card("home-card-clipboard", "Clipboard", "Manage text and images independently of screenshots.",
             "doc.on.clipboard", false, run(&WorkspaceActions::showClipboardHistory));
    HomeCardView* image = card("home-card-image", "Image editor",
                               "Open, paste or drop an existing image or project.", "photo", false, [ws] {
                                   if (ws)
                                       ws->showImageWorkspace();
                               });
    // Both commands stay whole on a narrow card: the second goes below the first instead of scrolling.
    auto* imageCommands =
        new ProductAdaptiveRow({commandTextButton(QStringLiteral("Open…"), QStringLiteral("folder"),
                                                  run(&WorkspaceActions::openPanel)),
                                onePerDoubleClick(commandTextButton(QStringLiteral("Paste image"),
                                                                    QStringLiteral("doc.on.clipboard"),
                                                                    run(&WorkspaceActions::pasteImage)))},
                               12);
    imageCommands->setObjectName(QStringLiteral("home-image-commands"));
    imageCommands->setEdgeInsets(QMargins(6, 6, 0, 6));
    // Pressing the card opens the image workspace, while the two buttons placed in it run
    // openPanel and pasteImage.
    image->addAccessory(imageCommands);
    HomeCardView* desktop = card("home-card-desktop", "Desktop annotation",
                                 "Annotate on screen and switch back to operating.", "display", false, [ws] {
                                     if (ws)
                                         ws->showSection(ProductNavigationSection::desktop);
                                 });
    const QList<QWidget*> cards{region, window, clipboard, image, desktop};
    auto* grid = new ProductAdaptiveGrid(cards);
    grid->setObjectName(QStringLiteral("home-cards-grid"));
    // The cast holds because the list above contains nothing but cards made by card(). Another
    // kind of widget in that list would need its own handling here.
    for (QWidget* view : cards)
        sizedCards_.append(static_cast<HomeCardView*>(view));
    // The flag says where a card's status comes from: true means the user's clipboard choices,
    // false the screen recording permission. The image and desktop cards are not listed and so get
    // no status.
    permissionCards_ = {{region, false}, {window, false}, {clipboard, true}};

    // Quick actions: at the window's default width they take two lines, every title whole.
    auto* quick = new WrappingRow(
        {commandTextButton(QStringLiteral("Practice"), QStringLiteral("pencil.tip"),
                           run(&WorkspaceActions::openPractice)),
         commandTextButton(QStringLiteral("Recover drafts…"), QStringLiteral("clock.arrow.circlepath"),
                           run(&WorkspaceActions::recoverDrafts)),
         commandTextButton(QStringLiteral("Screenshot history"), QStringLiteral("photo.stack"),
                           run(&WorkspaceActions::showHistory)),
         commandTextButton(QStringLiteral("Background operations"), QStringLiteral("list.bullet.rectangle"),
                           run(&WorkspaceActions::showOperations)),
         commandTextButton(QStringLiteral("Quick start"), QStringLiteral("questionmark.circle"),
                           run(&WorkspaceActions::quickStart))},
        12, 8);
    quick->layout()->setContentsMargins(6, 6, 0, 6);
    quick->setObjectName(QStringLiteral("home-quick-actions"));
    return {heading, grid, buildRecentFiles(), quick};
}

QWidget* HomeView::buildRecentFiles() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("home-recent-files"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(homeLabel(translated(QStringLiteral("Recent files")), 16, QFont::DemiBold, false));
    // Tested before the empty list, so during a privacy session the page does not reveal whether
    // there are recent files at all.
    if (privacySnapshot_) {
        column->addWidget(note(QStringLiteral("Recent files are hidden in privacy sessions.")));
        return section;
    }
    if (recentSnapshot_.isEmpty()) {
        column->addWidget(note(QStringLiteral("No recent files yet.")));
        return section;
    }
    const QLocale locale = interfaceLocale();
    // Takes the entries from the front in their stored order; a list shorter than recentLimit is
    // simply used whole.
    for (const QString& path : recentSnapshot_.mid(0, recentLimit)) {
        auto* button = new HomeRecentButton(path, workspace_);
        const QFileInfo info(path);
        // A file that no longer exists keeps its row and gets "Unavailable" in place of a date.
        // The disk is asked when the body is built, so the date is that of the last rebuild.
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        const QString dateText = modified.isValid()
                                     ? locale.toString(modified.date(), mediumDatePattern(locale))
                                     : translated(QStringLiteral("Unavailable"));
        QLabel* date = homeLabel(dateText, 12, QFont::Normal, false);
        date->setObjectName(QStringLiteral("home-recent-date"));
        date->setForegroundRole(QPalette::PlaceholderText);
        date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // One width for the dates makes the file names end at the same edge in all rows, whatever
        // the date's length.
        date->setFixedWidth(112);
        auto* surface = new HomeSurface;
        surface->setObjectName(QStringLiteral("home-recent-row"));
        auto* row = new QHBoxLayout(surface);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(16);
        row->addWidget(button, 1);
        row->addWidget(date, 0);
        column->addWidget(surface);
    }
    return section;
}

QList<QWidget*> HomeView::buildHubSections() {
    QPointer<HomeView> self(this);
    QPointer<WorkspaceController> ws = workspace_;
    // Fixes the kind and the display when the button is made, but reads hubConfiguration_ at the
    // click. A delay or check box changed after the page was built therefore counts for the next
    // capture.
    auto captureWith = [self](CaptureKind kind, std::optional<int> screen) {
        return [self, kind, screen] {
            if (self && self->workspace_ && self->workspace_->actions().capture)
                self->workspace_->actions().capture(kind, screen, self->hubConfiguration_);
        };
    };

    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("capture-hub-heading"));
    auto* headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(8);
    headingColumn->addWidget(
        homeLabel(translated(QStringLiteral("Screenshots")), 28, QFont::DemiBold, false));
    headingColumn->addWidget(note(QStringLiteral(
        "Choose a capture method. Existing screenshot tasks remain available while navigating.")));

    HomeCardView* region =
        card("capture-hub-region", "Capture region", "Select, adjust and annotate in one place.",
             "viewfinder", true, captureWith(CaptureKind::region, std::nullopt));
    HomeCardView* window =
        card("capture-hub-window", "Capture window…",
             "Window content excludes occlusion. Visible window region includes what is on screen.",
             "macwindow", false, captureWith(CaptureKind::window, std::nullopt));
    // Passes no display index; the buttons per display further down pass theirs.
    HomeCardView* full = card("capture-hub-full-screen", "Capture full screen",
                              "Capture an entire display. Choose a display below.", "display", false,
                              captureWith(CaptureKind::fullScreen, std::nullopt));
    // Goes through its own hook and receives none of the page's options, which matches the note
    // under them: it names region, window and full-screen screenshots only.
    HomeCardView* longShot = card("capture-hub-long", "Manual long screenshot",
                                  "Scroll manually and collect overlapping frames from a locked region.",
                                  "rectangle.portrait", false, [ws] {
                                      if (ws)
                                          WorkspaceActions::run(ws->actions().beginLongScreenshot);
                                  });
    const QList<QWidget*> cards{region, window, full, longShot};
    // A fixed minimum for this page. updateCardHeights() works out heights for the start page only
    // and leaves these alone.
    for (QWidget* view : cards)
        view->setMinimumHeight(164);
    auto* grid = new ProductAdaptiveGrid(cards);
    grid->setObjectName(QStringLiteral("capture-hub-grid"));
    // All four methods record the screen, so all four show the same missing permission.
    permissionCards_ = {{region, false}, {window, false}, {full, false}, {longShot, false}};

    // Task commands: their enabled states are those of the moment the page is built.
    const WorkspaceActions& actions = workspace_->actions();
    ActionButton* repeatRegion =
        commandTextButton(QStringLiteral("Repeat last region"), QStringLiteral("viewfinder"), [ws] {
            if (ws)
                WorkspaceActions::run(ws->actions().repeatRegion);
        });
    repeatRegion->setObjectName(QStringLiteral("capture-hub-repeat-region"));
    repeatRegion->setCommandEnabled(WorkspaceActions::ask(actions.hasLastRegion));
    ActionButton* repeatWindow =
        commandTextButton(QStringLiteral("Repeat last window"), QStringLiteral("macwindow"), [ws] {
            // Asked again at the click: the button's enabled state dates from when the page was
            // built, and the remembered window may be gone since.
            if (ws && WorkspaceActions::ask(ws->actions().hasLastWindow))
                WorkspaceActions::run(ws->actions().repeatWindow);
        });
    repeatWindow->setObjectName(QStringLiteral("capture-hub-repeat-window"));
    repeatWindow->setCommandEnabled(WorkspaceActions::ask(actions.hasLastWindow));
    // Continue and cancel both make sense only while a capture exists, so one answer enables or
    // disables the pair.
    const bool current = workspace_->hasCurrentCapture();
    ActionButton* resume = commandPrimaryButton(QStringLiteral("Continue current screenshot"),
                                                QStringLiteral("arrow.forward"), [ws] {
                                                    if (ws)
                                                        ws->showCurrentCapture();
                                                });
    resume->setObjectName(QStringLiteral("capture-hub-continue"));
    resume->setCommandEnabled(current);
    ActionButton* cancel = commandTextButton(QStringLiteral("Cancel capture"), QStringLiteral("xmark"), [ws] {
        // If the workspace may not be switched now, nothing is cancelled at all. Otherwise a long
        // screenshot, the capture and its result are ended in that order, and only then is the
        // page shown again.
        if (!ws || !ws->canSwitchWorkspace())
            return;
        WorkspaceActions::run(ws->actions().cancelLongScreenshot);
        WorkspaceActions::run(ws->actions().cancelCapture);
        WorkspaceActions::run(ws->actions().dismissResult);
        ws->showCaptureHub();
    });
    cancel->setObjectName(QStringLiteral("capture-hub-cancel"));
    cancel->setCommandEnabled(current);
    auto* tasks = new QWidget;
    auto* taskColumn = new QVBoxLayout(tasks);
    taskColumn->setContentsMargins(0, 0, 0, 0);
    taskColumn->setSpacing(0);
    // A pair that does not fit the page's width goes onto two lines: a row that scrolls sideways would
    // cut longer titles (Thai) at the window's first size.
    for (const QList<QWidget*>& pair :
         {QList<QWidget*>{repeatRegion, repeatWindow}, QList<QWidget*>{resume, cancel}}) {
        auto* row = new WrappingRow(pair, 12, 8);
        // The column has no spacing of its own, so these insets alone separate the two rows: 6 + 6
        // = 12 normally, 4 + 4 = 8 with large controls.
        const int inset = KitServices::current().boolForKey(QStringLiteral("largeControls")) ? 4 : 6;
        row->layout()->setContentsMargins(6, inset, 0, inset);
        taskColumn->addWidget(row);
    }

    // One button per display, named after it.
    QList<QWidget*> displayButtons;
    // Without the hook the list is empty and the row below simply has no buttons.
    const QStringList screens = actions.screenNames ? actions.screenNames() : QStringList();
    // The position in the list is the display index handed to the capture hook, so the names must
    // be used in the order given.
    for (int index = 0; index < screens.size(); ++index) {
        ActionButton* button =
            commandTextButton(QStringLiteral("Capture full screen"), QStringLiteral("display"),
                              captureWith(CaptureKind::fullScreen, index));
        // Only the fixed part is translated; the display's name is joined on as it was given. A
        // display called "Left" gives "Capture full screen · Left" in English.
        button->setTitle(translated(QStringLiteral("Capture full screen")) + QStringLiteral(" · ") +
                         screens[index]);
        button->setObjectName(QStringLiteral("capture-hub-display-%1").arg(index));
        displayButtons.append(button);
    }
    QWidget* displays = annotationRow(displayButtons, 0, true);
    displays->setObjectName(QStringLiteral("capture-hub-displays"));

    // Options of this page only: they change no setting.
    QLabel* delayLabel = homeLabel(translated(QStringLiteral("Capture delay")), 13, QFont::Normal, false);
    auto* delay = new QComboBox;
    delay->setObjectName(QStringLiteral("capture-hub-delay"));
    delay->setAccessibleName(translated(QStringLiteral("Capture delay")));
    // Filled in the order of hubDelays, because delayIndex() and delayAt() treat the box's index
    // as the array's index.
    for (const std::int64_t seconds : hubDelays)
        delay->addItem(QStringLiteral("%1 s").arg(seconds));
    delay->setCurrentIndex(delayIndex(hubConfiguration_.delay));
    // activated comes only from the user's choice, not from setCurrentIndex() above, so building
    // the page does not write the delay back.
    connect(delay, &QComboBox::activated, this, &HomeView::hubDelayChanged);
    // Check boxes, so that each reads as the state it keeps.
    auto* pointer = new QCheckBox(translated(QStringLiteral("Include pointer")));
    pointer->setObjectName(QStringLiteral("capture-hub-pointer"));
    // Set before the connection is made: toggled also fires for changes made by code.
    pointer->setChecked(hubConfiguration_.includeCursor);
    connect(pointer, &QCheckBox::toggled, this, [this](bool on) { hubConfiguration_.includeCursor = on; });
    auto* annotations = new QCheckBox(translated(QStringLiteral("Include annotations")));
    annotations->setObjectName(QStringLiteral("capture-hub-annotations"));
    annotations->setChecked(hubConfiguration_.includeAnnotations);
    connect(annotations, &QCheckBox::toggled, this,
            [this](bool on) { hubConfiguration_.includeAnnotations = on; });
    QWidget* options = productSection(
        QStringLiteral("Capture options"),
        QStringLiteral(
            "These choices apply to the next region, window or full-screen screenshot. Settings retains "
            "its defaults."),
        annotationRow({delayLabel, delay, pointer, annotations}, 0, true));
    options->setObjectName(QStringLiteral("capture-hub-options"));
    return {heading, grid, tasks, displays, options};
}

// Changes the page's own copy; the capture buttons read it when they are clicked.
void HomeView::hubDelayChanged(int index) {
    hubConfiguration_.delay = delayAt(index);
}

void HomeView::updateCardHeights() {
    if (section_ != HomeSection::start)
        return;
    // Measured from the whole page's width, so this has to run again after every resize and every
    // rebuild.
    const int height = cardHeightFor(width());
    cardHeight_ = height;
    // Cards already at the right height are not touched, so a resize that leaves the height
    // unchanged sets nothing. Cards deleted meanwhile read as null and are skipped.
    for (const QPointer<HomeCardView>& view : sizedCards_)
        if (view && view->minimumHeight() != height)
            view->setMinimumHeight(height);
}

// The footer has one place at a time: the page's own layout, or the shell given as host. Null
// brings it home. Calling it again with the same host is expected, since rebuild() does so.
void HomeView::setFooterHost(ProductWorkspaceShellView* host) {
    if (!footerView_)
        return;
    // The constructor installed a QVBoxLayout on the page, so the cast holds as long as that stays
    // so.
    auto* own = static_cast<QVBoxLayout*>(layout());
    if (host) {
        own->removeWidget(footerView_);
        host->placeFooter(footerView_);
        footerView_->setSideInsets(0);
    } else {
        // The member still names the former host here, which is why it is updated only after both
        // branches.
        if (workspaceFooterHost_)
            workspaceFooterHost_->releaseFooter(footerView_);
        // A footer already in the layout stays where it is; without this test each rebuild outside
        // a shell would add it again.
        if (own->indexOf(footerView_) < 0) {
            footerView_->setParent(this);
            own->addWidget(footerView_);
            // Changing a widget's parent hides it, so it has to be shown again.
            footerView_->show();
        }
        footerView_->setSideInsets(16);
    }
    workspaceFooterHost_ = host;
    hostsFooterInWorkspaceShell_ = host != nullptr;
}

// Brings the status buttons in line with the present permissions and settings without rebuilding
// the body. It runs from the timer, from focus changes and after each rebuild, so it must do
// little when nothing has changed.
void HomeView::refreshPermissions() {
    if (!workspace_)
        return;
    const WorkspaceActions& actions = workspace_->actions();
    const DefaultsStore& store = workspace_->defaults();
    // The fallback stands both for a key that was never stored and for a value that is not a
    // boolean.
    auto flag = [&store](const char* key, bool fallback) {
        const auto value = store.object(QString::fromLatin1(key));
        return value ? value->boolean().value_or(fallback) : fallback;
    };
    QPointer<WorkspaceController> ws = workspace_;
    auto guide = [ws] {
        if (ws)
            WorkspaceActions::run(ws->actions().showAuthorizationGuide);
    };
    for (const auto& [view, clipboard] : permissionCards_) {
        if (!view)
            continue;
        std::optional<QString> key;
        // Recording switched off goes before a pause: with both set, the card says "Disabled by
        // you". With neither, the key stays empty and the status is removed.
        if (clipboard) {
            // Reading the clipboard needs no approval on this system; only the user's own choices count.
            if (!flag("clipboardRecordingEnabled", true))
                key = QStringLiteral("Disabled by you");
            else if (flag("clipboardPrivacyPaused", false))
                key = QStringLiteral("Paused");
        } else if (!WorkspaceActions::ask(actions.screenRecordingAllowed, true)) {
            key = QStringLiteral("Not authorized");
        }
        // The same guide opens from every status, the clipboard's included.
        view->updateStatus(key, guide);
    }

    std::optional<QString> login;
    if (WorkspaceActions::ask(actions.loginItemNeedsApproval))
        login = QStringLiteral("Launch at login · Not enabled");
    // The timer asks again and again; an unchanged status must not make a new button, which would
    // take focus or a press away from the old one. A page without the heading's row stops here
    // too, before the key is recorded.
    if (login == loginStatusKey_ || !loginStatusHost_)
        return;
    loginStatusKey_ = login;
    // The old button goes first in both cases: when the status has ended and when a different one
    // follows. Deleting null is harmless.
    delete loginStatusRow_.data();
    if (!login)
        return;
    ActionButton* button = commandTextButton(*login, QStringLiteral("exclamationmark.shield"), guide);
    button->setObjectName(QStringLiteral("home-login-permission"));
    button->setContentTint(HomeSurfaceStyle::warningColor);
    // The warning is read, not scrolled: at the window's narrowest it wraps under its icon, and grows as
    // tall as its lines need.
    button->setWrapsCommandTitle(true);
    button->setMinimumHeight(0);
    button->setMaximumHeight(QWIDGETSIZE_MAX);
    button->setSizePolicy(QSizePolicy::Preferred, button->sizePolicy().verticalPolicy());
    loginStatusHost_->addWidget(button);
    loginStatusHost_->addStretch(1);
    loginStatusRow_ = button;
}

void HomeView::languageChanged() {
    // The labels hold finished translations, so the body is made again. The present scroll
    // position is handed on so that the reader stays in the same place.
    rebuild(QPoint(0, bodyScroll_->verticalScrollBar()->value()));
}

// Statuses are refreshed for any change of settings, but the body is rebuilt only if the recent
// files or the privacy flag differ from what it shows. A rebuild replaces all controls, and with
// them the keyboard focus inside the body.
void HomeView::preferencesChanged() {
    refreshPermissions();
    QStringList recent;
    bool privacy = false;
    readSnapshots(recent, privacy);
    if (recent == recentSnapshot_ && privacy == privacySnapshot_)
        return;
    rebuild(QPoint(0, bodyScroll_->verticalScrollBar()->value()));
}

// Looks only at which formats are offered and does not fetch the picture's bytes, so a drag over
// the page stays cheap.
bool HomeView::acceptsDrag(const QMimeData* data) {
    return data && (!localFiles(data).isEmpty() || data->hasFormat(pngType) || data->hasFormat(tiffType));
}

// Files go first, then PNG, then TIFF: a drag that offers a local file along with its picture
// opens the file. The result says whether the drop was used up, not whether an import succeeded;
// false means that it held nothing usable.
bool importDroppedContent(WorkspaceActions& actions, const QMimeData* data) {
    const QStringList files = localFiles(data);
    if (!files.isEmpty()) {
        if (actions.loadURLs)
            actions.loadURLs(files);
        return true;
    }
    QByteArray bytes = data ? data->data(pngType) : QByteArray();
    // TIFF is asked for only when PNG brought no bytes, so a source offering both is imported
    // once.
    if (bytes.isEmpty() && data)
        bytes = data->data(tiffType);
    if (bytes.isEmpty())
        return false;
    // The drop is used up either way: refusing it would hand it back to its source.
    if (!WorkspaceActions::ask(actions.finishWorkflowInputs, true)) {
        // The picture is not kept for later; after finishing the text the user has to drop it
        // again.
        if (actions.toast)
            actions.toast(QStringLiteral("Finish composing text first"));
        return true;
    }
    if (actions.importImageData)
        actions.importImageData(bytes);
    return true;
}

bool HomeView::importDroppedContent(const QMimeData* data) {
    // False makes dropEvent() ignore the drop, so its source does not take it as accepted.
    if (!workspace_)
        return false;
    return zavo::importDroppedContent(workspace_->actions(), data);
}

void HomeView::paste() {
    if (workspace_)
        WorkspaceActions::run(workspace_->actions().pasteImage);
}

// Neither the page nor its viewport and body fill themselves, so what is drawn here shows through
// between the cards.
void HomeView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    ProductPalette::drawBackground(painter, QRectF(rect()), QRectF(event->rect()),
                                   ProductPalette::dark(this));
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // width() already holds the new size at this point.
    updateCardHeights();
}

void HomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    attachedToWindow();
}

void HomeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // No polling while the page is hidden; showEvent() starts it again and refreshes at once, so
    // changes made meanwhile are caught.
    permissionTimer_->stop();
}

// Runs each time the page is shown. Stopping and starting the timer around the refresh puts the
// next look a full interval after this one.
void HomeView::attachedToWindow() {
    permissionTimer_->stop();
    // Targets are prepared only on the screenshot page and only if screen recording is allowed.
    if (section_ == HomeSection::screenshots && workspace_ &&
        WorkspaceActions::ask(workspace_->actions().screenRecordingAllowed, true))
        WorkspaceActions::run(workspace_->actions().prepareCaptureTargets);
    refreshPermissions();
    permissionTimer_->start();
}

// An ignored enter means that Qt sends this page no drop for the drag, so the test here decides
// what dropEvent() can receive.
void HomeView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void HomeView::dropEvent(QDropEvent* event) {
    if (importDroppedContent(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void HomeView::keyPressEvent(QKeyEvent* event) {
    // Matches the platform's own paste shortcuts. A key press that the focused child ignores
    // travels up to this page, so pasting also works with the focus inside the body.
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    // Other keys go to the base class, which ignores them, so they can travel on to the parent
    // widget.
    QWidget::keyPressEvent(event);
}

} // namespace zavo
