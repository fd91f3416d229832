#include "Clipboard/ClipboardHistoryController.h"

#include "Canvas/FieldCompositionWatch.h"
#include "Clipboard/ClipboardRecordActions.h"
#include "Clipboard/ClipboardRecordEditor.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "Clipboard/ClipboardRecordText.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Localization/Localizer.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {
namespace {

constexpr const char* privacyPausedKey = "clipboardPrivacyPaused";
constexpr const char* confirmPermanentDeleteKey = "clipboardConfirmPermanentDelete";
constexpr const char* retentionKeys[] = {"Keep trash until emptied", "Delete trash after 7 days",
                                         "Delete trash after 30 days"};

const Localizer& interfaceLocalizer() {
    static Localizer english;
    const Localizer* installed = KitServices::current().localizer;
    return installed ? *installed : english;
}

// Closing the controller's own window is its delegate's "will close".
class CloseWatch : public QObject {
public:
    CloseWatch(QWidget* window, std::function<void()> closed) : QObject(window), closed_(std::move(closed)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && closed_)
            closed_();
        return false;
    }

private:
    std::function<void()> closed_;
};

void defaultAlert(QWidget* window, const ClipboardAlert& alert, std::function<void(int)> completion) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QString(), alert.message, QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("clipboard-alert"));
    box->setInformativeText(alert.informativeText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QList<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons)
        buttons << box->addButton(title,
                                  buttons.isEmpty() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, buttons, completion] { completion(int(buttons.indexOf(box->clickedButton()))); });
    box->open();
}

void defaultChooseImage(QWidget* window, const QString& title,
                        std::function<void(std::optional<QString>)> done) {
    // The image types the program imports, whatever the case of their extension.
    QStringList patterns;
    for (const char* extension : {"png", "jpg", "jpeg", "heic", "heif", "tif", "tiff", "gif", "bmp"})
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension)
                 << QStringLiteral("*.") + QString::fromLatin1(extension).toUpper();
    auto* dialog = new QFileDialog(window, title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' '))));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.first())
                                                             : std::nullopt);
    });
    dialog->open();
}

} // namespace

ClipboardHistoryController::ClipboardHistoryController(ClipboardHistoryService& service, QWidget* hostWindow,
                                                       bool taskImport, Environment environment)
    : service_(service), environment_(std::move(environment)), isTaskImport_(taskImport),
      embedded_(!taskImport && hostWindow) {
    if (!environment_.defaults)
        environment_.defaults = &UserDefaults::standard();
    if (!environment_.center)
        environment_.center = KitServices::current().center ? KitServices::current().center
                                                            : &NotificationCenter::defaultCenter();
    pageContent_ = new QWidget;
    pageContent_->setObjectName(QStringLiteral("clipboard-page"));
    if (embedded_) {
        window_ = hostWindow;
    } else {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QString::fromLatin1(taskImport ? taskImportIdentifier : windowIdentifier));
        window->resize(taskImport ? QSize(880, 680) : QSize(1000, 660));
        window->setMinimumSize(500, 520);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pageContent_);
        new CloseWatch(window, [this] { windowWillClose(); });
        window_ = window;
        ownWindow_ = window;
    }
    build();
    serviceObserver_ = environment_.center->addObserver(
        QString::fromLatin1(ClipboardHistoryService::didChangeNotification), &service_, this,
        [self = QPointer<ClipboardHistoryController>(this)](const Notification&) {
            if (self)
                self->refresh();
        });
    refreshLanguage();
    if (ownWindow_)
        if (QScreen* screen = QGuiApplication::primaryScreen())
            ownWindow_->move(screen->availableGeometry().center() - ownWindow_->rect().center());
}

ClipboardHistoryController::~ClipboardHistoryController() {
    environment_.center->removeObserver(serviceObserver_);
    cancelImport();
    if (imageOpeningCancellation_)
        imageOpeningCancellation_->cancel();
    if (editor_)
        delete editor_.data();
    if (ownWindow_)
        delete ownWindow_.data();
    else
        delete pageContent_;
}

ClipboardRecordEditor* ClipboardHistoryController::editor() const {
    return editor_.data();
}

// ---- construction

