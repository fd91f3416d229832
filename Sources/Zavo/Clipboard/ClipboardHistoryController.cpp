#include "Clipboard/ClipboardHistoryController.h"

#include "Application/NotificationCenter.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Clipboard/ClipboardAdaptiveControls.h"
#include "Clipboard/ClipboardRecordActions.h"
#include "Clipboard/ClipboardRecordEditor.h"
#include "Clipboard/ClipboardRecordTable.h"
#include "Clipboard/ClipboardRecordText.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ToolArtwork.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextOption>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {
namespace {

constexpr const char* privacyPausedKey = "clipboardPrivacyPaused";
constexpr const char* confirmPermanentDeleteKey = "clipboardConfirmPermanentDelete";
constexpr const char* filterKeys[] = {"All records", "Text",           "Images",
                                      "Favorites",   "Pinned records", "Recycle bin"};
constexpr const char* retentionKeys[] = {"Keep trash until emptied", "Delete trash after 7 days",
                                         "Delete trash after 30 days"};

const Localizer& interfaceLocalizer() {
    static Localizer english;
    const Localizer* installed = KitServices::current().localizer;
    return installed ? *installed : english;
}

// Closing the controller's own window is its delegate's "will close".
// Asks before the window closes and reports the close it allowed; hands on the window's Escape.
class CloseWatch : public QObject {
public:
    CloseWatch(QWidget* window, std::function<bool()> shouldClose, std::function<void()> closed)
        : QObject(window), shouldClose_(std::move(shouldClose)), closed_(std::move(closed)) {
        window->installEventFilter(this);
    }
    // Escape that no control of the window took for itself.
    std::function<void()> escape;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && escape) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                escape();
                return true;
            }
        }
        if (event->type() != QEvent::Close)
            return false;
        if (shouldClose_ && !shouldClose_()) {
            event->ignore();
            return true;
        }
        if (closed_)
            closed_();
        return false;
    }

