/*
 * Runs the clipboard history page, or in task import mode a picker that hands records to an
 * editing task, inside a host window or a window of its own. The constructor builds the parts and
 * connects their signals to command methods here. Commands act on the service, the list's
 * selection or the sheets; the service's change notification and many commands end in refresh(),
 * which filters the records and updates list, controls and preview from the same state. Commands
 * that touch records mostly give way while the service is busy. isWindowClosed_ and
 * presentationEpoch_ tie asynchronous work to one showing of the window, so late results can be
 * recognised.
 */
#include "Clipboard/ClipboardHistoryController.h"

#include "Application/NotificationCenter.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Clipboard/ClipboardAdaptiveControls.h"
#include "Clipboard/ClipboardPageWidgets.h"
#include "Clipboard/ClipboardProductNavigation.h"
#include "Clipboard/ClipboardRecordActions.h"
#include "Clipboard/ClipboardRecordEditor.h"
#include "Clipboard/ClipboardWindowCloseWatch.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Preferences/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {
namespace {

// Every action holds the controller weakly: a button outliving it does nothing.
std::function<void()> weakly(ClipboardHistoryController* controller,
                             void (ClipboardHistoryController::*method)()) {
    // A pointer to member function is called through the QPointer's raw pointer, hence the odd
    // syntax; the test before it covers a controller already destroyed.
    return [self = QPointer<ClipboardHistoryController>(controller), method] {
        if (self)
            (self.data()->*method)();
    };
}

} // namespace

ClipboardHistoryController::ClipboardHistoryController(ClipboardHistoryService& service, QWidget* hostWindow,
                                                       bool taskImport, Environment environment)
    : service_(service), environment_(std::move(environment)), isTaskImport_(taskImport),
      embedded_(!taskImport && hostWindow) {
    // Fills the gaps in the environment up front, because later code, the destructor included,
    // uses both pointers without testing them. A centre given by the caller wins over the one in
    // KitServices, and the default centre comes last.
    if (!environment_.defaults)
        environment_.defaults = &UserDefaults::standard();
    if (!environment_.center)
        environment_.center = KitServices::current().center ? KitServices::current().center
                                                            : &NotificationCenter::defaultCenter();
    pageContent_ = new QWidget;
    pageContent_->setObjectName(QStringLiteral("clipboard-page"));
    // A host window counts only for the history page: the picker gets its own window even if a
    // host was passed. When embedded, pageContent_ is not placed in any layout here.
    if (embedded_) {
        window_ = hostWindow;
    } else {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QString::fromLatin1(taskImport ? taskImportIdentifier : windowIdentifier));
        window->resize(taskImport ? QSize(880, 680) : QSize(1000, 660));
        window->setMinimumSize(500, 520);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window becomes the parent of pageContent_ and will delete it, which is why the
        // destructor deletes one or the other.
        layout->addWidget(pageContent_);
        auto* watch = new ClipboardWindowCloseWatch(
            window, [this] { return windowShouldClose(); }, [this] { windowWillClose(); });
        // Escape takes the same path as the return button, so an open sheet or unfinished
        // composition stops it too.
        watch->escape = [this] {
            returnToOrigin();
        };
        window_ = window;
        ownWindow_ = window;
    }
    // Has to exist before refreshLanguage() below, which ends in refresh() and asks the sheets
    // whether saving is paused.
    sheets_ = new ClipboardRecordSheets(service_, environment_, window_, this);
    build();
    // The service's address is the sender filter, so changes announced by another history service
    // do not redraw this page.
    serviceObserver_ = environment_.center->addObserver(
        QString::fromLatin1(ClipboardHistoryService::didChangeNotification), &service_, this,
        [self = QPointer<ClipboardHistoryController>(this)](const Notification&) {
            if (self)
                self->refresh();
        });
    // Needs everything build() created. Besides the texts it performs the first refresh(), so the
    // list is filled before the window is shown.
    refreshLanguage();
    // Centres the window in the area left free by the taskbar. With a free area of 1920 by 1040 at
    // the origin and a window of 1000 by 660, the centres are (959, 519) and (499, 329), so it
    // moves to (460, 190).
    if (ownWindow_)
        if (QScreen* screen = QGuiApplication::primaryScreen())
            ownWindow_->move(screen->availableGeometry().center() - ownWindow_->rect().center());
}

ClipboardHistoryController::~ClipboardHistoryController() {
    environment_.center->removeObserver(serviceObserver_);
    environment_.center->removeObserver(readingObserver_);
    // Running work is stopped while the widgets still exist, since importRole_ was given a
    // reference to this controller.
    cancelImport();
    importRole_->cancelImageOpening();
    if (ClipboardRecordEditor* editor = sheets_->editor())
        delete editor;
    // Deleting the own window takes pageContent_ with it as a child. When embedded, the host
    // window is not ours to delete, so just the page goes.
    if (ownWindow_)
        delete ownWindow_.data();
    else
        delete pageContent_;
}