void ClipboardHistoryController::build() {
    auto* page = new QVBoxLayout(pageContent_);
    page->setContentsMargins(16, 16, 16, 16);
    page->setSpacing(8);
    heading_ = new QLabel(pageContent_);
    QFont headingFont = heading_->font();
    headingFont.setPixelSize(20);
    headingFont.setWeight(QFont::DemiBold);
    heading_->setFont(headingFont);
    page->addWidget(heading_);

    status_ = new QLabel(pageContent_);
    status_->setObjectName(QStringLiteral("clipboard-status"));
    status_->setWordWrap(true);
    page->addWidget(status_);

    batchActions_ = new ClipboardRecordActions;
    batchActions_->setObjectName(QStringLiteral("clipboard-batch-actions"));
    batchActionHost_ = new QWidget(pageContent_);
    batchActionHost_->setObjectName(QStringLiteral("clipboard-batch-host"));
    batchHostLayout_ = new QVBoxLayout(batchActionHost_);
    batchHostLayout_->setContentsMargins(0, 0, 0, 0);
    batchActionHost_->hide();
    page->addWidget(batchActionHost_);

    QPointer<ClipboardHistoryController> self(this);
    auto button = [&](const char* key, const char* symbol, std::function<void()> action) {
        auto* made = new ActionButton(QString::fromUtf8(key), QString::fromUtf8(symbol), std::move(action));
        made->setCommandRole(ActionButton::CommandRole::quiet);
        actionButtons_ << made;
        return made;
    };
    if (!isTaskImport_) {
        button("Copy", "doc.on.doc", [self] {
            if (self)
                self->copySelected();
        });
        // Edits the focused record; without one there is nothing to edit (no record would mean a new text).
        button("Edit", "pencil", [self] {
            if (self)
                if (const auto entry = self->selectedEntry())
                    self->editRecord(entry);
        });
        button("Delete", "trash", [self] {
            if (self)
                self->requestDelete(self->deletionCandidates());
        });
    }
    batchActions_->configure({actionButtons_.begin(), actionButtons_.end()});

    auto rows = [this] {
        return int(visibleEntries_.size());
    };
    auto lookup = [this](int row) {
        ClipboardRecordRowState state;
        if (row < 0 || std::size_t(row) >= visibleEntries_.size())
            return state;
        const Entry& record = visibleEntries_[std::size_t(row)];
        state.record = &record;
        state.checked = selectedIDs_.contains(record.id);
        state.hostsActions = inlineActionID_ == record.id;
        state.enabled = !service_.isBusy();
        return state;
    };
    table_ = new ClipboardRecordTable(pageContent_);
    model_ = new ClipboardRecordModel(rows, lookup, table_);
    delegate_ = new ClipboardRecordDelegate(lookup, table_);
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setColumnWidth(0, 30);
    table_->onSelectAll = [self] {
        if (self)
            self->selectAllVisible();
    };
    table_->onWidthChanged = [self] {
        if (self)
            self->refreshInlineActions();
    };
    if (!isTaskImport_) {
        table_->onCopy = [self] {
            if (self)
                self->copySelected();
        };
        table_->onDelete = [self] {
            if (self)
                self->requestDelete(self->deletionCandidates());
        };
    }
    table_->onCheckClicked = [self](int row) {
        if (self && row >= 0 && std::size_t(row) < self->visibleEntries_.size())
            self->toggleChecked(self->visibleEntries_[std::size_t(row)].id);
    };
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { doubleClickRecord(index.row()); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableSelectionChanged(); });
    page->addWidget(table_, 1);

    if (!isTaskImport_) {
        retention_ = new QComboBox(pageContent_);
        retention_->setObjectName(QStringLiteral("clipboard-trash-retention"));
        connect(retention_, &QComboBox::activated, this, [this](int index) { retentionChanged(index); });
        page->addWidget(retention_, 0, Qt::AlignLeft);
    }
}

void ClipboardHistoryController::setOnReturnToTask(std::function<void()> callback) {
    onReturnToTask_ = std::move(callback);
    refreshLanguage();
}

QString ClipboardHistoryController::tr(const QString& key) const {
    return interfaceLocalizer().string(key);
}