private:
    std::function<bool()> shouldClose_;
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
        auto* watch = new CloseWatch(
            window, [this] { return windowShouldClose(); }, [this] { windowWillClose(); });
        watch->escape = [this] {
            returnToOrigin();
        };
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
    environment_.center->removeObserver(readingObserver_);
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
    QPointer<ClipboardHistoryController> self(this);
    // Every action holds the controller weakly: a button outliving it does nothing.
    auto weakly = [self](void (ClipboardHistoryController::*method)()) {
        return [self, method] {
            if (self)
                (self.data()->*method)();
        };
    };
    auto label = [](const char* identifier, int pixels, QFont::Weight weight, bool secondary) {
        auto* made = new QLabel;
        if (identifier)
            made->setObjectName(QString::fromLatin1(identifier));
        QFont font = made->font();
        font.setPixelSize(pixels);
        font.setWeight(weight);
        made->setFont(font);
        made->setWordWrap(true);
        if (secondary)
            made->setForegroundRole(QPalette::PlaceholderText);
        return made;
    };
    auto vertical = [](const QList<QWidget*>& views, int spacing) {
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        for (QWidget* view : views)
            layout->addWidget(view);
        return holder;
    };
    // A row of controls that stacks once they no longer fit; wrapping command titles keep it narrow.
    auto row = [](const QList<QWidget*>& views) {
        for (QWidget* view : views)
            if (auto* button = qobject_cast<ActionButton*>(view)) {
                button->setWrapsCommandTitle(true);
                button->updateGeometry();
            }
        return new ClipboardAdaptiveRow(views, 8);
    };
    auto surface = [](QWidget* content, const char* identifier, int inset) {
        auto* card = new ProductSurfaceView;
        if (identifier)
            card->setObjectName(QString::fromLatin1(identifier));
        pin(content, card, inset);
        return card;
    };
    auto text = [&](const char* key, const char* symbol, const char* identifier,
                    std::function<void()> action) {
        ActionButton* made =
            commandTextButton(QString::fromUtf8(key), QString::fromUtf8(symbol), std::move(action));
        made->setObjectName(QString::fromLatin1(identifier));
        return made;
    };
    auto primary = [&](const char* key, const char* symbol, const char* identifier,
                       std::function<void()> action) {
        ActionButton* made =
            commandPrimaryButton(QString::fromUtf8(key), QString::fromUtf8(symbol), std::move(action));
        made->setObjectName(QString::fromLatin1(identifier));
        return made;
    };

    // 1-2. The scrolling page; the picker keeps its footer below it.
    auto* pageWidget = new QWidget;
    auto* page = new QVBoxLayout(pageWidget);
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
        navigationContainer_ = new QWidget;
        navigationContainer_->setObjectName(QStringLiteral("clipboard-navigation"));
        auto* layout = new QVBoxLayout(navigationContainer_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        navigationContainer_->hide();
        page->addWidget(navigationContainer_);
    }

    // 4. Header.
    heading_ = label(isTaskImport_ ? "clipboard-import-heading" : "clipboard-history-heading", 22,
                     QFont::DemiBold, false);
    if (isTaskImport_) {
        importHint_ = label(nullptr, 12, QFont::Normal, true);
        page->addWidget(vertical({heading_, importHint_}, 6));
    } else {
        explanation_ = label(nullptr, 12, QFont::Normal, true);
        page->addWidget(vertical({heading_, explanation_}, 6));
    }

    // 5. Collection controls.
    status_ = label("clipboard-status", 11, QFont::Normal, true);
    status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Room for its three lines at most, kept whatever the text: a status line that wraps differently after
    // each change would move the whole page under the pointer.
    status_->setFixedHeight(status_->fontMetrics().lineSpacing() * 3 + 2);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!isTaskImport_) {
        recording_ = new ClipboardHistoryCheckbox;
        recording_->setObjectName(QStringLiteral("clipboard-recording"));
        savingPaused_ = new ClipboardHistoryCheckbox;
        savingPaused_->setObjectName(QStringLiteral("clipboard-saving-paused"));
        auto store = [this](const char* key, bool on) {
            environment_.defaults->set(QString::fromLatin1(key), DefaultsValue(on));
            service_.preferencesChanged();
            refresh();
        };
        connect(recording_, &QCheckBox::clicked, this,
                [store](bool on) { store("clipboardRecordingEnabled", on); });
        connect(savingPaused_, &QCheckBox::clicked, this, [store](bool on) { store(privacyPausedKey, on); });
        authorizationButton_ =
            text("Permissions and setup", "lock.shield", "clipboard-authorization", [self] {
                if (!self)
                    return;
                if (self->onShowPermissions)
                    self->onShowPermissions();
                else
                    self->service_.requestClipboardAccess();
            });
        QWidget* controls = vertical({row({recording_, savingPaused_, authorizationButton_}), status_}, 8);
        page->addWidget(surface(controls, "clipboard-collection-controls", 12));
    }

    // 6. Task actions.
    returnButton_ = text("Return to editing", "arrow.uturn.backward", "clipboard-return-to-task",
                         weakly(&ClipboardHistoryController::returnToOrigin));
    applyTextButton_ =
        primary("Import selected and return", "square.and.arrow.down", "clipboard-apply-selection",
                weakly(&ClipboardHistoryController::applySelectedText));
    selectionCount_ = label("clipboard-selection-count", 12, QFont::Medium, false);
    selectionCount_->setWordWrap(false);
    {
        QFont font = selectionCount_->font();
        font.setStyleHint(QFont::Monospace);
        selectionCount_->setFont(font);
    }
    if (isTaskImport_) {
        taskActions_ = vertical({status_, row({returnButton_, selectionCount_, applyTextButton_})}, 8);
        taskActions_->setObjectName(QStringLiteral("clipboard-import-footer"));
        taskActions_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* footer = new QWidget;
        pin(taskActions_, footer, 16);
        footer->layout()->setContentsMargins(16, 0, 16, 16);
        content->addWidget(footer);
    } else {
        taskActions_ = vertical({row({returnButton_, applyTextButton_})}, 8);
        taskActions_->setHidden(!onReturnToTask_);
        page->addWidget(taskActions_);
    }

    // 7. Search row.
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("clipboard-search"));
    search_->setClearButtonEnabled(true);
    search_->setFixedHeight(28);
    connect(search_, &QLineEdit::textEdited, this, [this] { refresh(); });
    connect(search_, &QLineEdit::editingFinished, this, [this] { searchEditingEnded(); });
    refreshButton_ = text("Refresh clipboard history", "arrow.clockwise", "clipboard-refresh", [self] {
        if (self)
            self->service_.reload();
    });
    refreshButton_->setTitle(QString());
    {
        auto* searchRow = new QWidget;
        auto* layout = new QHBoxLayout(searchRow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(search_, 1, Qt::AlignVCenter);
        layout->addWidget(refreshButton_, 0, Qt::AlignVCenter);
        page->addWidget(searchRow);
    }

    // 8. Entry actions.
    addButton_ = text("New text", "plus", "clipboard-new-text", [self] {
        if (self)
            self->editRecord(std::nullopt);
    });
    importButton_ = text("Import image…", "photo", "clipboard-import-image", [self] {
        if (self)
            self->chooseImage(std::nullopt);
    });
    captureButton_ = text("Save current clipboard", "clipboard", "clipboard-save-current",
                          weakly(&ClipboardHistoryController::collectClipboard));
    captureButton_->setCommandDisplayKey(QStringLiteral("Collect clipboard"));
    auto* entryActions = new ClipboardRecordActions;
    entryActions->setObjectName(QStringLiteral("clipboard-entry-actions"));
    if (isTaskImport_) {
        addButton_->hide();
        importButton_->hide();
        entryActions->configure({captureButton_});
    } else {
        entryActions->configure({addButton_, importButton_, captureButton_});
    }
    page->addWidget(entryActions);

    // 9. Filters: segments while they fit, a pop-up otherwise.
    filters_ = new QTabBar;
    filters_->setObjectName(QStringLiteral("clipboard-filter"));
    filters_->setExpanding(true);
    filters_->setDrawBase(false);
    for (int i = 0; i < (isTaskImport_ ? 3 : 6); ++i)
        filters_->addTab(QString::fromUtf8(filterKeys[i]));
    filters_->setCurrentIndex(0);
    connect(filters_, &QTabBar::currentChanged, this, [this](int index) { filterChanged(index); });
    filterPicker_ = new QComboBox;
    filterPicker_->setObjectName(QStringLiteral("clipboard-filter-picker"));
    connect(filterPicker_, &QComboBox::activated, this,
            [this](int index) { filters_->setCurrentIndex(index); });
    filterLayout_ = new ClipboardFilterLayout(filters_, filterPicker_);
    page->addWidget(filterLayout_);

    // 10. Selection controls and the record commands.
    selectAllButton_ = new QCheckBox;
    selectAllButton_->setObjectName(QStringLiteral("clipboard-select-all"));
    selectAllButton_->setTristate(true);
    connect(selectAllButton_, &QCheckBox::clicked, this, [this] {
        selectAllVisible();
        refreshSelectAll();
    });
    count_ = label("clipboard-record-count", 11, QFont::Normal, true);
    count_->setWordWrap(false);
    clearSelectionButton_ = text("Clear selection", "square", "clipboard-clear-selection",
                                 weakly(&ClipboardHistoryController::clearSelection));
    QWidget* selectionRow = isTaskImport_
                                ? row({selectAllButton_, count_, clearSelectionButton_})
                                : row({selectAllButton_, count_, selectionCount_, clearSelectionButton_});

    batchActions_ = new ClipboardRecordActions;
    batchActions_->setObjectName(QStringLiteral("clipboard-batch-actions"));
    batchActionHost_ = new QWidget;
    batchActionHost_->setObjectName(QStringLiteral("clipboard-batch-action-bar"));
    batchHostLayout_ = new QVBoxLayout(batchActionHost_);
    batchHostLayout_->setContentsMargins(0, 0, 0, 0);
    batchActionHost_->hide();
    auto button = [&](const char* key, const char* symbol, const char* identifier,
                      std::function<void()> action) {
        auto* made = new ActionButton(QString::fromUtf8(key), QString::fromUtf8(symbol), std::move(action));
        made->setCommandRole(ActionButton::CommandRole::quiet);
        made->setObjectName(QString::fromLatin1(identifier));
        actionButtons_ << made;
        return made;
    };
    batchFavorite_ = button("Add to favorites", "star", "clipboard-batch-favorite",
                            weakly(&ClipboardHistoryController::favoriteSelection));
    batchPin_ =
        button("Pin record", "pin", "clipboard-batch-pin", weakly(&ClipboardHistoryController::pinSelection));
    batchRestore_ = button("Restore record", "arrow.uturn.backward", "clipboard-batch-restore",
                           weakly(&ClipboardHistoryController::restoreSelection));
    batchDelete_ = button("Move to recycle bin", "trash", "clipboard-batch-delete", [self] {
        if (self)
            self->requestDelete(self->checkedVisibleEntries());
    });
    batchActions_->configure({actionButtons_.begin(), actionButtons_.end()});

    // 14. The table.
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
    table_ = new ClipboardRecordTable;
    model_ = new ClipboardRecordModel(rows, lookup, table_);
    delegate_ = new ClipboardRecordDelegate(lookup, table_);
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setColumnWidth(0, 30);
    table_->onSelectAll = weakly(&ClipboardHistoryController::selectAllVisible);
    table_->onWidthChanged = weakly(&ClipboardHistoryController::refreshInlineActions);
    if (!isTaskImport_) {
        table_->onCopy = weakly(&ClipboardHistoryController::copySelected);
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

    // 11, 15. The list pane: the table, or the empty state centred in its place.
    listHeading_ = label(nullptr, 13, QFont::DemiBold, false);
    listEmpty_ = label("clipboard-empty-list", 13, QFont::Normal, true);
    listEmpty_->setAlignment(Qt::AlignCenter);
    resetSearchButton_ = text("Reset search and filters", "arrow.counterclockwise", "clipboard-reset-filter",
                              weakly(&ClipboardHistoryController::resetSearchAndFilters));
    emptyActions_ = new QWidget;
    {
        auto* layout = new QVBoxLayout(emptyActions_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(listEmpty_);
        layout->addWidget(resetSearchButton_, 0, Qt::AlignHCenter);
        emptyActions_->setMaximumWidth(350);
        emptyActions_->setObjectName(QStringLiteral("clipboard-empty-actions"));
    }
    auto* viewport = new QWidget;
    viewport->setObjectName(QStringLiteral("clipboard-list-viewport"));
    viewport->setMinimumHeight(300);
    {
        // The table and the empty state share the viewport; one of them is shown.
        auto* layout = new QGridLayout(viewport);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table_, 0, 0);
        auto* centred = new QWidget;
        auto* inner = new QHBoxLayout(centred);
        inner->setContentsMargins(16, 0, 16, 0);
        inner->addWidget(emptyActions_, 0, Qt::AlignCenter);
        layout->addWidget(centred, 0, 0);
        // Hidden as a whole, so that it never stands over the table's rows.
        emptyActions_ = centred;
    }
    auto* listStack = vertical({listHeading_, selectionRow, batchActionHost_, viewport}, 8);
    static_cast<QVBoxLayout*>(listStack->layout())->setStretch(3, 1);
    listPane_ = surface(listStack, "clipboard-list-pane", 12);

    // 12, 16, 17. The preview pane.
    previewHeading_ = label(nullptr, 13, QFont::DemiBold, false);
    detailEmpty_ = label("clipboard-empty-detail", 13, QFont::Normal, true);
    detailEmpty_->setAlignment(Qt::AlignCenter);
    detailTitle_ = label("clipboard-detail-title", 17, QFont::DemiBold, false);
    detailMetadata_ = label("clipboard-detail-metadata", 11, QFont::Normal, true);
    detailTags_ = label("clipboard-detail-tags", 12, QFont::Normal, true);
    for (QLabel* limited : {detailTitle_, detailMetadata_, detailTags_})
        limited->setMaximumHeight(limited->fontMetrics().lineSpacing() * 2 + 2);
    textPreview_ = new QPlainTextEdit;
    textPreview_->setObjectName(QStringLiteral("clipboard-text-preview"));
    textPreview_->setReadOnly(true);
    textPreview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textPreview_->setFrameShape(QFrame::NoFrame);
    textPreview_->viewport()->setAutoFillBackground(false);
    textPreview_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    {
        QFont font = textPreview_->font();
        font.setPixelSize(14);
        textPreview_->setFont(font);
        textPreview_->document()->setDocumentMargin(12);
    }
    imagePreview_ = new ClipboardImagePreview;
    imagePreview_->setObjectName(QStringLiteral("clipboard-image-preview"));
    previewNotice_ = label(nullptr, 13, QFont::Normal, true);
    previewNotice_->setAlignment(Qt::AlignCenter);
    auto* previewBox = new ProductSurfaceView;
    previewBox->setObjectName(QStringLiteral("clipboard-content-preview"));
    previewBox->setFixedHeight(180);
    {
        auto* layout = new QGridLayout(previewBox);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* textHolder = new QWidget;
        pin(textPreview_, textHolder, 1);
        auto* imageHolder = new QWidget;
        pin(imagePreview_, imageHolder, 12);
        auto* noticeHolder = new QWidget;
        pin(previewNotice_, noticeHolder, 20);
        noticeHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(textHolder, 0, 0);
        layout->addWidget(imageHolder, 0, 0);
        layout->addWidget(noticeHolder, 0, 0);
    }
    copyButton_ = primary("Copy again", "doc.on.doc", "clipboard-copy-focused",
                          weakly(&ClipboardHistoryController::copySelected));
    editButton_ = text("Edit", "pencil", "clipboard-edit-focused", [self] {
        if (self)
            if (const auto entry = self->selectedEntry())
                self->editRecord(entry);
    });
    replaceButton_ = text("Replace image…", "arrow.triangle.2.circlepath", "clipboard-replace-image", [self] {
        if (self)
            if (const auto entry = self->selectedEntry())
                self->chooseImage(entry);
    });
    insertButton_ = text("Insert into text tool", "text.cursor", "clipboard-insert-text", [self] {
        if (!self || !self->onInsertText)
            return;
        if (const auto entry = self->selectedEntry(); entry && entry->text && !entry->isInTrash())
            self->onInsertText(QString::fromStdString(*entry->text));
    });
    annotateImageButton_ = text("Annotate in image editor", "photo.badge.plus", "clipboard-annotate-image",
                                weakly(&ClipboardHistoryController::openSelectedImage));
    QList<QWidget*> detailViews{detailTitle_, detailMetadata_, detailTags_, previewBox};
    if (!isTaskImport_)
        detailViews << row({copyButton_, insertButton_, annotateImageButton_})
                    << row({editButton_, replaceButton_});
    detail_ = vertical(detailViews, 8);
    auto* detailContainer = new QWidget;
    detailContainer->setMinimumHeight(300);
    {
        auto* layout = new QGridLayout(detailContainer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(detail_, 0, 0, Qt::AlignTop);
        auto* centred = new QWidget;
        auto* inner = new QHBoxLayout(centred);
        inner->setContentsMargins(20, 0, 20, 0);
        detailEmpty_->setMaximumWidth(350);
        inner->addWidget(detailEmpty_, 0, Qt::AlignCenter);
        layout->addWidget(centred, 0, 0);
        // Shown and hidden as a whole: left standing over the record, it would take the clicks meant for
        // its buttons.
        detailEmptyArea_ = centred;
    }
    auto* previewStack = vertical({previewHeading_, detailContainer}, 10);
    static_cast<QVBoxLayout*>(previewStack->layout())->setStretch(1, 1);
    previewPane_ = surface(previewStack, "clipboard-preview-pane", 12);

    // 13. Two columns from 700 points on.
    auto* body = new ProductAdaptiveColumns({listPane_, previewPane_}, 14, 700);
    body->setObjectName(QStringLiteral("clipboard-body-columns"));
    page->addWidget(body, 1);

    // 18-19. Clearing and the recycle bin's retention.
    clearButton_ = text("Clear ordinary records…", "trash", "clipboard-clear-records",
                        weakly(&ClipboardHistoryController::clearOrdinaryRecords));
    if (!isTaskImport_) {
        retention_ = new QComboBox;
        retention_->setObjectName(QStringLiteral("clipboard-trash-retention"));
        connect(retention_, &QComboBox::activated, this, [this](int index) { retentionChanged(index); });
        page->addWidget(row({retention_, clearButton_}));

        // 20. The personal reading card, last; shown once the program hands it its reminders.
        readingHeading_ = label(nullptr, 14, QFont::DemiBold, false);
        readingStatus_ = label("clipboard-reading-status", 12, QFont::Normal, true);
        auto call = [self](std::function<void()> ClipboardReadingCard::*member) {
            return [self, member] {
                if (self && self->reading_ && (*self->reading_).*member)
                    ((*self->reading_).*member)();
            };
        };
        readingConfigure_ = text("Configure reading reminders…", "slider.horizontal.3",
                                 "clipboard-reading-configure", call(&ClipboardReadingCard::configure));
        readingToggle_ =
            text("Enable", "power", "clipboard-reading-enabled", call(&ClipboardReadingCard::toggle));
        readingPause_ = text("Pause", "pause", "clipboard-reading-pause", call(&ClipboardReadingCard::pause));
        readingCurrent_ = text("Current reading topic", "book", "clipboard-reading-current",
                               call(&ClipboardReadingCard::current));
        QWidget* readingRow = row({readingConfigure_, readingToggle_, readingPause_, readingCurrent_});
        readingCard_ = surface(vertical({readingHeading_, readingStatus_, readingRow}, 6),
                               "clipboard-personal-reading", 12);
        readingCard_->hide();
        page->addWidget(readingCard_);
    }
}

void ClipboardHistoryController::setOnReturnToTask(std::function<void()> callback) {
    onReturnToTask_ = std::move(callback);
    if (!isTaskImport_)
        taskActions_->setHidden(!onReturnToTask_);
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

bool ClipboardHistoryController::composing() const {
    QWidget* focus = QApplication::focusWidget();
    return (focus && window_ && window_->isAncestorOf(focus) &&
            FieldCompositionWatch::shared().composing(focus)) ||
           FieldCompositionWatch::shared().composing(search_);
}

void ClipboardHistoryController::warnComposing() {
    if (environment_.warn)
        environment_.warn(QStringLiteral("Finish composing text first"));
}

bool ClipboardHistoryController::canCompleteImport() const {
    return !isWindowClosed_ && window_ && !hasSheet() && !composing();
}

std::function<bool()> ClipboardHistoryController::captureImageEditorValidity() const {
    return [self = QPointer<const ClipboardHistoryController>(this), epoch = presentationEpoch_] {
        return self && !self->isWindowClosed_ && self->presentationEpoch_ == epoch;
    };
}

void ClipboardHistoryController::beginTaskImportPresentation() {
    if (!isTaskImport_)
        return;
    cancelPreview();
    cancelImport();
    if (imageOpeningCancellation_)
        imageOpeningCancellation_->cancel();
    imageOpeningCancellation_.reset();
    imageOpeningID_.reset();
    presentationEpoch_ = QUuid::createUuid();
    isWindowClosed_ = false;
    selectedIDs_.clear();
    selectedID_.reset();
    didSelectInitialRecord_ = true;
    localError_.reset();
    search_->clear();
    {
        const QSignalBlocker quiet(filters_);
        filters_->setCurrentIndex(0);
    }
    refresh();
}

void ClipboardHistoryController::returnToOrigin() {
    if (isWindowClosed_ || hasSheet())
        return;
    if (canSwitchWorkspace && !canSwitchWorkspace())
        return;
    if (composing())
        return warnComposing();
    cancelImport();
    if (isTaskImport_) {
        if (ownWindow_)
            ownWindow_->close();
    } else if (onReturnToTask_) {
        onReturnToTask_();
    }
}

bool ClipboardHistoryController::windowShouldClose() {
    if (!isTaskImport_)
        return true;
    if (composing()) {
        warnComposing();
        return false;
    }
    return !hasSheet();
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
    // A failure of the window's own work stays shown until the next command starts.
    localError_ = error ? std::optional<QString>(tr(key)) : std::nullopt;
    status_->setText(key.isEmpty() ? QString() : tr(key));
    status_->setForegroundRole(error ? QPalette::WindowText : QPalette::PlaceholderText);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText,
                     error ? QColor(255, 59, 48) : pageContent_->palette().color(QPalette::WindowText));
    status_->setPalette(palette);
}

// ---- window

void ClipboardHistoryController::beginPresentation() {
    if (isWindowClosed_) {
        presentationEpoch_ = QUuid::createUuid();
        isWindowClosed_ = false;
    }
}

void ClipboardHistoryController::showWindow() {
    beginPresentation();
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
    cancelPreview();
    if (imageOpeningCancellation_)
        imageOpeningCancellation_->cancel();
    imageOpeningCancellation_.reset();
    imageOpeningID_.reset();
    cancelImport();
    if (isTaskImport_ && onReturnToTask_)
        onReturnToTask_();
}

void ClipboardHistoryController::installProductNavigation(QWidget* menuRow, std::function<void()> showHome) {
    if (!navigationContainer_) {
        delete menuRow;
        return;
    }
    auto* layout = static_cast<QVBoxLayout*>(navigationContainer_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (embedded_ || !menuRow) {
        delete menuRow;
        navigationContainer_->hide();
        return;
    }
    layout->addWidget(menuRow);
    ActionButton* home =
        commandTextButton(QStringLiteral("Return to Home"), QStringLiteral("arrow.uturn.backward"),
                          [showHome = std::move(showHome)] {
                              if (showHome)
                                  showHome();
                          });
    home->setObjectName(QStringLiteral("clipboard-return-home"));
    layout->addWidget(home, 0, Qt::AlignLeft);
    navigationContainer_->show();
}

void ClipboardHistoryController::setReadingCard(std::optional<ClipboardReadingCard> card) {
    reading_ = std::move(card);
    refreshReadingReminderControls();
}

void ClipboardHistoryController::installReadingReminderObservation(const QString& name, const void* sender) {
    environment_.center->removeObserver(std::exchange(readingObserver_, QUuid()));
    if (isTaskImport_ || !sender)
        return;
    readingObserver_ = environment_.center->addObserver(
        name, sender, this, [this](const Notification&) { refreshReadingReminderControls(); });
}

void ClipboardHistoryController::refreshReadingReminderControls() {
    if (!readingCard_)
        return;
    readingCard_->setHidden(!reading_);
    if (!reading_)
        return;
    const auto ask = [](const std::function<bool()>& question) {
        return question && question();
    };
    readingHeading_->setText(tr(QStringLiteral("Personal reading reminders")));
    readingStatus_->setText(reading_->statusCaption ? tr(reading_->statusCaption()) : QString());
    const bool on = ask(reading_->enabled);
    const bool paused = ask(reading_->paused);
    setButton(readingConfigure_, QStringLiteral("Configure reading reminders…"),
              QStringLiteral("slider.horizontal.3"));
    setButton(readingToggle_, on ? QStringLiteral("Disable") : QStringLiteral("Enable"),
              QStringLiteral("power"));
    setButton(readingPause_, paused ? QStringLiteral("Resume") : QStringLiteral("Pause"),
              paused ? QStringLiteral("play") : QStringLiteral("pause"));
    readingPause_->setCommandEnabled(on);
    setButton(readingCurrent_, QStringLiteral("Current reading topic"), QStringLiteral("book"));
    readingCurrent_->setCommandEnabled(ask(reading_->hasCurrentMatch));
}

void ClipboardHistoryController::refreshLanguage() {
    refreshReadingReminderControls();
    setButton(returnButton_, QStringLiteral("Return to editing"), QStringLiteral("arrow.uturn.backward"));
    setButton(applyTextButton_, QStringLiteral("Import selected and return"),
              QStringLiteral("square.and.arrow.down"));
    const QString title =
        isTaskImport_ ? QStringLiteral("Import from clipboard") : QStringLiteral("Clipboard history");
    heading_->setText(tr(title));
    if (ownWindow_)
        ownWindow_->setWindowTitle(isTaskImport_ ? tr(title) : QStringLiteral("Zavo · ") + tr(title));
    if (importHint_)
        importHint_->setText(
            tr(QStringLiteral("Your editing task is preserved. Choose records, then import and return.")));
    if (explanation_)
        explanation_->setText(
            tr(QStringLiteral("Click a record to preview it. Check records for batch actions.")));
    listHeading_->setText(
        tr(isTaskImport_ ? QStringLiteral("Choose text or images") : QStringLiteral("Clipboard records")));
    previewHeading_->setText(tr(QStringLiteral("Record preview")));
    if (recording_) {
        recording_->setToolTip(
            tr(QStringLiteral("Recording monitors the system clipboard. Images copied in this "
                              "app are saved even when recording is off; Pause stops both.")));
        recording_->setText(tr(QStringLiteral("Record clipboard")));
        recording_->setAccessibleName(recording_->text());
        savingPaused_->setText(tr(QStringLiteral("Pause clipboard saving")));
        savingPaused_->setAccessibleName(savingPaused_->text());
    }
    search_->setPlaceholderText(tr(QStringLiteral("Search titles, text and tags")));
    search_->setAccessibleName(tr(QStringLiteral("Search clipboard history")));
    search_->setToolTip(tr(QStringLiteral("Use #tag to filter by an exact tag.")));
    filters_->setAccessibleName(tr(QStringLiteral("Filter clipboard history")));
    for (int i = 0; i < filters_->count(); ++i)
        filters_->setTabText(i, tr(QString::fromUtf8(filterKeys[i])));
    selectAllButton_->setText(tr(QStringLiteral("Select all")));
    selectAllButton_->setToolTip(
        tr(QStringLiteral("Select all visible clipboard records; click again to clear them.")));
    {
        const QSignalBlocker quiet(filterPicker_);
        filterPicker_->clear();
        for (int i = 0; i < filters_->count(); ++i)
            filterPicker_->addItem(tr(QString::fromUtf8(filterKeys[i])));
        filterPicker_->setCurrentIndex(std::max(segment(), 0));
        filterPicker_->setAccessibleName(tr(QStringLiteral("Filter clipboard history")));
    }
    filterLayout_->updateGeometry();
    QResizeEvent relayout(filterLayout_->size(), filterLayout_->size());
    QCoreApplication::sendEvent(filterLayout_, &relayout);
    table_->setAccessibleName(tr(QStringLiteral("Clipboard records")));
    detailEmpty_->setText(
        tr(isTaskImport_
               ? QStringLiteral("Select a record to preview its content. Check the records you want to "
                                "import.")
               : QStringLiteral("Select a record to preview, edit, or copy it again.")));
    textPreview_->setAccessibleName(tr(QStringLiteral("Clipboard text preview")));
    imagePreview_->setAccessibleName(tr(QStringLiteral("Clipboard image preview")));
    setButton(insertButton_, QStringLiteral("Insert into text tool"), QStringLiteral("text.cursor"));
    setButton(annotateImageButton_, QStringLiteral("Annotate in image editor"),
              QStringLiteral("photo.badge.plus"));
    if (retention_) {
        const QSignalBlocker quiet(retention_);
        retention_->clear();
        for (const char* key : retentionKeys)
            retention_->addItem(tr(QString::fromUtf8(key)));
        retention_->setAccessibleName(tr(QStringLiteral("Recycle bin retention")));
    }
    setButton(resetSearchButton_, QStringLiteral("Reset search and filters"),
              QStringLiteral("arrow.counterclockwise"));
    for (ActionButton* button : actionButtons_)
        button->refreshLocalization();
    for (ActionButton* button : pageContent_->findChildren<ActionButton*>())
        if (!actionButtons_.contains(button))
            button->refreshLocalization();
    refreshButton_->setTitle(QString());
    // A composition in the search field keeps its list: the rows follow when the editing ends.
    if (FieldCompositionWatch::shared().composing(search_)) {
        pendingLanguageRows_ = true;
        refreshBatchActions();
        refreshDetail();
        return;
    }
    pendingLanguageRows_ = false;
    refresh();
}

void ClipboardHistoryController::setButton(ActionButton* button, const QString& key, const QString& symbol,
                                           const std::optional<QString>& displayKey) {
    const QString title = tr(key);
    button->setCommandDisplayKey(displayKey.value_or(key));
    button->setCommandToolTip(title);
    button->setAccessibleName(title);
    if (const auto art = ToolArtwork::image(symbol, title))
        button->setImage(art->image);
}

int ClipboardHistoryController::segment() const {
    return filters_ ? filters_->currentIndex() : 0;
}

bool ClipboardHistoryController::showsRecycleBin() const {
    return !isTaskImport_ && segment() == 5;
}

void ClipboardHistoryController::filterChanged(int) {
    refresh();
}

void ClipboardHistoryController::searchEditingEnded() {
    if (!pendingLanguageRows_)
        return;
    pendingLanguageRows_ = false;
    refresh();
}

void ClipboardHistoryController::resetSearchAndFilters() {
    {
        const QSignalBlocker quiet(filters_);
        filters_->setCurrentIndex(0);
    }
    search_->clear();
    refresh();
}

namespace {

// Decomposed, marks dropped, case folded: "Café" and "CAFE" meet as "cafe".
QString searchFold(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            folded.append(c);
    return folded.toCaseFolded();
}

// Looking for word boundaries in one line of a megabyte (a copied blob without spaces) would hold the
// window for a minute; such a line is broken anywhere instead.
bool hasVeryLongLine(const QString& text) {
    constexpr qsizetype longest = 10'000;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c == QLatin1Char('\n') ? 0 : run + 1;
        if (run > longest)
            return true;
    }
    return false;
}

} // namespace

bool ClipboardHistoryController::matchesQuery(const Entry& record, const QString& query) {
    if (query.size() > 1 && query.startsWith(QLatin1Char('#'))) {
        const QString tag = query.mid(1).trimmed().normalized(QString::NormalizationForm_C).toCaseFolded();
        return std::any_of(record.tags.begin(), record.tags.end(), [&](const std::string& candidate) {
            return QString::fromStdString(candidate)
                       .normalized(QString::NormalizationForm_C)
                       .toCaseFolded() == tag;
        });
    }
    if (query.isEmpty())
        return true;
    const QString needle = searchFold(query);
    auto contains = [&needle](const std::string& haystack) {
        return searchFold(QString::fromStdString(haystack)).contains(needle);
    };
    return contains(record.title) || (record.text && contains(*record.text)) ||
           std::any_of(record.tags.begin(), record.tags.end(), contains);
}

void ClipboardHistoryController::refresh() {
    const QString query = search_->text().trimmed();
    const int chosen = segment();
    const bool trash = showsRecycleBin();
    const std::vector<Entry>& source = trash ? service_.trashedEntries() : service_.entries();
    auto passes = [chosen](const Entry& entry) {
        switch (chosen) {
        case 1:
            return entry.kind == ClipboardContentKind::text;
        case 2:
            return entry.kind == ClipboardContentKind::image;
        case 3:
            return entry.isFavorite;
        case 4:
            return entry.isPinned;
        default:
            return true;
        }
    };
    std::vector<Entry> rows;
    for (const Entry& entry : source)
        if (passes(entry) && matchesQuery(entry, query))
            rows.push_back(entry);
    // Pinned records first, then the latest change first; ties keep the service's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Entry& a, const Entry& b) {
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        return a.updatedAt.sinceReferenceDate > b.updatedAt.sinceReferenceDate;
    });
    visibleEntries_ = std::move(rows);
    reloading_ = true;
    const QModelIndex previousRow = table_->selectionModel()->currentIndex();
    const int remembered = previousRow.isValid() ? previousRow.row() : 0;
    model_->reload();
    QSet<QUuid> visible;
    for (const Entry& entry : visibleEntries_)
        visible.insert(entry.id);
    selectedIDs_.intersect(visible);
    if (!didSelectInitialRecord_ && !visibleEntries_.empty()) {
        const int row = std::min(int(visibleEntries_.size()) - 1, std::max(remembered, 0));
        selectedID_ = visibleEntries_[std::size_t(row)].id;
        selectedIDs_.insert(*selectedID_);
        didSelectInitialRecord_ = true;
    }
    if (!selectedID_ || !selectedIDs_.contains(*selectedID_)) {
        selectedID_.reset();
        for (const Entry& entry : visibleEntries_)
            if (selectedIDs_.contains(entry.id)) {
                selectedID_ = entry.id;
                break;
            }
    }
    reselectRows();
    reloading_ = false;

    const bool empty = visibleEntries_.empty();
    table_->setHidden(empty);
    previewPane_->setHidden(empty);
    emptyActions_->setHidden(!empty);
    resetSearchButton_->setHidden(query.isEmpty() && chosen == 0);
    listEmpty_->setText(tr(!source.empty()
                               ? QStringLiteral("No matching records. Try another search or filter.")
                           : trash ? QStringLiteral("Recycle bin is empty.")
                                   : QStringLiteral("No clipboard records yet. Save a copy or add your first "
                                                    "record.")));
    count_->setText(QStringLiteral("%1 / %2").arg(visibleEntries_.size()).arg(source.size()));
    count_->setAccessibleName(tr(QStringLiteral("Visible clipboard records")) + QStringLiteral(": ") +
                              count_->text());
    refreshSelectAll();
    refreshCollectionControls();
    refreshStatusLine();
    refreshBatchActions();
    refreshDetail();
    {
        const QSignalBlocker quiet(filterPicker_);
        filterPicker_->setCurrentIndex(std::max(chosen, 0));
    }
    QResizeEvent relayout(filterLayout_->size(), filterLayout_->size());
    QCoreApplication::sendEvent(filterLayout_, &relayout);
}