ClipboardRecordEditor* ClipboardHistoryController::editor() const {
    return sheets_->editor();
}

// ---- construction

void ClipboardHistoryController::build() {
    using clipboardPage::label;
    using clipboardPage::surface;
    using clipboardPage::vertical;

    // 1-2. The scrolling page; the picker keeps its footer below it.
    auto* pageWidget = new QWidget;
    auto* page = new QVBoxLayout(pageWidget);
    // The 16 pixel side margin is set on the page for the history. The picker sets zero here and
    // passes 16 to productScrollingPage() instead, so the two are not added up.
    page->setContentsMargins(isTaskImport_ ? 0 : 16, 16, isTaskImport_ ? 0 : 16, 16);
    page->setSpacing(14);
    QScrollArea* scroll = productScrollingPage(pageWidget, isTaskImport_ ? 16 : 0);
    scroll->setObjectName(
        QString::fromLatin1(isTaskImport_ ? "clipboard-import-scroll" : "clipboard-history-scroll"));
    auto* content = new QVBoxLayout(pageContent_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    content->addWidget(scroll, 1);

    // 3. The product navigation, filled when the program shows the page.
    if (!isTaskImport_) {
        // Stays null in the picker; installProductNavigation() tests for that.
        navigation_ = new ClipboardProductNavigation;
        page->addWidget(navigation_);
    }

    // 4. Header.
    heading_ = label(isTaskImport_ ? "clipboard-import-heading" : "clipboard-history-heading", 22,
                     QFont::DemiBold, false);
    // Just one of importHint_ and explanation_ is created, depending on the mode, so
    // refreshLanguage() tests each before use.
    if (isTaskImport_) {
        importHint_ = label(nullptr, 12, QFont::Normal, true);
        page->addWidget(vertical({heading_, importHint_}, 6));
    } else {
        explanation_ = label(nullptr, 12, QFont::Normal, true);
        page->addWidget(vertical({heading_, explanation_}, 6));
    }

    // 5. Collection controls.
    collection_ = new ClipboardCollectionControls(service_, isTaskImport_, pageContent_, this);
    if (!isTaskImport_) {
        // The setting is written first, then the service is told, then the page is redrawn. In
        // another order the service or the switches would work from the old value.
        auto store = [this](const char* key, bool on) {
            environment_.defaults->set(QString::fromLatin1(key), DefaultsValue(on));
            service_.preferencesChanged();
            refresh();
        };
        connect(collection_, &ClipboardCollectionControls::recordingToggled, this,
                [store](bool on) { store("clipboardRecordingEnabled", on); });
        connect(collection_, &ClipboardCollectionControls::savingPausedToggled, this,
                [store](bool on) { store(ClipboardRecordSheets::privacyPausedKey, on); });
        // The callback is looked up at the moment of the request, so the program may set it after
        // construction. Without one, the service asks for access directly.
        connect(collection_, &ClipboardCollectionControls::authorizationRequested, this, [this] {
            if (onShowPermissions)
                onShowPermissions();
            else
                service_.requestClipboardAccess();
        });
        page->addWidget(surface(collection_->controls(), "clipboard-collection-controls", 12));
    }

    // Each of these appends to the end of the page layout, so the order of the calls is the order
    // from top to bottom.
    buildTaskActions(page, content);
    buildRecordCommands(page);
    buildClosingRows(page);
}

void ClipboardHistoryController::buildTaskActions(QVBoxLayout* page, QVBoxLayout* content) {
    // 6. Task actions.
    taskActions_ = new ClipboardTaskActions(this);
    connect(taskActions_, &ClipboardTaskActions::returnRequested, this,
            &ClipboardHistoryController::returnToOrigin);
    connect(taskActions_, &ClipboardTaskActions::applyRequested, this,
            &ClipboardHistoryController::applySelectedText);
    // Both layouts are passed because they differ in scrolling: page lies inside the scroll area,
    // while content also holds what stays in view below it.
    taskActions_->place(isTaskImport_, page, content, status());
    // Hidden as long as there is no task to return to; setOnReturnToTask() shows the bar once a
    // callback is set.
    if (!isTaskImport_)
        taskActions_->bar()->setHidden(!onReturnToTask_);
}

void ClipboardHistoryController::buildRecordCommands(QVBoxLayout* page) {
    QPointer<ClipboardHistoryController> self(this);
    using clipboardPage::text;
    // 7, 9. Search row and filters.
    searchFilters_ = new ClipboardSearchFilters(isTaskImport_, this);
    connect(searchFilters_, &ClipboardSearchFilters::searchEdited, this, [this] { refresh(); });
    connect(searchFilters_, &ClipboardSearchFilters::searchEditingFinished, this,
            [this] { searchEditingEnded(); });
    // Asks for a reload without redrawing here. The redraw is left to the change notification
    // observed in the constructor.
    connect(searchFilters_, &ClipboardSearchFilters::refreshRequested, this, [this] { service_.reload(); });
    connect(searchFilters_, &ClipboardSearchFilters::segmentChanged, this,
            [this](int index) { filterChanged(index); });
    page->addWidget(searchFilters_->searchRow());

    // 8. Entry actions.
    addButton_ = text("New text", "plus", "clipboard-new-text", [self] {
        // std::nullopt stands for a new record. The detail pane's Edit button goes through the
        // same method with the focused record instead.
        if (self)
            self->editRecord(std::nullopt);
    });
    importButton_ = text("Import image…", "photo", "clipboard-import-image", [self] {
        if (self)
            self->chooseImage(std::nullopt);
    });
    captureButton_ = text("Save current clipboard", "clipboard", "clipboard-save-current",
                          weakly(this, &ClipboardHistoryController::collectClipboard));
    captureButton_->setCommandDisplayKey(QStringLiteral("Collect clipboard"));
    auto* entryActions = new ClipboardRecordActions;
    entryActions->setObjectName(QStringLiteral("clipboard-entry-actions"));
    // The picker can collect the clipboard but not create or import records. The two other buttons
    // are hidden rather than left out, because refreshCollectionControls() sets the state of all
    // three.
    if (isTaskImport_) {
        addButton_->hide();
        importButton_->hide();
        entryActions->configure({captureButton_});
    } else {
        entryActions->configure({addButton_, importButton_, captureButton_});
    }
    page->addWidget(entryActions);

    // 9. Filters: segments while they fit, a pop-up otherwise.
    page->addWidget(searchFilters_->filterLayout());

    // 10-12, 14-17. The record list with its action bar, and the preview pane.
    buildSections();

    // 13. Two columns from 700 points on.
    auto* body = new ProductAdaptiveColumns({list_->pane(), detailPane_->pane()}, 14, 700);
    body->setObjectName(QStringLiteral("clipboard-body-columns"));
    page->addWidget(body, 1);
}

void ClipboardHistoryController::buildClosingRows(QVBoxLayout* page) {
    using clipboardPage::row;
    using clipboardPage::text;
    // 18-19. Clearing and the recycle bin's retention.
    clearing_ = new ClipboardClearingRow(isTaskImport_, this);
    connect(clearing_, &ClipboardClearingRow::clearRequested, this,
            &ClipboardHistoryController::clearOrdinaryRecords);
    connect(clearing_, &ClipboardClearingRow::retentionChosen, this,
            &ClipboardHistoryController::retentionChanged);
    // clearing_ is created in both modes, since the refresh methods use it without a test, but its
    // row is placed on the history page alone. readingView_ stays null in the picker.
    if (!isTaskImport_) {
        page->addWidget(clearing_->row());

        // 20. The personal reading card, last; shown once the program hands it its reminders.
        readingView_ = new ClipboardReadingCardView(this);
        page->addWidget(readingView_->card());
    }
}

void ClipboardHistoryController::buildSections() {
    // Created before the list, whose constructor takes the bar's host widget.
    actionBar_ = new ClipboardActionBar(service_, this);
    list_ = new ClipboardRecordList(service_, isTaskImport_, selectionCount(), actionBar_->host(), this);
    detailPane_ = new ClipboardDetailPane(service_, isTaskImport_, this);
    importRole_ = new ClipboardImportRole(service_, *this, this);

    // selectAllVisible() returns early when the service is busy, and then nothing is redrawn. The
    // extra refreshSelectAll() brings the clicked control back in line with the real selection.
    connect(list_, &ClipboardRecordList::selectAllClicked, this, [this] {
        selectAllVisible();
        refreshSelectAll();
    });
    connect(list_, &ClipboardRecordList::selectAllRequested, this,
            &ClipboardHistoryController::selectAllVisible);
    connect(list_, &ClipboardRecordList::clearSelectionRequested, this,
            &ClipboardHistoryController::clearSelection);
    connect(list_, &ClipboardRecordList::resetRequested, this,
            &ClipboardHistoryController::resetSearchAndFilters);
    connect(list_, &ClipboardRecordList::checkClicked, this, &ClipboardHistoryController::toggleChecked);
    connect(list_, &ClipboardRecordList::recordDoubleClicked, this,
            &ClipboardHistoryController::doubleClickRecord);
    connect(list_, &ClipboardRecordList::selectionEdited, this, &ClipboardHistoryController::refresh);
    connect(list_, &ClipboardRecordList::copyRequested, this, &ClipboardHistoryController::copySelected);
    // Deleting from the list falls back to the focused record when nothing is checked. The action
    // bar's delete further down works on the checked records alone.
    connect(list_, &ClipboardRecordList::deleteRequested, this,
            [this] { requestDelete(deletionCandidates()); });
    connect(list_, &ClipboardRecordList::widthChanged, this,
            &ClipboardHistoryController::refreshInlineActions);

    connect(actionBar_, &ClipboardActionBar::favoriteRequested, this,
            &ClipboardHistoryController::favoriteSelection);
    connect(actionBar_, &ClipboardActionBar::pinRequested, this, &ClipboardHistoryController::pinSelection);
    connect(actionBar_, &ClipboardActionBar::restoreRequested, this,
            &ClipboardHistoryController::restoreSelection);
    connect(actionBar_, &ClipboardActionBar::deleteRequested, this,
            [this] { requestDelete(checkedVisibleEntries()); });

    connect(detailPane_, &ClipboardDetailPane::copyRequested, this,
            &ClipboardHistoryController::copySelected);
    // The record is looked up when the button is pressed, not when it was drawn, so one that has
    // vanished in between leads to no action.
    connect(detailPane_, &ClipboardDetailPane::editRequested, this, [this] {
        if (const auto entry = selectedEntry())
            editRecord(entry);
    });
    connect(detailPane_, &ClipboardDetailPane::replaceRequested, this, [this] {
        if (const auto entry = selectedEntry())
            chooseImage(entry);
    });
    connect(detailPane_, &ClipboardDetailPane::insertRequested, this, [this] {
        if (!onInsertText)
            return;
        // Checked again although the pane hides the button for such records: an image has no text
        // to insert, and a record may have moved to the recycle bin since the last redraw.
        if (const auto entry = selectedEntry(); entry && entry->text && !entry->isInTrash())
            onInsertText(QString::fromStdString(*entry->text));
    });
    connect(detailPane_, &ClipboardDetailPane::annotateRequested, this,
            &ClipboardHistoryController::openSelectedImage);
}

// The picker's bar is left as it is, since it does not depend on this callback. refreshLanguage()
// then redraws the texts and, unless a search is being composed, the rows.
void ClipboardHistoryController::setOnReturnToTask(std::function<void()> callback) {
    onReturnToTask_ = std::move(callback);
    if (!isTaskImport_)
        taskActions_->bar()->setHidden(!onReturnToTask_);
    refreshLanguage();
}

QString ClipboardHistoryController::tr(const QString& key) const {
    return clipboardPage::tr(key);
}

QString ClipboardHistoryController::errorText(const std::exception_ptr& error) const {
    // Rethrowing is how the type inside the pointer is found; a null pointer must not be passed.
    // ZavoError comes first because its message serves as a translation key, whereas the text of
    // any other standard exception is shown untranslated. Anything else gets the general message.
    try {
        std::rethrow_exception(error);
    } catch (const ZavoError& failure) {
        return tr(QString::fromStdString(failure.message()));
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return tr(QStringLiteral("Clipboard changes could not be saved. Try again."));
    }
}

bool ClipboardHistoryController::hasSheet() const {
    return sheets_->isOpen();
}

bool ClipboardHistoryController::composing() const {
    QWidget* focus = QApplication::focusWidget();
    // Looks at the focused field anywhere in the window, including fields of a host window outside
    // this page. The search field is asked separately, so its composition counts even if the focus
    // is elsewhere.
    return (focus && window_ && window_->isAncestorOf(focus) &&
            FieldCompositionWatch::shared().composing(focus)) ||
           FieldCompositionWatch::shared().composing(search());
}

void ClipboardHistoryController::warnComposing() {
    if (environment_.warn)
        environment_.warn(QStringLiteral("Finish composing text first"));
}

// Records may be handed over only while the window is open and neither a sheet nor a composition
// would be interrupted by leaving it.
bool ClipboardHistoryController::canCompleteImport() const {
    return !isWindowClosed_ && window_ && !hasSheet() && !composing();
}

std::function<bool()> ClipboardHistoryController::captureImageEditorValidity() const {
    // Captures the epoch by value. Closing the window replaces the epoch, so the check stays false
    // even after the window is opened again; the QPointer covers a destroyed controller.
    return [self = QPointer<const ClipboardHistoryController>(this), epoch = presentationEpoch_] {
        return self && !self->isWindowClosed_ && self->presentationEpoch_ == epoch;
    };
}

void ClipboardHistoryController::beginTaskImportPresentation() {
    if (!isTaskImport_)
        return;
    // Work from the previous showing is stopped before the new epoch is issued. Selection, error
    // and filters are then cleared ahead of refresh(), so that the picker opens with nothing left
    // over from the last task.
    cancelPreview();
    cancelImport();
    importRole_->cancelImageOpening();
    presentationEpoch_ = QUuid::createUuid();
    isWindowClosed_ = false;
    list_->clear();
    collection_->clearLocalError();
    searchFilters_->reset();
    refresh();
}

void ClipboardHistoryController::returnToOrigin() {
    // All checks come before cancelImport(), so a refused return leaves a running import alone.
    if (isWindowClosed_ || hasSheet())
        return;
    if (canSwitchWorkspace && !canSwitchWorkspace())
        return;
    if (composing())
        return warnComposing();
    cancelImport();
    if (isTaskImport_) {
        // The callback is not called here for the picker: closing the window leads to
        // windowWillClose(), which calls it. Calling it here as well would return to the task
        // twice.
        if (ownWindow_)
            ownWindow_->close();
    } else if (onReturnToTask_) {
        onReturnToTask_();
    }
}

bool ClipboardHistoryController::windowShouldClose() {
    // The history window may close at any time. The picker refuses while text is being composed or
    // a sheet is open, and gives a warning just for the composition.
    if (!isTaskImport_)
        return true;
    if (composing()) {
        warnComposing();
        return false;
    }
    return !hasSheet();
}

std::optional<ClipboardHistoryEntry> ClipboardHistoryController::selectedEntry() const {
    const std::optional<QUuid>& focused = list_->selectedID();
    if (!focused)
        return std::nullopt;
    // Both collections are searched whatever the current filter, and a copy is returned, so the
    // caller's record survives a reload of the service. An ID found in neither gives no record.
    for (const auto* list : {&service_.entries(), &service_.trashedEntries()})
        for (const Entry& entry : *list)
            if (entry.id == *focused)
                return entry;
    return std::nullopt;
}

void ClipboardHistoryController::setStatus(const QString& key, bool error) {
    // A failure of the window's own work stays shown until the next command starts.
    collection_->setStatus(key, error);
}

// ---- window

void ClipboardHistoryController::beginPresentation() {
    // A new epoch is issued only after a close. Bringing an open window to the front keeps the old
    // one, so work already running there still counts.
    if (isWindowClosed_) {
        presentationEpoch_ = QUuid::createUuid();
        isWindowClosed_ = false;
    }
}

void ClipboardHistoryController::showWindow() {
    beginPresentation();
    if (ownWindow_) {
        // Asked for again, a minimized window comes back rather than staying in the taskbar.
        if (ownWindow_->isMinimized())
            ownWindow_->setWindowState(ownWindow_->windowState() & ~Qt::WindowMinimized);
        ownWindow_->show();
        ownWindow_->raise();
        ownWindow_->activateWindow();
    }
    // A busy service is not asked to reload again. refresh() runs in either case and shows the
    // records at hand without waiting.
    if (!service_.isBusy())
        service_.reload();
    refresh();
}

void ClipboardHistoryController::windowWillClose() {
    // The flag and the epoch change before anything is cancelled, so whatever reacts to the
    // cancelling already finds presents() false. The return to the task comes last, when all work
    // has been stopped.
    isWindowClosed_ = true;
    presentationEpoch_ = QUuid::createUuid();
    cancelPreview();
    importRole_->cancelImageOpening();
    cancelImport();
    if (isTaskImport_ && onReturnToTask_)
        onReturnToTask_();
}

void ClipboardHistoryController::installProductNavigation(QWidget* menuRow, std::function<void()> showHome) {
    if (navigation_)
        navigation_->install(menuRow, std::move(showHome), embedded_);
    else
        delete menuRow;
}

void ClipboardHistoryController::setReadingCard(std::optional<ClipboardReadingCard> card) {
    if (readingView_)
        readingView_->setReading(std::move(card));
}

void ClipboardHistoryController::installReadingReminderObservation(const QString& name, const void* sender) {
    // The stored ID is emptied as the old observer is removed, so repeated calls do not pile up
    // observers. A null sender thus serves to stop observing.
    environment_.center->removeObserver(std::exchange(readingObserver_, QUuid()));
    if (isTaskImport_ || !sender)
        return;
    readingObserver_ = environment_.center->addObserver(
        name, sender, this, [this](const Notification&) { refreshReadingReminderControls(); });
}

void ClipboardHistoryController::refreshReadingReminderControls() {
    if (readingView_)
        readingView_->refresh();
}

void ClipboardHistoryController::refreshLanguage() {
    refreshReadingReminderControls();
    taskActions_->refreshLanguage();
    const QString title =
        isTaskImport_ ? QStringLiteral("Import from clipboard") : QStringLiteral("Clipboard history");
    heading_->setText(tr(title));
    // The history window is titled "Zavo · " plus the translated title; the picker shows the title
    // alone.
    if (ownWindow_)
        ownWindow_->setWindowTitle(isTaskImport_ ? tr(title) : QStringLiteral("Zavo · ") + tr(title));
    if (importHint_)
        importHint_->setText(
            tr(QStringLiteral("Your editing task is preserved. Choose records, then import and return.")));
    if (explanation_)
        explanation_->setText(
            tr(QStringLiteral("Click a record to preview it. Check records for batch actions.")));
    list_->refreshLanguage();
    detailPane_->refreshLanguage();
    collection_->refreshLanguage();
    searchFilters_->refreshLanguage();
    clearing_->refreshLanguage();
    // The action bar's buttons are handled first and skipped in the search through the page, so
    // that none is refreshed twice.
    for (ActionButton* button : actionBar_->buttons())
        button->refreshLocalization();
    for (ActionButton* button : pageContent_->findChildren<ActionButton*>())
        if (!actionBar_->buttons().contains(button))
            button->refreshLocalization();
    // Placed after the loops so that the empty title is the last one set and the button keeps no
    // caption.
    refreshButton()->setTitle(QString());
    // A composition in the search field keeps its list: the rows follow when the editing ends.
    if (FieldCompositionWatch::shared().composing(search())) {
        // Remembers that the rows still have the old language; searchEditingEnded() catches up.
        // The batch controls and the preview do not disturb the field, so they are updated right
        // away.
        pendingLanguageRows_ = true;
        refreshBatchActions();
        refreshDetail();
        return;
    }
    pendingLanguageRows_ = false;
    refresh();
}

int ClipboardHistoryController::segment() const {
    return searchFilters_->segment();
}

bool ClipboardHistoryController::showsRecycleBin() const {
    // Index 5 means the recycle bin on the history page alone. In the picker the same index leaves
    // the active records as the source.
    return !isTaskImport_ && segment() == 5;
}

void ClipboardHistoryController::filterChanged(int) {
    refresh();
}

void ClipboardHistoryController::searchEditingEnded() {
    // Does nothing after an ordinary edit, since searchEdited has already refreshed the list; it
    // acts when a language change was put off.
    if (!pendingLanguageRows_)
        return;
    pendingLanguageRows_ = false;
    refresh();
}

void ClipboardHistoryController::resetSearchAndFilters() {
    searchFilters_->reset();
    refresh();
}

void ClipboardHistoryController::refresh() {
    const QString query = searchFilters_->query();
    const int chosen = segment();
    const bool trash = showsRecycleBin();
    const std::vector<Entry>& source = trash ? service_.trashedEntries() : service_.entries();
    // Comes first because the steps below read the visible and checked records from the list. Run
    // earlier, they would describe the previous filter.
    list_->show(ClipboardRecordList::filtered(source, chosen, query));

    previewPane()->setHidden(visibleEntries().empty());
    // The last argument tells whether a search or filter narrows the list. An empty query in
    // segment 0 gives false; an empty query in segment 2 gives true. The size is that of the
    // unfiltered source, so an empty history can be told from a search without hits.
    list_->showEmptyState(source.size(), trash, !(query.isEmpty() && chosen == 0));
    refreshSelectAll();
    refreshCollectionControls();
    refreshStatusLine();
    refreshBatchActions();
    refreshDetail();
    searchFilters_->showSegment(chosen);
}

void ClipboardHistoryController::refreshSelectAll() {
    list_->refreshSelectAll(service_.isBusy());
}

void ClipboardHistoryController::refreshCollectionControls() {
    const bool busy = service_.isBusy();
    const bool paused = savingPaused();
    collection_->refreshSwitches(paused);
    refreshButton()->setCommandEnabled(!busy);
    // These three add records, so a pause disables them too. The refresh button above merely reads
    // and depends on busy alone.
    for (ActionButton* button : {addButton_, importButton_, captureButton_})
        button->setCommandEnabled(!busy && !paused);
    const bool trash = showsRecycleBin();
    const auto& active = service_.entries();
    // In the recycle bin any record makes clearing available. Among active records one without
    // protection is needed: three protected records leave it disabled, and a fourth unprotected
    // one enables it.
    clearing_->refreshClearing(!busy &&
                                   (trash ? !service_.trashedEntries().empty()
                                          : std::any_of(active.begin(), active.end(),
                                                        [](const Entry& e) { return !e.isProtected(); })),
                               trash);
}

void ClipboardHistoryController::refreshStatusLine() {
    collection_->refreshStatusLine(importing(), savingPaused());
}

void ClipboardHistoryController::refreshInlineActions() {
    // Passes on the text of the selection count, so refreshBatchActions() calls this after setting
    // that text.
    list_->placeActions(*actionBar_, !isTaskImport_, selectionCount()->text());
}

void ClipboardHistoryController::refreshBatchActions() {
    if (retention())
        clearing_->refreshRetention(service_.trashRetentionDays(), service_.isBusy());
    const std::vector<Entry> checked = checkedVisibleEntries();
    // Counts checked records that are visible under the current filter. The clear button below
    // goes by selectedIDs() instead, so it would still work for a selection that is not in view.
    const std::size_t n = checked.size();
    const bool busy = service_.isBusy();
    const bool trash = showsRecycleBin();
    selectionCount()->setText(tr(QStringLiteral("Selected")) + QStringLiteral(": ") + QString::number(n));
    selectionCount()->setHidden(n == 0);
    refreshSelectAll();
    clearSelectionButton()->setCommandEnabled(!busy && !selectedIDs().isEmpty());
    clearSelectionButton()->setHidden(selectedIDs().isEmpty());

    taskActions_->refresh(checked, !busy && !importing(), bool(onImportSelection), bool(onInsertText));

    actionBar_->refresh(checked, busy, trash);
    refreshInlineActions();
}

void ClipboardHistoryController::cancelPreview() {
    detailPane_->cancelPreview();
}

void ClipboardHistoryController::refreshDetail() {
    // A change notification can arrive after the window was closed. Filling the pane then would
    // start loading an image for nobody.
    if (isWindowClosed_)
        return cancelPreview();
    ClipboardDetailState state;
    state.busy = service_.isBusy();
    state.savingPaused = savingPaused();
    state.canInsertText = bool(onInsertText);
    // Allows one image opening at a time, and none without an editor callback.
    state.canOpenImage = !openingImage() && onEditImage;
    detailPane_->show(selectedEntry(), state);
}

// ---- list commands

void ClipboardHistoryController::toggleChecked(const QUuid& id) {
    if (service_.isBusy())
        return;
    // toggle() reports whether to redraw; a refusal leaves the page as it is.
    if (list_->toggle(id))
        refresh();
}

void ClipboardHistoryController::doubleClickRecord(int row) {
    // The row may no longer exist by the time it arrives here. With three visible records, rows 0
    // to 2 pass and row 3 is ignored.
    if (row < 0 || std::size_t(row) >= visibleEntries().size())
        return;
    // In the picker a double click checks or unchecks the row. On the history page it copies the
    // focused record, which copySelected() looks up itself rather than taking the row.
    if (isTaskImport_)
        toggleChecked(visibleEntries()[std::size_t(row)].id);
    else
        copySelected();
}

void ClipboardHistoryController::selectAllVisible() {
    if (service_.isBusy())
        return;
    if (list_->toggleAll())
        refresh();
}

void ClipboardHistoryController::clearSelection() {
    if (service_.isBusy())
        return;
    list_->clear();
    refresh();
}

void ClipboardHistoryController::favoriteSelection() {
    // This and the next two commands work on the checked visible records, not on the focused one;
    // the action bar carries them out.
    if (!service_.isBusy())
        actionBar_->favorite(checkedVisibleEntries());
}

void ClipboardHistoryController::pinSelection() {
    if (!service_.isBusy())
        actionBar_->pin(checkedVisibleEntries());
}

void ClipboardHistoryController::restoreSelection() {
    if (!service_.isBusy())
        actionBar_->restore(checkedVisibleEntries());
}

void ClipboardHistoryController::copySelected() {
    if (service_.isBusy())
        return;
    // Copies the focused record, whatever is checked, and refuses one in the recycle bin. An
    // earlier failure is cleared first, so the status line can follow the new command.
    if (const auto entry = selectedEntry(); entry && !entry->isInTrash()) {
        collection_->clearLocalError();
        service_.copy(*entry);
    }
}

void ClipboardHistoryController::collectClipboard() {
    if (service_.isBusy())
        return;
    collection_->clearLocalError();
    service_.saveCurrentClipboard();
}

std::vector<ClipboardHistoryEntry> ClipboardHistoryController::deletionCandidates() const {
    // Checked records take precedence. With two checked and a third focused, the two are returned;
    // with none checked, the focused one; with neither, an empty list.
    std::vector<Entry> records = checkedVisibleEntries();
    if (records.empty())
        if (const auto entry = selectedEntry())
            records.push_back(*entry);
    return records;
}

void ClipboardHistoryController::retentionChanged(int index) {
    // The chooser already shows the new choice at this point. Refreshing sets it back to the
    // retention the service really has.
    if (service_.isBusy())
        return refresh();
    service_.setTrashRetentionDays(ClipboardClearingRow::retentionDays(index));
    refresh();
}

bool ClipboardHistoryController::savingPaused() const {
    return sheets_->savingPaused();
}

void ClipboardHistoryController::requestDelete(const std::vector<Entry>& records) {
    sheets_->requestDelete(records);
}

void ClipboardHistoryController::clearOrdinaryRecords() {
    // What is on screen decides what is cleared: the recycle bin while it is shown, the ordinary
    // records otherwise.
    sheets_->clearRecords(showsRecycleBin());
}

// ---- record commands

void ClipboardHistoryController::editRecord(const std::optional<Entry>& record) {
    sheets_->editRecord(record);
}

void ClipboardHistoryController::chooseImage(const std::optional<Entry>& replacing) {
    sheets_->chooseImage(replacing);
}

void ClipboardHistoryController::applySelectedText() {
    if (composing())
        return warnComposing();
    if (hasSheet())
        return;
    std::vector<Entry> checked = checkedVisibleEntries();
    const auto active = [](const Entry& e) {
        return !e.isInTrash();
    };
    // With an import callback the selection is imported asynchronously, and the insertion further
    // down is not tried, even if the import is refused.
    if (onImportSelection) {
        // The test for an empty selection is needed, because std::all_of returns true for no
        // elements. A selection exactly at the maximum passes; one record in the recycle bin
        // rejects the whole selection.
        if (isWindowClosed_ || service_.isBusy() || importing() || checked.empty() ||
            checked.size() > std::size_t(maximumImportRecords) ||
            !std::all_of(checked.begin(), checked.end(), active))
            return;
        // Asked after the local checks, so the program is not consulted about a selection that
        // would be refused anyway.
        if (canSwitchWorkspace && !canSwitchWorkspace())
            return;
        // Marks the import as begun before the two refreshes, so that they draw the controls for a
        // running import. The work itself starts last and is given the epoch, which ties its
        // result to this showing of the window.
        importRole_->beginImport();
        refreshBatchActions();
        refreshDetail();
        setStatus(QStringLiteral("Importing selection…"));
        importRole_->runImport(std::move(checked), presentationEpoch_, onImportSelection);
        return;
    }
    // Without an import the texts go straight into the task's text tool, joined line by line.
    if (isWindowClosed_ || service_.isBusy() || checked.empty())
        return;
    // Texts alone can be inserted, and a mixed selection is refused as a whole: one image among
    // five records stops it.
    if (!std::all_of(checked.begin(), checked.end(),
                     [&](const Entry& e) { return active(e) && e.kind == ClipboardContentKind::text; }))
        return;
    if (!onInsertText)
        return;
    if (canSwitchWorkspace && !canSwitchWorkspace())
        return;
    QStringList texts;
    // A record without text adds nothing, not even an empty line.
    for (const Entry& entry : checked)
        if (entry.text)
            texts << QString::fromStdString(*entry.text);
    const QString joined = texts.join(QLatin1Char('\n'));
    // The limit is on UTF-8 bytes, not on QString's length: "é" is one unit but two bytes. The
    // joining newlines count as well, so "a" and "b" make three bytes. A text of exactly the limit
    // is accepted.
    if (std::size_t(joined.toUtf8().size()) > maximumInsertedTextBytes)
        return setStatus(QStringLiteral("Clipboard text exceeds the 1 MB limit."), true);
    onInsertText(joined);
}

void ClipboardHistoryController::cancelImport() {
    importRole_->cancelImport();
}

bool ClipboardHistoryController::presents(const QUuid& epoch) const {
    // Work started in an earlier showing carries that showing's epoch. It fails here even if the
    // window is open again, so its result is not applied to a new task.
    return !isWindowClosed_ && presentationEpoch_ == epoch;
}

void ClipboardHistoryController::importStopped() {
    // The status line no longer tells of an import that stopped.
    if (!collection_->hasLocalError())
        refreshStatusLine();
}

void ClipboardHistoryController::importFinished() {
    // Both depend on whether an import is running, so they are redrawn now that it has ended. The
    // list has not changed and is left alone.
    refreshBatchActions();
    refreshDetail();
}

void ClipboardHistoryController::imageOpeningFinished() {
    // Updates canOpenImage, so the annotate button can be used again once openingImage() is false.
    refreshDetail();
}

void ClipboardHistoryController::openSelectedImage() {
    const auto record = selectedEntry();
    // The record is tested for presence before its kind is read. The remaining tests repeat what
    // the button's state shows, since that may be older than the service's.
    if (isWindowClosed_ || openingImage() || service_.isBusy() || !record ||
        record->kind != ClipboardContentKind::image || record->isInTrash() || !onEditImage)
        return;
    // The same order as for an import: mark the opening, redraw so that the annotate button is
    // disabled, then start the work. A second press then ends at the check above.
    importRole_->beginImageOpening();
    refreshDetail();
    importRole_->runImageOpening(*record, presentationEpoch_, onEditImage);
}

} // namespace zavo