QString ClipboardHistoryController::errorText(const std::exception_ptr& error) const {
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

bool ClipboardHistoryController::savingPaused() const {
    const auto value = environment_.defaults->object(QString::fromLatin1(privacyPausedKey));
    return value && value->toBool();
}

bool ClipboardHistoryController::hasSheet() const {
    return sheetOpen_ || editor_;
}

bool ClipboardHistoryController::canCompleteImport() const {
    if (isWindowClosed_ || !window_ || hasSheet())
        return false;
    QWidget* focus = QApplication::focusWidget();
    return !(focus && window_->isAncestorOf(focus) && FieldCompositionWatch::shared().composing(focus));
}

std::optional<int> ClipboardHistoryController::rowOf(const QUuid& id) const {
    for (std::size_t i = 0; i < visibleEntries_.size(); ++i)
        if (visibleEntries_[i].id == id)
            return int(i);
    return std::nullopt;
}

std::optional<ClipboardHistoryEntry> ClipboardHistoryController::selectedEntry() const {
    if (!selectedID_)
        return std::nullopt;
    for (const auto* list : {&service_.entries(), &service_.trashedEntries()})
        for (const Entry& entry : *list)
            if (entry.id == *selectedID_)
                return entry;
    return std::nullopt;
}

void ClipboardHistoryController::setStatus(const QString& key, bool error) {
    status_->setText(key.isEmpty() ? QString() : tr(key));
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText,
                     error ? QColor(255, 59, 48) : pageContent_->palette().color(QPalette::WindowText));
    status_->setPalette(palette);
}

// ---- window

void ClipboardHistoryController::showWindow() {
    if (isWindowClosed_) {
        presentationEpoch_ = QUuid::createUuid();
        isWindowClosed_ = false;
    }
    if (ownWindow_) {
        ownWindow_->show();
        ownWindow_->raise();
        ownWindow_->activateWindow();
    }
    if (!service_.isBusy())
        service_.reload();
    refresh();
}

void ClipboardHistoryController::windowWillClose() {
    isWindowClosed_ = true;
    presentationEpoch_ = QUuid::createUuid();
    if (imageOpeningCancellation_)
        imageOpeningCancellation_->cancel();
    imageOpeningCancellation_.reset();
    imageOpeningID_.reset();
    cancelImport();
    if (isTaskImport_ && onReturnToTask_)
        onReturnToTask_();
}

void ClipboardHistoryController::refreshLanguage() {
    const QString title =
        isTaskImport_ ? QStringLiteral("Import from clipboard") : QStringLiteral("Clipboard history");
    heading_->setText(tr(title));
    if (ownWindow_)
        ownWindow_->setWindowTitle(isTaskImport_ ? tr(title) : QStringLiteral("Zavo · ") + tr(title));
    table_->setAccessibleName(tr(QStringLiteral("Clipboard records")));
    if (retention_) {
        const QSignalBlocker quiet(retention_);
        retention_->clear();
        for (const char* key : retentionKeys)
            retention_->addItem(tr(QString::fromUtf8(key)));
        retention_->setAccessibleName(tr(QStringLiteral("Recycle bin retention")));
    }
    for (ActionButton* button : actionButtons_)
        button->refreshLocalization();
    QWidget* focus = QApplication::focusWidget();
    if (focus && pageContent_->isAncestorOf(focus) && FieldCompositionWatch::shared().composing(focus)) {
        pendingLanguageRows_ = true;
        refreshBatchActions();
        refreshDetail();
        return;
    }
    pendingLanguageRows_ = false;
    refresh();
}

void ClipboardHistoryController::refresh() {
    // Pinned records first, then the latest change first; ties keep the service's order.
    std::vector<Entry> rows = service_.entries();
    std::stable_sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) {
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        return a.updatedAt.sinceReferenceDate > b.updatedAt.sinceReferenceDate;
    });
    visibleEntries_ = std::move(rows);
    QSet<QUuid> visible;
    for (const Entry& entry : visibleEntries_)
        visible.insert(entry.id);
    selectedIDs_.intersect(visible);
    if (selectedID_ && !selectedEntry())
        selectedID_.reset();

    reloading_ = true;
    model_->reload();
    reselectRows();
    reloading_ = false;
    refreshInlineActions();
    refreshBatchActions();
    refreshDetail();
}

void ClipboardHistoryController::reselectRows() {
    QItemSelection selection;
    for (std::size_t row = 0; row < visibleEntries_.size(); ++row)
        if (selectedIDs_.contains(visibleEntries_[row].id))
            selection.select(model_->index(int(row), 0), model_->index(int(row), 1));
    QItemSelectionModel* model = table_->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (selectedID_)
        if (auto row = rowOf(*selectedID_))
            model->setCurrentIndex(model_->index(*row, 1), QItemSelectionModel::NoUpdate);
}