void ClipboardHistoryController::refreshSelectAll() {
    const auto checked = std::count_if(visibleEntries_.begin(), visibleEntries_.end(),
                                       [this](const Entry& e) { return selectedIDs_.contains(e.id); });
    const QSignalBlocker quiet(selectAllButton_);
    selectAllButton_->setCheckState(checked == 0                                     ? Qt::Unchecked
                                    : std::size_t(checked) == visibleEntries_.size() ? Qt::Checked
                                                                                     : Qt::PartiallyChecked);
    selectAllButton_->setEnabled(!service_.isBusy() && !visibleEntries_.empty());
}

void ClipboardHistoryController::refreshCollectionControls() {
    const bool busy = service_.isBusy();
    const bool paused = savingPaused();
    if (recording_) {
        const bool recordingOn = service_.recordingIsEnabled();
        recording_->setChecked(recordingOn);
        savingPaused_->setChecked(paused);
        recording_->setEnabled(!paused);
        authorizationButton_->setHidden(!recordingOn || paused ||
                                        ClipboardHistoryService::permitsMonitoring(service_.accessStatus()));
    }
    refreshButton_->setCommandEnabled(!busy);
    for (ActionButton* button : {addButton_, importButton_, captureButton_})
        button->setCommandEnabled(!busy && !paused);
    const bool trash = showsRecycleBin();
    const auto& active = service_.entries();
    clearButton_->setCommandEnabled(
        !busy &&
        (trash ? !service_.trashedEntries().empty()
               : std::any_of(active.begin(), active.end(), [](const Entry& e) { return !e.isProtected(); })));
    setButton(clearButton_,
              trash ? QStringLiteral("Empty recycle bin…") : QStringLiteral("Clear ordinary records…"),
              QStringLiteral("trash"));
}

