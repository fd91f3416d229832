/*
 * Owns one long-lived object per settings category and a container widget whose contents are
 * thrown away and built again at every change of category, language or restored defaults. Requests
 * from the pages come in as signals and are passed on as the controller's own, so the outside
 * connects to this object alone. All rebuilding goes through rebuild, which does nothing visible
 * until setWindow has supplied a window. The container moves between holder widgets and outlives
 * each of them. Leaving or switching first has to finish any editing, and shortcut recording is
 * stopped on the way.
 */
#include "Settings/SettingsController.h"

#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"
#include "Localization/Localizer.h"
#include "Settings/LoginItemMonitor.h"
#include "Settings/SettingsAppearancePage.h"
#include "Settings/SettingsCategoryNavigation.h"
#include "Settings/SettingsGeneralPage.h"
#include "Settings/SettingsOutputPage.h"
#include "Settings/SettingsPrivacyPage.h"
#include "Settings/SettingsRestore.h"
#include "Settings/SettingsSections.h"
#include "Settings/SettingsShortcutsPage.h"
#include "Workspace/InterfaceAppearance.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(settingsLog, "zavo.settings")

namespace zavo {

namespace {

// The root of a page and of its scrolling document. Qt lays out from the top left already.
class SettingsContent : public QWidget {
public:
    explicit SettingsContent(QWidget* parent = nullptr) : QWidget(parent) {}
};

// The workspace page that carries the settings content. It gives the content back to nobody when it goes,
// so the next showing finds the same container.
class SettingsPageHolder : public QWidget {
public:
    SettingsPageHolder() {
        setObjectName(QStringLiteral("settings-page-holder"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~SettingsPageHolder() override {
        // Must happen before QWidget's destructor, which deletes the remaining children. The
        // parent check leaves the content alone if another holder has taken it since.
        if (content_ && content_->parentWidget() == this) {
            content_->hide();
            content_->setParent(nullptr);
        }
    }
    void hold(QWidget* content) {
        content_ = content;
        // Adding to the layout reparents the content, which takes it away from a previous holder.
        // It was hidden when that holder went, hence the explicit show.
        layout()->addWidget(content);
        content->show();
    }

private:
    // Guarded because the controller deletes the content in its own destructor, possibly while a
    // holder still exists.
    QPointer<QWidget> content_;
};

QString symbolOf(SettingsController::Category category) {
    switch (category) {
    case SettingsController::Category::general:
        return QStringLiteral("slider.horizontal.3");
    case SettingsController::Category::shortcuts:
        return QStringLiteral("keyboard");
    case SettingsController::Category::appearance:
        return QStringLiteral("paintpalette");
    case SettingsController::Category::output:
        return QStringLiteral("square.and.arrow.down");
    case SettingsController::Category::privacy:
        return QStringLiteral("hand.raised");
    }
    return {};
}

// A text field's window holds a sheet (a window-modal dialog of its own).
bool hasSheet(const QWidget* window) {
    if (!window)
        return false;
    // findChildren searches the whole tree below the window. A hidden dialog or a non-modal one
    // does not count.
    for (const QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            return true;
    return false;
}

} // namespace

// The order here is the order of the navigation buttons. A new category also needs its case in
// rawValue, symbolOf and page, and its page in the list in connectPages.
const std::vector<SettingsController::Category>& SettingsController::categories() {
    static const std::vector<Category> all{Category::general, Category::shortcuts, Category::appearance,
                                           Category::output, Category::privacy};
    return all;
}

// The string serves several ends: title of the navigation button, key for category(), and, in
// lower case, the tail of object names such as "settings-category-general". Changing one changes
// them all.
QString SettingsController::rawValue(Category category) {
    switch (category) {
    case Category::general:
        return QStringLiteral("General");
    case Category::shortcuts:
        return QStringLiteral("Shortcuts");
    case Category::appearance:
        return QStringLiteral("Appearance");
    case Category::output:
        return QStringLiteral("Output");
    case Category::privacy:
        return QStringLiteral("Privacy");
    }
    return {};
}

// The reverse of rawValue, by exact comparison: "Output" is found, "output" gives nullopt.
std::optional<SettingsController::Category> SettingsController::category(const QString& raw) {
    for (Category candidate : categories())
        if (rawValue(candidate) == raw)
            return candidate;
    return std::nullopt;
}

// The pages are made once and live as long as the controller; only their widgets come and go.
// restore_ has to exist before general_, which is handed a reference to it. No frame is built
// here, since there is no window yet.
SettingsController::SettingsController(SettingsServices services, QObject* parent)
    : QObject(parent), context_(services) {
    pageContent_ = new QWidget;
    pageContent_->setObjectName(QStringLiteral("settings-page-content"));
    auto* layout = new QVBoxLayout(pageContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    restore_ = new SettingsRestore(context_, services.restore, services.checkLoginItemAuthorization, this);
    general_ = new SettingsGeneralPage(context_, services.general, services.checkLoginItemAuthorization,
                                       *restore_, this);
    shortcuts_ = new SettingsShortcutsPage(context_, services.shortcuts, this);
    appearance_ = new SettingsAppearancePage(context_, services.appearance, this);
    output_ = new SettingsOutputPage(context_, services.output, this);
    privacy_ = new SettingsPrivacyPage(context_, services.privacy, this);
    connectPages();
    // The notification centre is optional. Without one, the page does not follow changes of
    // language or login item authorization by itself.
    if (NotificationCenter* center = context_.center()) {
        QPointer<SettingsController> self(this);
        const auto changed = [self](const Notification&) {
            if (self)
                self->languageChanged();
        };
        observers_.push_back(center->addObserver(QString::fromLatin1(Localizer::interfaceLanguageDidChange),
                                                 nullptr, this, changed));
        observers_.push_back(
            center->addObserver(QString::fromLatin1(LoginItemAuthorizationMonitor::didChangeNotification),
                                nullptr, this, changed));
    }
    // Applied at construction, so the stored light or dark mode holds before the settings are ever
    // shown.
    if (services.defaults)
        applyAppearance(*services.defaults);
}

// The pages are children and are deleted only by QObject's destructor, after this body, so
// stopRecording can still reach shortcuts_.
SettingsController::~SettingsController() {
    if (NotificationCenter* center = context_.center())
        for (const QUuid& token : observers_)
            center->removeObserver(token);
    stopRecording();
    delete restore_;
    // The container was created without a parent and may be in no holder at all, so nothing else
    // is sure to delete it.
    delete pageContent_.data();
}

void SettingsController::connectPages() {
    // The casts give the list one element type, since the five pointers are of different classes.
    for (SettingsPage* each : {static_cast<SettingsPage*>(general_), static_cast<SettingsPage*>(shortcuts_),
                               static_cast<SettingsPage*>(appearance_), static_cast<SettingsPage*>(output_),
                               static_cast<SettingsPage*>(privacy_)})
        connect(each, &SettingsPage::rebuildRequested, this, &SettingsController::rebuild);
    connect(general_, &SettingsGeneralPage::loginItemsFolderRequested, this,
            &SettingsController::loginItemsFolderRequested);
    connect(general_, &SettingsGeneralPage::advertisementSettingsRequested, this,
            &SettingsController::advertisementSettingsRequested);
    connect(general_, &SettingsGeneralPage::readingReminderSettingsRequested, this,
            &SettingsController::readingReminderSettingsRequested);
    connect(appearance_, &SettingsAppearancePage::interfaceRefreshRequested, this,
            &SettingsController::interfaceRefreshRequested);
    connect(appearance_, &SettingsAppearancePage::toolbarLayoutChanged, this,
            &SettingsController::toolbarLayoutChanged);
    connect(appearance_, &SettingsAppearancePage::toolbarPreferencesChanged, this,
            &SettingsController::toolbarPreferencesChanged);
    connect(appearance_, &SettingsAppearancePage::stylePresetsRequested, this,
            &SettingsController::stylePresetsRequested);
    connect(appearance_, &SettingsAppearancePage::canvasInspectionRequested, this,
            &SettingsController::canvasInspectionRequested);
    connect(privacy_, &SettingsPrivacyPage::clipboardPreferencesChanged, this,
            &SettingsController::clipboardPreferencesChanged);
    connect(privacy_, &SettingsPrivacyPage::clipboardHistoryRequested, this,
            &SettingsController::clipboardHistoryRequested);
    // This goes to the controller's own defaultsRestored, which does work, where most connections
    // above merely pass a signal on.
    connect(restore_, &SettingsRestore::defaultsRestored, this, &SettingsController::defaultsRestored);
}

SettingsPage* SettingsController::page(Category category) const {
    switch (category) {
    case Category::general:
        return general_;
    case Category::shortcuts:
        return shortcuts_;
    case Category::appearance:
        return appearance_;
    case Category::output:
        return output_;
    case Category::privacy:
        return privacy_;
    }
    return general_;
}

// The holder starts empty and has no parent, so the caller takes charge of it. placePage moves the
// content in.
QWidget* SettingsController::makePageHolder() {
    return new SettingsPageHolder;
}

void SettingsController::placePage(QWidget* holder) {
    // A widget that did not come from makePageHolder is ignored, and the content stays where it
    // is.
    if (auto* own = dynamic_cast<SettingsPageHolder*>(holder))
        own->hold(pageContent_);
}

// Moves the event filter along with the window, so that events of the former one no longer stop
// recording. It does not build the page: a caller who wants one for the new window has to call
// rebuild.
void SettingsController::setWindow(QWidget* window) {
    QWidget* previous = context_.window();
    if (previous == window)
        return;
    if (previous)
        previous->removeEventFilter(this);
    context_.setWindow(window);
    if (window)
        window->installEventFilter(this);
}

// Only listens: the result is the base class's, which does not swallow the event. The filter runs
// before the window handles the event itself, so a close stops recording even if the window then
// refuses to close.
bool SettingsController::eventFilter(QObject* watched, QEvent* event) {
    if (watched && watched == context_.window()) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            windowDidBecomeKey();
            break;
        case QEvent::WindowDeactivate:
            windowDidResignKey();
            break;
        case QEvent::Close:
            windowWillClose();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool SettingsController::initializing() const {
    return restore_->running();
}

QWidget* SettingsController::initializationProgress() const {
    return restore_->progress();
}

void SettingsController::initialize(const ProductPreferences::Groups& groups) {
    restore_->run(groups);
}

// The restored defaults reach what they drive before the outcome is told.
void SettingsController::defaultsRestored() {
    // The rebuild comes last because controls take their values from the store only when they are
    // built.
    applyAppearance(context_.defaults());
    emit clipboardPreferencesChanged();
    emit interfaceRefreshRequested();
    rebuild();
}

ShortcutRecorderController* SettingsController::shortcutRecorder() const {
    return shortcuts_->shortcutRecorder();
}

void SettingsController::stopRecording() {
    shortcuts_->stopRecording();
}

// More than a question: it tries to finish the current edit, and on success it stops shortcut
// recording. While a restore is running it refuses before touching either.
bool SettingsController::canLeave() {
    if (initializing() || !finishEditing())
        return false;
    stopRecording();
    return true;
}

// A restore in progress, the category already shown or an edit that cannot be finished leaves
// everything as it was. category_ changes only after these checks, so it keeps matching the page
// on screen.
void SettingsController::selectCategory(Category category) {
    if (initializing() || category == category_)
        return;
    if (!finishEditing())
        return;
    stopRecording();
    category_ = category;
    rebuild();
}

// Also called when the login item authorization changes. If the edit cannot be finished, the page
// keeps its old texts until a later rebuild.
void SettingsController::languageChanged() {
    if (context_.window() && finishEditing())
        rebuild();
}

void SettingsController::windowWillClose() {
    stopRecording();
}

void SettingsController::windowDidResignKey() {
    // A modal dialog of the window takes the activation away from it, but that does not count as
    // leaving, so recording goes on.
    if (hasSheet(context_.window()))
        return;
    stopRecording();
}

void SettingsController::windowDidBecomeKey() {
    output_->windowDidBecomeKey();
}

void SettingsController::applyAppearance(const DefaultsStore& defaults) {
    interfaceAppearance::apply(interfaceAppearance::stored(defaults));
}

// This and the following lookups ask the page objects for their current widgets. A rebuild
// replaces the widgets, so fetch them again after one and do not keep the pointers.
QLabel* SettingsController::hotKeyLabel(GlobalAction action) const {
    return shortcuts_->hotKeyLabel(action);
}

ActionButton* SettingsController::recordButton(GlobalAction action) const {
    return shortcuts_->recordButton(action);
}

ActionButton* SettingsController::disableButton(GlobalAction action) const {
    return shortcuts_->disableButton(action);
}

ActionButton* SettingsController::restoreGlobalButton() const {
    return shortcuts_->restoreGlobalButton();
}

ActionButton* SettingsController::restoreEditorButton() const {
    return shortcuts_->restoreEditorButton();
}

QLineEdit* SettingsController::editorField(const QString& tool) const {
    return shortcuts_->editorField(tool);
}

OutputSettingsView* SettingsController::outputSettings() const {
    return output_->outputSettings();
}

// ---- The frame

void SettingsController::rebuild() {
    // Comes before the window check, so recording ends even when there is nothing to build.
    stopRecording();
    if (!context_.window())
        return;
    // Every page is told, not just the visible one, and before the widgets go, so that none keeps
    // pointers into the old frame.
    for (Category each : categories())
        page(each)->forget();
    // Nothing of the previous page survives. It is deleted later: the button that asked for the rebuild
    // may still be running inside it.
    for (QWidget* child : pageContent_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only direct children are handled; what lies below them goes along. Taking each out of
        // the layout and off the container at once leaves room for the new frame, although the
        // deletion itself waits for the event loop.
        pageContent_->layout()->removeWidget(child);
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    buildFrame();
    qCInfo(settingsLog) << "settings page built:" << rawValue(category_);
    // Sent once the new frame is complete, so a listener can look up its widgets.
    emit rebuilt();
}

QWidget* SettingsController::buildHeader() {
    auto* title = new QLabel(context_.tr(QStringLiteral("Settings")));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QPointer<SettingsController> self(this);
    ActionButton* guide =
        commandTextButton(QStringLiteral("Permissions and setup"), QStringLiteral("lock.shield"), [self] {
            // The guide is requested only if the current edit can be finished; otherwise the click
            // has no effect.
            if (self && self->finishEditing())
                emit self->authorizationGuideRequested();
        });
    guide->setObjectName(QStringLiteral("settings-authorization-guide"));
    guide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* header = new ProductAdaptiveRow({title, guide}, 12);
    header->setObjectName(QStringLiteral("settings-heading"));
    return header;
}

// The selected state is fixed when the buttons are made. It follows category_ because
// selectCategory rebuilds the whole frame after changing it.
QWidget* SettingsController::buildNavigation() {
    QPointer<SettingsController> self(this);
    QList<ActionButton*> buttons;
    for (Category category : categories()) {
        ActionButton* button = commandTextButton(rawValue(category), symbolOf(category), [self, category] {
            if (self)
                self->selectCategory(category);
        });
        button->setCommandRole(ActionButton::CommandRole::tool);
        const bool selected = category == category_;
        button->setCommandSelected(selected);
        button->setProperty("accessibilityValue", selected);
        button->setCommandToolTip(std::nullopt);
        button->setObjectName(QStringLiteral("settings-category-") + rawValue(category).toLower());
        buttons.append(button);
    }
    // The constructor measures the size hints of the buttons, so whatever affects their size has
    // to be set before this point.
    auto* navigation = new SettingsCategoryNavigation(buttons);
    auto* navigationSurface = new ProductSurfaceView;
    navigationSurface->setObjectName(QStringLiteral("settings-navigation"));
    auto* navigationLayout = new QVBoxLayout(navigationSurface);
    navigationLayout->setContentsMargins(6, 6, 6, 6);
    navigationLayout->addWidget(navigation);
    return navigationSurface;
}

// The header and the navigation stay in place above the scroll area, which holds the note and then
// the sections of the current page.
void SettingsController::buildFrame() {
    auto* root = new SettingsContent;
    root->setObjectName(QStringLiteral("settings-root"));
    pageContent_->layout()->addWidget(root);
    auto* stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(buildHeader());
    stack->addWidget(buildNavigation());

    // The scrolling page.
    auto* scroll = new VerticalPageScrollArea;
    scroll->setObjectName(QStringLiteral("settings-page-") + rawValue(category_).toLower());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the scroll area set the document's width to that of the viewport, which suits the
    // horizontal scroll bar being off.
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* document = new SettingsContent;
    document->setAutoFillBackground(false);
    auto* documentLayout = new QVBoxLayout(document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    auto* page = new QWidget;
    auto* pageStack = new QVBoxLayout(page);
    pageStack->setContentsMargins(0, 0, 0, 0);
    pageStack->setSpacing(18);
    documentLayout->addWidget(page);
    // The stretch takes up spare height below a short page, so its sections stay at the top and
    // are not spread out.
    documentLayout->addStretch(1);
    scroll->setWidget(document);
    // The scroll area fills its document by default: the page's own background must show through.
    document->setAutoFillBackground(false);
    // The only stretch in this stack: extra window height goes to the scrolling page.
    stack->addWidget(scroll, 1);

    // The note every page starts with.
    auto* noteSurface = new ProductSurfaceView;
    auto* noteLayout = new QVBoxLayout(noteSurface);
    noteLayout->setContentsMargins(12, 12, 12, 12);
    noteLayout->addWidget(SettingsSections::wrappingLabel(
        context_.tr(QStringLiteral("Shared settings update active tasks and are saved for future tasks.")),
        12, true));
    pageStack->addWidget(noteSurface);

    // Both stay null except for the general category, whose sections may go into two columns as
    // well as the common stack.
    QVBoxLayout* leftColumn = nullptr;
    QVBoxLayout* rightColumn = nullptr;
    if (category_ == Category::general) {
        auto* left = new QWidget;
        auto* right = new QWidget;
        for (QWidget* column : {left, right}) {
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        leftColumn = qobject_cast<QVBoxLayout*>(left->layout());
        rightColumn = qobject_cast<QVBoxLayout*>(right->layout());
        auto* columns = new ProductAdaptiveColumns({left, right}, 14, 700);
        columns->setObjectName(QStringLiteral("settings-general-columns"));
        pageStack->addWidget(columns);
    }

    SettingsSections sections(context_, pageStack, leftColumn, rightColumn);
    // `this->` is needed because the local widget `page` hides the method of that name. The page
    // object adds its controls through `sections`, which is finished only after build returns.
    this->page(category_)->build(sections);
    sections.finish();
    // The container is usually visible already, and a child added to a visible parent does not
    // appear at once by itself.
    root->show();
    scroll->verticalScrollBar()->setValue(0);
}

} // namespace zavo