void ClipboardHistoryController::refreshInlineActions() {
    const std::optional<QUuid> previous = inlineActionID_;
    inlineActionID_.reset();
    if (!isTaskImport_ && selectedIDs_.size() == 1)
        inlineActionID_ = *selectedIDs_.begin();
    const bool batch = selectedIDs_.size() >= 2;
    if (batch) {
        table_->setInlineActions(nullptr, -1);
        if (batchActions_->parentWidget() != batchActionHost_) {
            batchActions_->setParent(batchActionHost_);
            batchHostLayout_->addWidget(batchActions_);
        }
        batchActions_->show();
    } else if (inlineActionID_) {
        batchHostLayout_->removeWidget(batchActions_);
        table_->setInlineActions(batchActions_, rowOf(*inlineActionID_).value_or(-1));
    } else {
        table_->setInlineActions(nullptr, -1);
        batchActions_->hide();
    }
    batchActionHost_->setVisible(batch);
    reloading_ = true;
    QList<int> rows;
    for (const auto& id : {previous, inlineActionID_})
        if (id)
            if (auto row = rowOf(*id))
                rows << *row;
    table_->applyRowHeights(
        [this](int row) { return inlineActionID_ == visibleEntries_[std::size_t(row)].id; });
    model_->rowsChanged(rows);
    reloading_ = false;
}

void ClipboardHistoryController::refreshBatchActions() {
    if (retention_) {
        const int days = service_.trashRetentionDays();
        const QSignalBlocker quiet(retention_);
        retention_->setCurrentIndex(days == 30 ? 2 : days == 7 ? 1 : 0);
        retention_->setEnabled(!service_.isBusy());
    }
    const bool busy = service_.isBusy();
    for (ActionButton* button : actionButtons_)
        button->setCommandEnabled(!busy && !selectedIDs_.isEmpty());
}

// The preview pane is the window's detail half; the list keeps it informed.
void ClipboardHistoryController::refreshDetail() {}

// ---- list commands

void ClipboardHistoryController::tableSelectionChanged() {
    if (reloading_)
        return;
    QSet<QUuid> ids;
    std::optional<QUuid> last;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (index.row() >= 0 && std::size_t(index.row()) < visibleEntries_.size()) {
            ids.insert(visibleEntries_[std::size_t(index.row())].id);
            last = visibleEntries_[std::size_t(index.row())].id;
        }
    selectedIDs_ = ids;
    // The focus is the row the user chose last; when that row was just deselected, another selected one.
    const QModelIndex current = table_->selectionModel()->currentIndex();
    if (current.isValid() && table_->selectionModel()->isRowSelected(current.row()) &&
        std::size_t(current.row()) < visibleEntries_.size())
        selectedID_ = visibleEntries_[std::size_t(current.row())].id;
    else
        selectedID_ = last;
    didSelectInitialRecord_ = true;
    refresh();
}

void ClipboardHistoryController::toggleChecked(const QUuid& id) {
    if (service_.isBusy() || !rowOf(id))
        return;
    if (selectedIDs_.contains(id)) {
        selectedIDs_.remove(id);
    } else {
        selectedIDs_.insert(id);
        selectedID_ = id;
    }
    didSelectInitialRecord_ = true;
    refresh();
}

void ClipboardHistoryController::doubleClickRecord(int row) {
    if (row < 0 || std::size_t(row) >= visibleEntries_.size())
        return;
    if (isTaskImport_)
        toggleChecked(visibleEntries_[std::size_t(row)].id);
    else
        copySelected();
}

void ClipboardHistoryController::selectAllVisible() {
    if (service_.isBusy() || visibleEntries_.empty())
        return;
    const bool all = std::all_of(visibleEntries_.begin(), visibleEntries_.end(),
                                 [this](const Entry& entry) { return selectedIDs_.contains(entry.id); });
    for (const Entry& entry : visibleEntries_) {
        if (all)
            selectedIDs_.remove(entry.id);
        else
            selectedIDs_.insert(entry.id);
    }
    didSelectInitialRecord_ = true;
    refresh();
}

void ClipboardHistoryController::copySelected() {
    if (const auto entry = selectedEntry())
        service_.copy(*entry);
}