void ClipboardHistoryController::refreshStatusLine() {
    if (const auto& error = service_.lastError()) {
        const std::optional<QString> own = localError_;
        setStatus(*error, true);
        localError_ = own;
        return;
    }
    if (localError_) {
        status_->setText(*localError_);
        return;
    }
    QString key;
    QString text;
    if (isTaskImport_) {
        key = importID_           ? QStringLiteral("Importing selection…")
              : service_.isBusy() ? QStringLiteral("Updating clipboard history…")
                                  : QString();
        text = tr(key);
    } else if (savingPaused()) {
        text = tr(QStringLiteral("Clipboard saving is paused. Existing records remain available."));
    } else if (service_.isBusy()) {
        text = tr(QStringLiteral("Updating clipboard history…"));
    } else if (service_.recordingIsEnabled() &&
               !ClipboardHistoryService::permitsMonitoring(service_.accessStatus())) {
        text =
            tr(QStringLiteral("The clipboard of this desktop session cannot be read, so content from other "
                              "apps is not recorded."));
    } else if (service_.recordingIsEnabled()) {
        text = tr(QStringLiteral("Recording new text and images.")) + QLatin1Char(' ') +
               QString::number(service_.activeMaximumEntries()) + QStringLiteral(" / ") +
               QString::number(service_.activeMaximumMiB()) + QStringLiteral(" MiB · ") +
               tr(QStringLiteral("Favorites and pinned records are protected."));
    } else {
        text = tr(
            QStringLiteral("Recording is off. You can still add records manually and copy saved records."));
    }
    status_->setText(text);
    status_->setForegroundRole(QPalette::PlaceholderText);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, pageContent_->palette().color(QPalette::WindowText));
    status_->setPalette(palette);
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
    const bool batch = !isTaskImport_ && selectedIDs_.size() >= 2;
    batchActionHost_->setAccessibleName(selectionCount_->text());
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
    const std::vector<Entry> checked = checkedVisibleEntries();
    const std::size_t n = checked.size();
    const bool busy = service_.isBusy();
    const bool canAct = n > 0 && !busy;
    const bool trash = showsRecycleBin();
    selectionCount_->setText(tr(QStringLiteral("Selected")) + QStringLiteral(": ") + QString::number(n));
    selectionCount_->setHidden(n == 0);
    refreshSelectAll();
    clearSelectionButton_->setCommandEnabled(!busy && !selectedIDs_.isEmpty());
    clearSelectionButton_->setHidden(selectedIDs_.isEmpty());

    batchFavorite_->setHidden(trash);
    batchPin_->setHidden(trash);
    batchRestore_->setHidden(!trash);
    batchFavorite_->setUnavailableReason(QStringLiteral("Restore deleted records before this action."));
    batchPin_->setUnavailableReason(QStringLiteral("Restore deleted records before this action."));
    batchRestore_->setUnavailableReason(QStringLiteral("Select a deleted record to restore."));
    batchFavorite_->setCommandEnabled(canAct && !trash);
    batchPin_->setCommandEnabled(canAct && !trash);
    batchRestore_->setCommandEnabled(canAct && trash);
    batchDelete_->setCommandEnabled(canAct);

    if (applyTextButton_) {
        const bool recycled =
            std::any_of(checked.begin(), checked.end(), [](const Entry& e) { return e.isInTrash(); });
        const bool allText = std::all_of(checked.begin(), checked.end(),
                                         [](const Entry& e) { return e.kind == ClipboardContentKind::text; });
        applyTextButton_->setCommandEnabled(n >= 1 && !busy && !importID_ &&
                                            n <= std::size_t(maximumImportRecords) && !recycled &&
                                            (onImportSelection || (onInsertText && allText)));
        applyTextButton_->setCommandToolTip(
            tr(n <= std::size_t(maximumImportRecords)
                   ? QStringLiteral("Select text or images below, then import them into your original task. "
                                    "Return to editing leaves the task unchanged.")
                   : QStringLiteral("Select up to 32 records per import.")));
    }

    const bool allFavorite =
        n > 0 && std::all_of(checked.begin(), checked.end(), [](const Entry& e) { return e.isFavorite; });
    const bool allPinned =
        n > 0 && std::all_of(checked.begin(), checked.end(), [](const Entry& e) { return e.isPinned; });
    // Each button gets its final title, image, tooltip and accessible name in one pass, and the row is laid
    // out once afterwards: the row's title is the short key, the tooltip and accessible name the longer one.
    struct Titles {
        ActionButton* button;
        QString key;
        QString shortKey;
        const char* symbol;
    };
    const Titles titles[] = {
        {batchFavorite_,
         allFavorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites"),
         allFavorite ? QStringLiteral("Remove favorite") : QStringLiteral("Favorite"), "star"},
        {batchPin_, allPinned ? QStringLiteral("Unpin record") : QStringLiteral("Pin record"),
         allPinned ? QStringLiteral("Unpin record") : QStringLiteral("Pin"), "pin"},
        {batchRestore_, QStringLiteral("Restore record"), QStringLiteral("Restore"), "arrow.uturn.backward"},
        {batchDelete_, trash ? QStringLiteral("Delete permanently") : QStringLiteral("Move to recycle bin"),
         trash ? QStringLiteral("Delete") : QStringLiteral("Trash"), "trash"},
    };
    for (const Titles& t : titles)
        setButton(t.button, t.key, QString::fromLatin1(t.symbol), t.shortKey);
    batchActions_->layoutButtons();
    refreshInlineActions();
}