std::vector<ClipboardHistoryEntry> ClipboardHistoryController::deletionCandidates() const {
    std::vector<Entry> records;
    for (const Entry& entry : visibleEntries_)
        if (selectedIDs_.contains(entry.id))
            records.push_back(entry);
    if (records.empty())
        if (const auto entry = selectedEntry())
            records.push_back(*entry);
    return records;
}

void ClipboardHistoryController::presentAlert(const ClipboardAlert& alert,
                                              std::function<void(int)> completion) {
    sheetOpen_ = true;
    QPointer<ClipboardHistoryController> self(this);
    auto done = [self, completion = std::move(completion)](int answer) {
        if (self)
            self->sheetOpen_ = false;
        completion(answer);
    };
    if (environment_.presentAlert)
        environment_.presentAlert(window_, alert, std::move(done));
    else
        defaultAlert(window_, alert, std::move(done));
}

void ClipboardHistoryController::requestDelete(const std::vector<Entry>& records) {
    if (!window_ || service_.isBusy() || records.empty())
        return;
    const bool permanent =
        std::all_of(records.begin(), records.end(), [](const Entry& e) { return e.isInTrash(); });
    QSet<QUuid> ids;
    for (const Entry& entry : records)
        ids.insert(entry.id);
    QPointer<ClipboardHistoryController> self(this);
    auto remove = [self, permanent, ids] {
        if (!self || self->service_.isBusy())
            return;
        std::vector<Entry> chosen;
        for (const Entry& entry : permanent ? self->service_.trashedEntries() : self->service_.entries())
            if (ids.contains(entry.id))
                chosen.push_back(entry);
        if (permanent)
            self->service_.permanentlyDelete(chosen);
        else
            self->service_.deleteRecords(chosen);
    };
    if (permanent) {
        const auto confirm = environment_.defaults->object(QString::fromLatin1(confirmPermanentDeleteKey));
        if (confirm && confirm->type() == DefaultsValue::Type::boolean && !*confirm->boolean())
            return remove();
    }
    ClipboardAlert alert;
    alert.message = tr(permanent ? QStringLiteral("Delete selected clipboard records?")
                                 : QStringLiteral("Move selected records to recycle bin?"));
    QStringList titles;
    for (std::size_t i = 0; i < std::min<std::size_t>(records.size(), 3); ++i)
        titles << ClipboardRecordText::firstCharacters(
            ClipboardRecordText::displayTitle(records[i], interfaceLocalizer()),
            ClipboardRecordText::alertTitleCharacters);
    alert.informativeText = tr(permanent ? QStringLiteral("This permanently deletes the selected saved "
                                                          "records. The system clipboard is unchanged.")
                                         : QStringLiteral("Selected records can be restored from the recycle "
                                                          "bin. The system clipboard is unchanged.")) +
                            QStringLiteral("\n\n") + QString::number(records.size()) + QStringLiteral(" · ") +
                            titles.join(QLatin1Char('\n'));
    alert.buttons = {tr(QStringLiteral("Cancel")), tr(QStringLiteral("Delete"))};
    presentAlert(alert, [remove](int answer) {
        if (answer == 1)
            remove();
    });
}

void ClipboardHistoryController::clearOrdinaryRecords() {
    if (!window_ || service_.isBusy())
        return;
    const bool trash = showsRecycleBin();
    ClipboardAlert alert;
    alert.message = tr(trash ? QStringLiteral("Empty recycle bin?")
                             : QStringLiteral("Clear ordinary clipboard records?"));
    alert.informativeText =
        tr(trash ? QStringLiteral("All records in the recycle bin will be permanently deleted.")
                 : QStringLiteral("Ordinary records move to the recycle bin. Favorites and pinned records "
                                  "remain available."));
    alert.buttons = {tr(QStringLiteral("Cancel")), tr(QStringLiteral("Clear"))};
    QPointer<ClipboardHistoryController> self(this);
    presentAlert(alert, [self, trash](int answer) {
        if (answer != 1 || !self)
            return;
        if (trash)
            self->service_.emptyTrash();
        else
            self->service_.clearUnprotected();
    });
}

void ClipboardHistoryController::retentionChanged(int index) {
    static constexpr int days[] = {0, 7, 30};
    service_.setTrashRetentionDays(days[std::clamp(index, 0, 2)]);
    refresh();
}

// ---- record commands

void ClipboardHistoryController::editRecord(const std::optional<Entry>& record) {
    if (!window_ || editor_ || service_.isBusy() || savingPaused())
        return;
    auto* editor = new ClipboardRecordEditor(record, window_);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor_ = editor;
    QPointer<ClipboardHistoryController> self(this);
    QPointer<ClipboardRecordEditor> sheet(editor);
    const std::optional<QUuid> id = record ? std::optional<QUuid>(record->id) : std::nullopt;
    editor->submit = [self, sheet, id](const ClipboardRecordEditorValues& values) {
        if (!self || !sheet)
            return;
        ClipboardHistoryService& service = self->service_;
        if (service.isBusy())
            return sheet->showError(QStringLiteral("Updating clipboard history…"));
        if (self->savingPaused())
            return sheet->showError(QStringLiteral("Clipboard saving is paused."));
        auto completion = [self, sheet](bool saved) {
            if (!self || !sheet)
                return;
            sheet->setSaving(false);
            if (saved)
                return void(sheet->accept());
            sheet->showError(self->service_.lastError().value_or(
                QStringLiteral("Clipboard changes could not be saved. Try again.")));
        };
        if (!id) {
            sheet->setSaving(true);
            return service.addText(values.text.value_or(std::string()), values.title, values.tags,
                                   completion);
        }
        const auto& live = service.entries();
        const auto current =
            std::find_if(live.begin(), live.end(), [&](const Entry& e) { return e.id == *id; });
        if (current == live.end())
            return sheet->showError(QStringLiteral("Clipboard changes could not be saved. Try again."));
        sheet->setSaving(true);
        service.update(*current, values.title, values.text, values.tags, completion);
    };
    editor->cancel = [sheet] {
        if (sheet)
            sheet->QDialog::reject();
    };
    editor->open();
}

void ClipboardHistoryController::chooseImage(const std::optional<Entry>& replacing) {
    if (!window_ || service_.isBusy() || savingPaused())
        return;
    const QString title = tr(replacing ? QStringLiteral("Replace image…") : QStringLiteral("Import image…"));
    QPointer<ClipboardHistoryController> self(this);
    const std::optional<QUuid> id = replacing ? std::optional<QUuid>(replacing->id) : std::nullopt;
    sheetOpen_ = true;
    auto done = [self, id](std::optional<QString> path) {
        if (!self)
            return;
        self->sheetOpen_ = false;
        if (!path)
            return;
        if (!id)
            return self->service_.addImage(*path);
        for (const Entry& entry : self->service_.entries())
            if (entry.id == *id)
                return self->service_.replaceImage(entry, *path);
    };
    if (environment_.chooseImageFile)
        environment_.chooseImageFile(window_, title, std::move(done));
    else
        defaultChooseImage(window_, title, std::move(done));
}

void ClipboardHistoryController::applySelectedText() {
    std::vector<Entry> checked;
    for (const Entry& entry : visibleEntries_)
        if (selectedIDs_.contains(entry.id))
            checked.push_back(entry);
    if (!isTaskImport_) {
        QStringList texts;
        for (const Entry& entry : checked)
            if (entry.kind == ClipboardContentKind::text && entry.text)
                texts << QString::fromStdString(*entry.text);
        const QString joined = texts.join(QLatin1Char('\n'));
        if (std::size_t(joined.toUtf8().size()) > maximumInsertedTextBytes)
            return setStatus(QStringLiteral("Clipboard text exceeds the 1 MB limit."), true);
        if (!joined.isEmpty() && onInsertText)
            onInsertText(joined);
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus && window_ && window_->isAncestorOf(focus) &&
        FieldCompositionWatch::shared().composing(focus)) {
        if (environment_.warn)
            environment_.warn(tr(QStringLiteral("Finish composing text first")));
        return;
    }
    const bool inTrash =
        std::any_of(checked.begin(), checked.end(), [](const Entry& e) { return e.isInTrash(); });
    if (hasSheet() || isWindowClosed_ || service_.isBusy() || importID_ || checked.empty() ||
        checked.size() > std::size_t(maximumImportRecords) || inTrash)
        return;
    const QUuid epoch = presentationEpoch_;
    const QUuid id = QUuid::createUuid();
    importID_ = id;
    importCancellation_ = OperationCancellation::make();
    setStatus(QStringLiteral("Importing selection…"));
    refreshBatchActions();
    refreshDetail();
    runImport(std::move(checked), importCancellation_, id, epoch, onImportSelection);
}