void ClipboardHistoryController::cancelPreview() {
    if (previewCancellation_)
        previewCancellation_->cancel();
    previewCancellation_.reset();
    previewToken_ = QUuid::createUuid();
    previewID_.reset();
    previewVersion_.reset();
}

// Cheap to repeat: an image is decoded again only for another record or version, and the text view keeps
// its scroll position while its text stays the same.
void ClipboardHistoryController::refreshDetail() {
    if (isWindowClosed_)
        return cancelPreview();
    const auto entry = selectedEntry();
    detail_->setHidden(!entry);
    detailEmpty_->setHidden(bool(entry));
    detailEmptyArea_->setHidden(bool(entry));
    if (!entry)
        return cancelPreview();
    const Localizer& localizer = interfaceLocalizer();
    detailTitle_->setText(ClipboardRecordText::displayTitle(*entry, localizer));
    const bool image = entry->kind == ClipboardContentKind::image;
    const bool active = !entry->isInTrash();

    detailTags_->setHidden(isTaskImport_ || entry->tags.empty());
    QStringList tags;
    for (const std::string& tag : entry->tags)
        tags << QString::fromStdString(tag);
    detailTags_->setText(tr(QStringLiteral("Tags")) + QStringLiteral(": ") + tags.join(QStringLiteral(", ")));
    detailTags_->setToolTip(tr(QStringLiteral("Use #tag to filter by an exact tag.")));
    detailTags_->setAccessibleName(tr(QStringLiteral("Tags")));

    const QString source =
        tr(QStringLiteral("Source")) + QStringLiteral(": ") +
        (entry->sourceName ? QString::fromStdString(*entry->sourceName) : tr(QStringLiteral("Unknown")));
    const QStringList parts{
        tr(image ? QStringLiteral("Images") : QStringLiteral("Text")),
        ClipboardRecordText::byteCountString(entry->byteCount, localizer),
        tr(QStringLiteral("Created")) + QLatin1Char(' ') +
            ClipboardRecordText::dateString(entry->createdAt, localizer),
        tr(QStringLiteral("Updated")) + QLatin1Char(' ') +
            ClipboardRecordText::dateString(entry->updatedAt, localizer),
        source,
        tr(QStringLiteral("Copies in this app")) + QStringLiteral(": ") + QString::number(entry->copyCount),
        entry->deletedAt ? tr(QStringLiteral("Deleted")) + QLatin1Char(' ') +
                               ClipboardRecordText::dateString(*entry->deletedAt, localizer)
                         : QString()};
    const QString separator = QStringLiteral(" · ");
    QStringList shown;
    for (const QString& part : parts)
        if (!part.isEmpty())
            shown << part;
    detailMetadata_->setToolTip(shown.join(separator));
    detailMetadata_->setText(QStringList{parts[0], parts[1], parts[4]}.join(separator));

    const bool busy = service_.isBusy();
    const bool paused = savingPaused();
    copyButton_->setVisible(active && !isTaskImport_);
    copyButton_->setCommandEnabled(!busy);
    editButton_->setVisible(active && !isTaskImport_);
    editButton_->setCommandEnabled(!busy && !paused);
    replaceButton_->setVisible(active && image && !isTaskImport_);
    replaceButton_->setCommandEnabled(!busy && !paused);
    replaceButton_->setUnavailableReason(QStringLiteral("Select an available image record first."));
    insertButton_->setVisible(active && !image && onInsertText && !isTaskImport_);
    insertButton_->setCommandEnabled(!busy);
    insertButton_->setUnavailableReason(
        QStringLiteral("Select a text record and open an editing task first."));
    insertButton_->setCommandToolTip(tr(QStringLiteral("Insert into text tool")));
    annotateImageButton_->setVisible(active && image && !isTaskImport_);
    annotateImageButton_->setCommandEnabled(!busy && !openingImage() && onEditImage);
    annotateImageButton_->setUnavailableReason(QStringLiteral("Select an available image record first."));

    // The holders share one cell: the hidden kind's holder must go too, or it takes the clicks and the
    // wheel meant for the shown preview.
    textPreview_->setVisible(!image);
    textPreview_->parentWidget()->setVisible(!image);
    imagePreview_->setVisible(image);
    imagePreview_->parentWidget()->setVisible(image);
    if (!image) {
        cancelPreview();
        previewNotice_->hide();
        // The same version of the same record holds the same text: a text of up to 1 MiB is neither
        // converted nor compared again on every keystroke.
        const auto version = std::make_pair(entry->id, entry->updatedAt);
        if (shownTextVersion_ == version)
            return;
        const QString wanted = entry->text ? QString::fromStdString(*entry->text) : QString();
        shownTextVersion_ = version;
        if (textPreview_->toPlainText() != wanted) {
            textPreview_->setWordWrapMode(hasVeryLongLine(wanted)
                                              ? QTextOption::WrapAnywhere
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
            textPreview_->setPlainText(wanted);
            textPreview_->verticalScrollBar()->setValue(0);
        }
        return;
    }
    if (previewID_ == entry->id && previewVersion_ == entry->updatedAt)
        return;
    cancelPreview();
    previewID_ = entry->id;
    previewVersion_ = entry->updatedAt;
    const QUuid token = previewToken_;
    previewCancellation_ = OperationCancellation::make();
    imagePreview_->setImage(QImage());
    previewNotice_->setText(tr(QStringLiteral("Loading image…")));
    previewNotice_->show();
    QPointer<ClipboardHistoryController> self(this);
    const std::shared_ptr<OperationCancellation> cancellation = previewCancellation_;
    service_.previewImage(*entry, cancellation, [self, token, cancellation](AsyncResult<QImage> result) {
        if (!self || cancellation->isCancelled() || self->previewToken_ != token)
            return;
        if (result.hasValue()) {
            self->imagePreview_->setImage(result.get());
            self->previewNotice_->hide();
        } else {
            self->previewNotice_->setText(
                self->tr(QStringLiteral("This image could not be displayed. Try replacing it.")));
            self->previewNotice_->show();
        }
    });
}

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

std::vector<ClipboardHistoryEntry> ClipboardHistoryController::checkedVisibleEntries() const {
    std::vector<Entry> records;
    for (const Entry& entry : visibleEntries_)
        if (selectedIDs_.contains(entry.id))
            records.push_back(entry);
    return records;
}

void ClipboardHistoryController::clearSelection() {
    if (service_.isBusy())
        return;
    selectedIDs_.clear();
    selectedID_.reset();
    didSelectInitialRecord_ = true;
    refresh();
}

namespace {

// Sets the flag on every record unless all of them have it already; then it clears it on all.
template <typename Flag, typename Apply>
void toggleFlag(std::vector<ClipboardHistoryEntry> records, Flag flag, Apply apply) {
    std::erase_if(records, [](const ClipboardHistoryEntry& e) { return e.isInTrash(); });
    if (records.empty())
        return;
    apply(records, !std::all_of(records.begin(), records.end(), flag));
}

} // namespace

void ClipboardHistoryController::favoriteSelection() {
    if (service_.isBusy())
        return;
    toggleFlag(
        checkedVisibleEntries(), [](const Entry& e) { return e.isFavorite; },
        [this](const std::vector<Entry>& records, bool on) { service_.setFavorite(records, on); });
}

void ClipboardHistoryController::pinSelection() {
    if (service_.isBusy())
        return;
    toggleFlag(
        checkedVisibleEntries(), [](const Entry& e) { return e.isPinned; },
        [this](const std::vector<Entry>& records, bool on) { service_.setPinned(records, on); });
}

void ClipboardHistoryController::restoreSelection() {
    if (service_.isBusy())
        return;
    if (const auto records = checkedVisibleEntries(); !records.empty())
        service_.restore(records);
}

void ClipboardHistoryController::copySelected() {
    if (service_.isBusy())
        return;
    if (const auto entry = selectedEntry(); entry && !entry->isInTrash()) {
        localError_.reset();
        service_.copy(*entry);
    }
}

void ClipboardHistoryController::collectClipboard() {
    if (service_.isBusy())
        return;
    localError_.reset();
    service_.saveCurrentClipboard();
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
    if (service_.isBusy())
        return refresh();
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
    if (composing())
        return warnComposing();
    if (hasSheet())
        return;
    std::vector<Entry> checked = checkedVisibleEntries();
    const auto active = [](const Entry& e) {
        return !e.isInTrash();
    };
    if (onImportSelection) {
        if (isWindowClosed_ || service_.isBusy() || importID_ || checked.empty() ||
            checked.size() > std::size_t(maximumImportRecords) ||
            !std::all_of(checked.begin(), checked.end(), active))
            return;
        if (canSwitchWorkspace && !canSwitchWorkspace())
            return;
        const QUuid epoch = presentationEpoch_;
        const QUuid id = QUuid::createUuid();
        importID_ = id;
        importCancellation_ = OperationCancellation::make();
        refreshBatchActions();
        refreshDetail();
        setStatus(QStringLiteral("Importing selection…"));
        runImport(std::move(checked), importCancellation_, id, epoch, onImportSelection);
        return;
    }
    // Without an import the texts go straight into the task's text tool, joined line by line.
    if (isWindowClosed_ || service_.isBusy() || checked.empty())
        return;
    if (!std::all_of(checked.begin(), checked.end(),
                     [&](const Entry& e) { return active(e) && e.kind == ClipboardContentKind::text; }))
        return;
    if (!onInsertText)
        return;
    if (canSwitchWorkspace && !canSwitchWorkspace())
        return;
    QStringList texts;
    for (const Entry& entry : checked)
        if (entry.text)
            texts << QString::fromStdString(*entry.text);
    const QString joined = texts.join(QLatin1Char('\n'));
    if (std::size_t(joined.toUtf8().size()) > maximumInsertedTextBytes)
        return setStatus(QStringLiteral("Clipboard text exceeds the 1 MB limit."), true);
    onInsertText(joined);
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
    // The status line no longer tells of an import that stopped.
    if (std::exchange(importID_, std::nullopt) && !localError_)
        refreshStatusLine();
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