void ClipboardHistoryController::runImport(std::vector<Entry> records,
                                           std::shared_ptr<OperationCancellation> token, QUuid id,
                                           QUuid epoch, ImportHandler handler) {
    struct Run {
        std::vector<Entry> records;
        std::vector<ClipboardTaskItem> items;
        std::size_t next = 0;
    };
    auto run = std::make_shared<Run>();
    run->records = std::move(records);
    QPointer<ClipboardHistoryController> self(this);
    auto fail = [self, id](std::exception_ptr error) {
        if (!self)
            return;
        if (!isCancellation(error) && self->importID_ == id)
            self->setStatus(self->errorText(error), true);
        self->finishImport(id);
    };
    // Reads the records one after another; a pending image read holds the step alive.
    auto step = std::make_shared<std::function<void()>>();
    *step = [self, run, token, id, epoch, handler, fail,
             weakStep = std::weak_ptr<std::function<void()>>(step)] {
        if (!self)
            return;
        while (run->next < run->records.size()) {
            if (token->isCancelled())
                return fail(std::make_exception_ptr(CancellationError()));
            const Entry& record = run->records[run->next++];
            if (record.kind == ClipboardContentKind::text) {
                if (record.text)
                    run->items.push_back(ClipboardTaskItem::makeText(QString::fromStdString(*record.text)));
                continue;
            }
            self->service_.imageDataForEditing(
                record, [run, step = weakStep.lock(), fail](AsyncResult<QByteArray> result) {
                    if (!result.hasValue())
                        return fail(result.error());
                    run->items.push_back(ClipboardTaskItem::makeImage(result.get()));
                    (*step)();
                });
            return;
        }
        // Every record is read: hand them over unless the window moved on meanwhile.
        if (token->isCancelled() || self->isWindowClosed_ || self->presentationEpoch_ != epoch ||
            self->importID_ != id || !handler)
            return self->finishImport(id);
        handler(std::move(run->items), token, [self, id, fail](AsyncResult<bool> result) {
            if (!self)
                return;
            if (!result.hasValue())
                return fail(result.error());
            if (result.get())
                self->setStatus(QString());
            else
                self->setStatus(
                    self->canCompleteImport()
                        ? QStringLiteral("The document changed. The prepared result was not applied.")
                        : QStringLiteral("Finish composing text first"),
                    true);
            self->finishImport(id);
        });
    };
    (*step)();
}

void ClipboardHistoryController::finishImport(const QUuid& id) {
    if (importID_ != id)
        return;
    cancelImport();
    refreshBatchActions();
    refreshDetail();
}

void ClipboardHistoryController::cancelImport() {
    if (importCancellation_)
        importCancellation_->cancel();
    importCancellation_.reset();
    importID_.reset();
}

void ClipboardHistoryController::openSelectedImage() {
    const auto record = selectedEntry();
    if (isWindowClosed_ || openingImage() || service_.isBusy() || !record ||
        record->kind != ClipboardContentKind::image || record->isInTrash() || !onEditImage)
        return;
    const QUuid epoch = presentationEpoch_;
    const QUuid id = QUuid::createUuid();
    imageOpeningID_ = id;
    imageOpeningCancellation_ = OperationCancellation::make();
    refreshDetail();
    runImageOpening(*record, imageOpeningCancellation_, id, epoch);
}

void ClipboardHistoryController::runImageOpening(Entry record, std::shared_ptr<OperationCancellation> token,
                                                 QUuid id, QUuid epoch) {
    QPointer<ClipboardHistoryController> self(this);
    const auto open = onEditImage;
    service_.imageDataForEditing(record, [self, record, token, id, epoch,
                                          open](AsyncResult<QByteArray> result) {
        if (!self)
            return;
        const bool stale = token->isCancelled() || self->isWindowClosed_ || self->presentationEpoch_ != epoch;
        if (result.hasValue()) {
            if (!stale && self->imageOpeningID_ == id && open)
                open(result.get(), ClipboardRecordText::displayTitle(record, interfaceLocalizer()));
        } else if (!stale) {
            self->setStatus(self->errorText(result.error()), true);
        }
        if (self->imageOpeningID_ == id) {
            self->imageOpeningID_.reset();
            self->imageOpeningCancellation_.reset();
            self->refreshDetail();
        }
    });
}

} // namespace zavo
