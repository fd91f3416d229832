/*
 * Shows one folder of saved records in a table with a search field, a selection and a preview, and
 * hands the chosen paths to the host to open. Listing and decoding run on the shared image work
 * queue, and their results are dropped when the window has closed or epoch_ has changed in the
 * meantime. items_ holds the last listing and visible_ its filtered rows in table order. User
 * actions change the filter, selected_ or inspected_ and then call refreshRows, which derives the
 * table, status, buttons and preview from that state. Actions on records are refused while isIdle
 * is false.
 */
#include "Library/CaptureLibraryController.h"

#include "Desktop/SymbolIcons.h"
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductPage.h"
#include "Kit/ToolArtwork.h"
#include "Kit/WindowPlacement.h"
#include "Library/CaptureLibraryHost.h"
#include "Library/CaptureLibraryPreview.h"
#include "Library/LibraryByteCount.h"
#include "Localization/Localizer.h"
#include "Output/ImageWorkQueue.h"
#include "Preferences/UserDefaults.h"
#include "Storage/ScreenshotFavoriteFiles.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// Off unless asked for (QT_LOGGING_RULES="zavo.library.debug=true"): the library benchmark reads these
// lines to time the listing and the first preview after the window opened.
Q_LOGGING_CATEGORY(libraryLog, "zavo.library", QtInfoMsg)

namespace zavo {

namespace {

// A maximumLines of 0 leaves the height free. Otherwise the height is capped at that many line
// spacings plus 2 pixels: 5 lines at a spacing of 15 give 77.
QLabel* wrappingLabel(int pointSize, bool secondary, int maximumLines = 0) {
    auto* label = new QLabel();
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    if (maximumLines > 0)
        label->setMaximumHeight(QFontMetrics(font).lineSpacing() * maximumLines + 2);
    return label;
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent. build must run before
// refreshLanguage, which writes to the widgets that build creates without testing most of them for
// null.
CaptureLibraryController::CaptureLibraryController(CaptureLibraryHost& app, CaptureLibraryKind kind,
                                                   QWidget* parent)
    : QWidget(parent, Qt::Window), app_(app), kind_(kind) {
    resize(1000, 700);
    // The default question opens without blocking, so the caller goes on before the answer is
    // known. The answer comes from finished, and every way of closing the box other than the
    // confirming button gives false.
    confirm_ = [this](const QString& message, const QString& informative, const QString& confirm,
                      std::function<void(bool)> answer) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zavo"), message,
                                    QMessageBox::NoButton, this);
        box->setInformativeText(informative);
        box->addButton(app_.localizer().string(QStringLiteral("Cancel")), QMessageBox::RejectRole);
        QPushButton* confirming = box->addButton(confirm, QMessageBox::DestructiveRole);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The clicked button is compared instead of the signal's result code, because that code is
        // opaque for buttons added with custom texts. The box deletes itself later, so it still
        // exists while this handler runs.
        connect(box, &QMessageBox::finished, this,
                [box, confirming, answer] { answer(box->clickedButton() == confirming); });
        box->open();
    };
    build();
    refreshLanguage();
}

// The workers hold their own shared reference to their token, so it stays valid for them after the
// members are dropped here.
CaptureLibraryController::~CaptureLibraryController() {
    cancelListing();
    cancelPreview();
}

QString CaptureLibraryController::folder() const {
    return app_.supportURL() + QLatin1Char('/') + QLatin1String(CaptureLibrary::folderName(kind_));
}

// The listing worker calls this too, so it must not touch widgets or the changing state of the
// window.
QString CaptureLibraryController::describe(const std::exception_ptr& failure) const {
    return app_.localizedError(failure);
}

bool CaptureLibraryController::searchComposing() const {
    return searchComposing_;
}

// Only observes: the base class result is returned, so the watched widgets still get their events.
// Losing the focus ends a composition here, or the flag could stay set and keep blocking the
// favorites filter. table_ is tested because search_ gets this filter before the table is created.
bool CaptureLibraryController::eventFilter(QObject* watched, QEvent* event) {
    // A line edit does not tell whether an input method composes in it; its pre-edit events do.
    if (watched == search_ && event->type() == QEvent::InputMethod)
        searchComposing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    else if (watched == search_ && event->type() == QEvent::FocusOut)
        searchComposing_ = false;
    else if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize) {
        // A taller viewport shows rows that had no widgets yet.
        buildVisibleRowWidgets();
        reportPlacesLater();
    }
    return QWidget::eventFilter(watched, event);
}

// Runs once, from the constructor. Titles, tabs and accessible names stay empty here, since
// refreshLanguage fills them.
void CaptureLibraryController::build() {
    const bool screenshots = kind_ == CaptureLibraryKind::screenshots;
    title_ = new QLabel();
    QFont titleFont = title_->font();
    titleFont.setPointSize(24);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    subtitle_ = wrappingLabel(12, true);

    search_ = new QLineEdit();
    search_->setObjectName(QStringLiteral("capture-library-search"));
    search_->setMinimumWidth(280);
    search_->setClearButtonEnabled(true);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this] { refreshRows(); });
    // A language change during a composition postpones the rows, and the end of the editing, by
    // Return or by losing the focus, catches up on them.
    connect(search_, &QLineEdit::editingFinished, this, [this] {
        if (pendingLanguageRows_) {
            pendingLanguageRows_ = false;
            refreshRows();
        }
    });
    QList<QWidget*> header{search_};
    if (screenshots) {
        favoriteFilter_ = new QTabBar();
        favoriteFilter_->setObjectName(QStringLiteral("capture-library-favorite-filter"));
        favoriteFilter_->addTab(QString());
        favoriteFilter_->addTab(QString());
        // Connected only after the tabs are added. Adding the first tab makes it current and emits
        // currentChanged, which would reach refreshRows while table_ is still null.
        connect(favoriteFilter_, &QTabBar::currentChanged, this,
                [this](int segment) { favoriteFilterChanged(segment); });
        header.append(favoriteFilter_);
    }
    // The button callbacks are plain functions with no receiver that would disconnect them, so
    // they hold a guarded pointer that turns null when this window is destroyed.
    QPointer self(this);
    selectAllButton_ = commandTextButton(QStringLiteral("Select all"), QStringLiteral("square"), [self] {
        if (!self || !self->isIdle())
            return;
        // Takes the filtered rows, not the whole listing: with 40 records and a search that leaves
        // 3, 3 are selected.
        for (const CaptureLibraryItem& item : self->visible_)
            self->selected_.insert(item.path);
        self->refreshRows();
    });
    clearSelectionButton_ =
        commandTextButton(QStringLiteral("Clear selection"), QStringLiteral("square"), [self] {
            if (!self || !self->isIdle())
                return;
            self->selected_.clear();
            self->refreshRows();
        });
    selectAllButton_->setObjectName(QStringLiteral("capture-library-select-all"));
    clearSelectionButton_->setObjectName(QStringLiteral("capture-library-clear-selection"));
    header << selectAllButton_ << clearSelectionButton_;
    auto* headerRow = new QWidget();
    auto* headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(0, 0, 6, 0);
    for (QWidget* view : header)
        headerLayout->addWidget(view);
    headerLayout->addStretch();

    // Column 0 holds the check box and the last column the record. Screenshots have a star column
    // between them, so the record is in column 2 there and in column 1 for drafts; other code
    // finds it as columnCount() - 1.
    table_ = new QTableWidget(0, screenshots ? 3 : 2);
    table_->setObjectName(QStringLiteral("capture-library-records"));
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    // buildVisibleRowWidgets reads this height back to estimate how many rows fit when the table
    // cannot tell.
    table_->verticalHeader()->setDefaultSectionSize(64);
    table_->setShowGrid(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setMinimumWidth(360);
    table_->setColumnWidth(0, 30);
    if (screenshots)
        table_->setColumnWidth(1, 34);
    table_->horizontalHeader()->setStretchLastSection(true);
    // refreshRows also changes the table selection and sets applyingSelection_ meanwhile, so that
    // the handler ignores its own changes.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { tableSelectionChanged(); });
    // The signal's row is not used: openInspected takes inspected_, which a press that changes the
    // selection has already updated.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { openInspected(); });
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { buildVisibleRowWidgets(); });
    // Resize events reach the viewport rather than the table frame, so the filter goes there.
    table_->viewport()->installEventFilter(this);

    auto* tableSurface = new ProductSurfaceView();
    auto* tableLayout = new QVBoxLayout(tableSurface);
    tableLayout->setContentsMargins(6, 6, 6, 6);
    tableLayout->addWidget(table_);
    preview_ = new CaptureLibraryPreview();
    preview_->setObjectName(QStringLiteral("capture-library-preview"));
    preview_->setMinimumHeight(170);
    detail_ = wrappingLabel(12, true, 5);
    auto* previewSurface = new ProductSurfaceView();
    auto* previewLayout = new QVBoxLayout(previewSurface);
    previewLayout->setContentsMargins(18, 18, 18, 18);
    previewLayout->setSpacing(12);
    previewLayout->addWidget(preview_, 1);
    previewLayout->addWidget(detail_);
    auto* split = new QWidget();
    split->setMinimumHeight(280);
    auto* splitLayout = new QHBoxLayout(split);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->setSpacing(14);
    // Both halves have stretch 1 and share the width equally as far as their minimum sizes allow.
    splitLayout->addWidget(tableSurface, 1);
    splitLayout->addWidget(previewSurface, 1);

    status_ = wrappingLabel(12, false, 2);

    deleteButton_ = commandTextButton(QStringLiteral("Delete selected…"), QStringLiteral("trash"), [self] {
        if (self)
            self->confirmDeleteSelected();
    });
    deleteButton_->setObjectName(QStringLiteral("capture-library-delete-selected"));
    clearButton_ = commandTextButton(screenshots ? QStringLiteral("Clear screenshot history…")
                                                 : QStringLiteral("Clear drafts…"),
                                     QStringLiteral("trash"), [self] {
                                         if (self)
                                             self->confirmClear();
                                     });
    refreshButton_ = commandTextButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), [self] {
        if (self)
            self->reload();
    });
    openButton_ = commandPrimaryButton(screenshots ? QStringLiteral("Open selected")
                                                   : QStringLiteral("Recover selected"),
                                       QStringLiteral("folder"), [self] {
                                           if (self)
                                               self->openSelected();
                                       });
    auto* actions = new ProductSurfaceView();
    auto* actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(8, 8, 8, 8);
    actionLayout->addWidget(deleteButton_);
    actionLayout->addWidget(clearButton_);
    actionLayout->addWidget(refreshButton_);
    actionLayout->addStretch();
    actionLayout->addWidget(openButton_);

    auto* content = new QWidget();
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    page->addWidget(title_);
    page->addWidget(subtitle_);
    page->addWidget(headerRow);
    page->addWidget(split, 1);
    page->addWidget(status_);
    page->addWidget(actions);
    // The window is a workspace page like the others: from here the sidebar reaches every other page.
    // The page keeps its own smallest size of 818 by 588 beside the sidebar and under the menu row, or
    // more where its texts need it: the floor and the page share one cell.
    auto* floored = new QWidget();
    auto* floor = new QGridLayout(floored);
    floor->setContentsMargins(0, 0, 0, 0);
    // The 32 taken off equals the two 16 pixel margins of the window layout below. A spacer's
    // default Minimum policy turns its size hint into a lower bound, so the cell can grow but not
    // shrink under it.
    floor->addItem(new QSpacerItem(850 - 32, 620 - 32), 0, 0);
    floor->addWidget(content, 0, 0);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(16, 16, 16, 16);
    window->addWidget(app_.workspaceShell(floored));
}

// Called by the constructor and again after a change of language. It replaces each text in place
// and keeps the selection, the filter and the inspected record.
void CaptureLibraryController::refreshLanguage() {
    const Localizer& localizer = app_.localizer();
    const auto tr = [&](const char* key) {
        return localizer.string(QString::fromUtf8(key));
    };
    const bool screenshots = kind_ == CaptureLibraryKind::screenshots;
    const QString title = screenshots ? tr("Screenshot history") : tr("Recover drafts");
    setWindowTitle(QStringLiteral("Zavo · ") + title);
    title_->setText(title);
    subtitle_->setText(
        screenshots ? tr("Open saved screenshots as independent image documents. History is off by default.")
                    : tr("Drafts open as independent editable image documents. They never replace the "
                         "current desktop session."));
    search_->setPlaceholderText(tr("Search filenames"));
    search_->setAccessibleName(tr("Search saved records"));
    if (favoriteFilter_) {
        favoriteFilter_->setTabText(0, tr("All"));
        favoriteFilter_->setTabText(1, tr("Favorites"));
        favoriteFilter_->setAccessibleName(tr("Filter screenshots"));
    }
    table_->setAccessibleName(tr("Saved records"));
    preview_->setAccessibleName(tr("Saved screenshot preview"));
    // The button drew its first symbol again for the new language.
    showSelectAllTicked(selectAllTicked_);
    // refreshRows below clears statusKey_ and writes its summary, so the key is copied first and
    // shown again at the end. A message left by a failed listing therefore survives the change of
    // language.
    const std::optional<QString> pendingKey = statusKey_;
    if (statusKey_)
        status_->setText(localizer.string(*statusKey_));
    // The rows wait for editingFinished while an input method composes. The preview texts have no
    // part in that and are translated now.
    if (searchComposing()) {
        pendingLanguageRows_ = true;
        refreshPreview();
        return;
    }
    pendingLanguageRows_ = false;
    // A closed window is listed again by showWindow, and a running listing ends in refreshRows
    // when it succeeds, so both pick up the language later.
    if (!closed_ && isIdle())
        refreshRows();
    if (pendingKey)
        showStatusKey(*pendingKey);
}

void CaptureLibraryController::showWindow() {
    // The first time on the display in use and whole; later where the user left it.
    if (!placed_) {
        WindowPlacement::placeOnScreenInUse(this);
        placed_ = true;
    }
    // Must come before reload, which returns at once while closed_ is set.
    closed_ = false;
    // Starts before show, so the logged times include showing the window. Clearing both flags lets
    // each request log its first listing and first preview.
    shownAt_.start();
    timedListing_ = false;
    timedPreview_ = false;
    show();
    raise();
    activateWindow();
    reload();
}

// The window is hidden, not destroyed, so items, filter and selection are still there at the next
// showWindow. The new epoch invalidates results already on their way. loading_ can stay true here;
// reload does not test it and the next listing clears it.
void CaptureLibraryController::closeEvent(QCloseEvent* event) {
    closed_ = true;
    epoch_ = QUuid::createUuid();
    cancelListing();
    cancelPreview();
    event->accept();
}

// May be called with no listing running. It leaves loading_ alone, so a caller that does not start
// another listing stays busy.
void CaptureLibraryController::cancelListing() {
    if (loadCancellation_)
        loadCancellation_->cancel();
    loadCancellation_.reset();
}

// Keeps the key beside the text so that refreshLanguage can translate the message again.
// refreshRows drops the key because its line is put together from several parts.
void CaptureLibraryController::showStatusKey(const QString& key) {
    statusKey_ = key;
    status_->setText(app_.localizer().string(key));
}

QString CaptureLibraryController::statusText() const {
    return status_->text();
}

QString CaptureLibraryController::detailText() const {
    return detail_->text();
}

bool CaptureLibraryController::hasPreviewImage() const {
    return !preview_->pixmap().isNull();
}

// Refused while records are being cleared or changed, but not while loading: a second call cancels
// the first listing and starts over. The old rows stay in the table until the new result arrives.
void CaptureLibraryController::reload() {
    if (closed_ || clearing_ || mutating_)
        return;
    cancelListing();
    // This also forgets which record the preview shows, so a successful listing decodes the
    // picture again even for an unchanged file.
    cancelPreview();
    epoch_ = QUuid::createUuid();
    // Set before refreshControls, which reads it through isIdle to disable the buttons and the
    // search field.
    loading_ = true;
    refreshControls();
    showStatusKey(QStringLiteral("Loading saved records…"));
    loadCancellation_ = OperationCancellation::make();
    const QUuid epoch = epoch_;
    const QString path = folder();
    const CaptureLibraryKind kind = kind_;
    // The texts of unreadable favourite markers are made on the worker; the localizer is only read.
    auto describeError = [this](const std::exception_ptr& failure) {
        return describe(failure);
    };
    // The worker and its callback share this copy, because cancelListing resets the member while
    // the work may still be using the token.
    auto token = loadCancellation_;
    ImageWorkQueue::shared().perform<QList<CaptureLibraryItem>>(
        token,
        [path, kind, token, describeError] {
            return CaptureLibrary::list(path, kind, *token, describeError);
        },
        this,
        [this, epoch](const AsyncResult<QList<CaptureLibraryItem>>& result) {
            // Tested before loading_ is touched. If listing A is replaced by listing B, the late
            // result of A must not report the window idle while B still runs.
            if (closed_ || epoch_ != epoch)
                return;
            if (result.isCancelled())
                return;
            loading_ = false;
            // A failed listing keeps the earlier items_ and rows. Only the message and the buttons
            // change, so the user can refresh again.
            if (result.error()) {
                showStatusKey(describe(result.error()));
                refreshControls();
                return;
            }
            items_ = result.get();
            if (!timedListing_) {
                timedListing_ = true;
                qCDebug(libraryLog) << "listed" << items_.size() << "records" << shownAt_.elapsed()
                                    << "ms after the window was shown";
            }
            // The selection survives a new listing by path, less the records that are gone.
            // loading_ is already false here, so the rows built next have enabled controls.
            QSet<QString> listed;
            for (const CaptureLibraryItem& item : items_)
                listed.insert(item.path);
            selected_.intersect(listed);
            refreshRows();
        });
}

// Derives everything shown from items_, the search text, favoritesOnly_, selected_ and inspected_.
// Code that changes one of these calls it afterwards, and it can be repeated without harm to the
// selection.
void CaptureLibraryController::refreshRows() {
    visible_ = CaptureLibrary::visibleRows(items_, search_->text(), favoritesOnly_);
    QSet<QString> shown;
    for (const CaptureLibraryItem& item : visible_)
        shown.insert(item.path);
    // Hidden records lose their selection, so no action reaches a record the user cannot see. With
    // 5 selected and a search that leaves 2 of them, 2 stay selected, and clearing the search does
    // not bring back the other 3.
    selected_.intersect(shown);

    const Localizer& localizer = app_.localizer();
    const bool screenshots = kind_ == CaptureLibraryKind::screenshots;
    // Without this guard clearSelection would call tableSelectionChanged, which would empty
    // selected_ and enter this method again.
    applyingSelection_ = true;
    table_->clearSelection();
    table_->setRowCount(int(visible_.size()));
    // Surviving table rows keep the widgets of their former records, so each row counts as not
    // built and those in view are built afresh.
    builtRows_.fill(false, int(visible_.size()));
    for (int row = 0; row < visible_.size(); ++row) {
        // Done for all rows, also those without widgets, since the table's selection does not
        // depend on them. The Rows flag widens the index in column 0 to the whole row.
        if (selected_.contains(visible_[row].path))
            table_->selectionModel()->select(table_->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    buildVisibleRowWidgets();
    applyingSelection_ = false;

    // The inspected record stays while it is shown. Otherwise the first selected row takes its
    // place, then the first row, and with an empty table none.
    if (!inspected_ || !shown.contains(*inspected_)) {
        inspected_.reset();
        for (const CaptureLibraryItem& item : visible_)
            if (selected_.contains(item.path)) {
                inspected_ = item.path;
                break;
            }
        if (!inspected_ && !visible_.isEmpty())
            inspected_ = visible_.first().path;
    }

    // selected_ now holds shown paths only, so equal counts mean that every row is selected.
    showSelectAllTicked(!visible_.isEmpty() && selected_.size() == visible_.size());

    statusKey_.reset();
    QString line;
    if (items_.isEmpty()) {
        line = localizer.string(
            screenshots ? QStringLiteral(
                              "No screenshot history. Enable history in Settings to keep future screenshots.")
                        : QStringLiteral("No recoverable drafts"));
    } else {
        // The size covers the whole listing, not the filtered rows: 3 of 40 records read as "3 /
        // 40", then the bytes of all 40, then the number selected.
        std::int64_t total = 0;
        for (const CaptureLibraryItem& item : items_)
            total += item.byteCount;
        line = QString::number(visible_.size()) + QStringLiteral(" / ") + QString::number(items_.size()) +
               QStringLiteral(" · ") + libraryByteCountText(total, localizer) + QStringLiteral(" · ") +
               localizer.string(QStringLiteral("Selected")) + QStringLiteral(": ") +
               QString::number(selected_.size());
    }
    // Looks through the whole listing too, so the notice stays while the search hides the affected
    // record.
    if (std::any_of(items_.begin(), items_.end(),
                    [](const CaptureLibraryItem& item) { return item.favoriteError.has_value(); }))
        line += QStringLiteral(" · ") +
                localizer.string(QStringLiteral(
                    "Some screenshot favorite metadata could not be read. The original files were kept."));
    status_->setText(line);
    // Both calls depend on the steps above: the buttons on the reduced selection, the preview on
    // the settled inspected_.
    refreshControls();
    refreshPreview();
    reportPlacesLater();
}

// Where the first record and the primary command stand in the window once it is laid out, for whoever
// follows the program from outside (end-to-end tests among them): the workspace frame around the page
// moves them with the sidebar's width and the menu row.
void CaptureLibraryController::reportPlacesLater() {
    // A zero timer runs once control is back in the event loop. By then the window may be hidden
    // or the table empty, hence the tests inside.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || closed_ || table_->rowCount() == 0)
            return;
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        // visualRect is relative to the viewport, so its corner is mapped to the window. When the
        // list is scrolled down, the first row's position lies above the viewport.
        const QRect cell = table_->visualRect(table_->model()->index(0, table_->columnCount() - 1));
        const QRect record(table_->viewport()->mapTo(this, cell.topLeft()), cell.size());
        const QRect command(openButton_->mapTo(this, QPoint()), openButton_->size());
        qCInfo(libraryLog).noquote() << QStringLiteral("library first record at %1, primary command at %2")
                                            .arg(text(record), text(command));
    });
}

// row must be a valid index into visible_. The enabled states are fixed here and refreshControls
// does not update them, so a row built while busy stays disabled until it is built again.
void CaptureLibraryController::buildRowWidgets(int row) {
    const Localizer& localizer = app_.localizer();
    const QLocale locale(localizer.languageCode());
    const bool screenshots = kind_ == CaptureLibraryKind::screenshots;
    const bool idle = isIdle();
    const bool privacy = app_.defaults().boolForKey(preferenceKeys::privacySession);
    QPointer self(this);
    // A copy, because the star's callback keeps the record while visible_ may be replaced by a
    // later filter or listing.
    const CaptureLibraryItem item = visible_[row];
    const QString name = item.fileName();
    auto* check = new QCheckBox();
    check->setObjectName(QStringLiteral("capture-library-check-") + name);
    check->setAccessibleName(localizer.string(QStringLiteral("Select record")) + QStringLiteral(": ") + name);
    check->setChecked(selected_.contains(item.path));
    check->setEnabled(idle);
    // clicked is emitted for the user's clicks and not for the setChecked call above. The path is
    // captured instead of the row number, which means another record after a filter change.
    connect(check, &QCheckBox::clicked, this, [self, path = item.path](bool checked) {
        if (self)
            self->setChecked(path, checked);
    });
    auto* checkCell = new QWidget();
    auto* checkLayout = new QHBoxLayout(checkCell);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    checkLayout->addWidget(check, 0, Qt::AlignCenter);
    table_->setCellWidget(row, 0, checkCell);
    if (screenshots) {
        const QString titleKey =
            item.favorite ? QStringLiteral("Remove favorite") : QStringLiteral("Favorite");
        ActionButton* star = commandIconButton(
            titleKey, item.favorite ? QStringLiteral("star.fill") : QStringLiteral("star"), [self, item] {
                if (self)
                    self->toggleFavorite(item);
            });
        star->setObjectName(QStringLiteral("capture-library-star-") + name);
        star->setAccessibleName(localizer.string(titleKey) + QStringLiteral(": ") + name);
        star->setCommandSelected(item.favorite);
        // With an unreadable marker the true state is unknown, so the star cannot be changed and
        // its tooltip gives the reason.
        star->setCommandEnabled(idle && !item.favoriteError);
        if (item.favoriteError)
            star->setToolTip(
                localizer.string(QStringLiteral(
                    "Favorite metadata could not be read. Refresh after resolving the file error.")) +
                QLatin1Char('\n') + *item.favoriteError);
        table_->setCellWidget(row, 1, star);
    }
    auto* record = new QWidget();
    auto* recordLayout = new QVBoxLayout(record);
    recordLayout->setContentsMargins(6, 8, 6, 8);
    recordLayout->setSpacing(5);
    auto* first = new QLabel();
    QFont firstFont = first->font();
    firstFont.setPointSize(13);
    firstFont.setWeight(QFont::Medium);
    first->setFont(firstFont);
    // The 12 pixels are the 6 pixel margins on both sides: a column of 400 leaves 388, and at
    // least 40 are assumed. Cutting in the middle keeps the start of the name and its extension.
    // The width is read once, so a row already built keeps its cut when the window is resized.
    first->setText(QFontMetrics(firstFont).elidedText(
        name, Qt::ElideMiddle, std::max(40, table_->columnWidth(table_->columnCount() - 1) - 12)));
    auto* second = wrappingLabel(11, true);
    // The row has no room to wrap: of its 64 pixels, the margins take 16 and the spacing 5, which
    // leaves 43 for both lines.
    second->setWordWrap(false);
    second->setText(locale.toString(item.modified.toQDateTime().toLocalTime(), QLocale::ShortFormat) +
                    QStringLiteral(" · ") + libraryByteCountText(item.byteCount, localizer));
    recordLayout->addWidget(first);
    recordLayout->addWidget(second);
    record->setAccessibleName(name + QStringLiteral(", ") + second->text());
    // In a privacy session the full path is withheld from the tooltip, while the file name stays
    // visible.
    if (!privacy)
        record->setToolTip(item.path);
    table_->setCellWidget(row, table_->columnCount() - 1, record);
}

// A thousand records of row widgets take seconds to build and lay out, so only the rows in view (and a
// margin around them) get theirs; scrolling and resizing build the rest as they come into view.
void CaptureLibraryController::buildVisibleRowWidgets() {
    const int rows = int(visible_.size());
    if (rows == 0)
        return;
    const int rowHeight = std::max(1, table_->verticalHeader()->defaultSectionSize());
    const int viewport = table_->viewport()->height();
    // rowAt gives -1 where no row lies, for example below the end of a short list.
    int first = table_->rowAt(0);
    if (first < 0)
        first = 0;
    int last = table_->rowAt(std::max(0, viewport - 1));
    // Assumes a viewport of at least 700 pixels: with rows of 64 that is 10 rows, so starting from
    // row 0 the margin extends the range to row 26. The limit below cuts it to the rows that
    // exist.
    if (last < 0)
        last = first + std::max(viewport, 700) / rowHeight;
    constexpr int margin = 16;
    // With rows 40 to 50 in view out of 1000, rows 24 to 66 have widgets.
    first = std::max(0, first - margin);
    last = std::min(rows - 1, last + margin);
    const int columns = table_->columnCount();
    // Visits every row, so that rows which left the range give up their widgets. Their number thus
    // stays bounded however far the user scrolls.
    for (int row = 0; row < rows; ++row) {
        if (row >= first && row <= last) {
            if (!builtRows_[row]) {
                builtRows_[row] = true;
                buildRowWidgets(row);
            }
        } else if (builtRows_[row] || table_->cellWidget(row, 0)) {
            // Widgets of an earlier listing may still sit in rows that now show other records.
            builtRows_[row] = false;
            for (int column = 0; column < columns; ++column)
                table_->removeCellWidget(row, column);
        }
    }
}

// "Select all" draws a box, which reads as the state of the list: it is ticked only while every listed
// record is, so it never shows a tick beside "Selected: 0".
void CaptureLibraryController::showSelectAllTicked(bool ticked) {
    const QString symbol = ticked ? QStringLiteral("checkmark.square") : QStringLiteral("square");
    // If no artwork is found the button keeps its picture, but the state below is still recorded
    // for the next redraw.
    if (const auto art = ToolArtwork::image(symbol, selectAllButton_->title()))
        selectAllButton_->setImage(art->image);
    selectAllTicked_ = ticked;
}

// Covers the controls outside the table. Clearing depends on items_ and not on the rows shown, so
// it stays available when the search matches nothing.
void CaptureLibraryController::refreshControls() {
    const bool idle = isIdle();
    openButton_->setCommandEnabled(idle && !selected_.isEmpty());
    deleteButton_->setCommandEnabled(idle && !selected_.isEmpty());
    clearButton_->setCommandEnabled(idle && !items_.isEmpty());
    refreshButton_->setCommandEnabled(idle);
    selectAllButton_->setCommandEnabled(idle);
    clearSelectionButton_->setCommandEnabled(idle);
    search_->setEnabled(idle);
    if (favoriteFilter_)
        favoriteFilter_->setEnabled(idle);
}

// Translates selected row numbers into paths through visible_, which must still match the table.
// refreshRows then sets the same selection again and brings the check boxes in line.
void CaptureLibraryController::tableSelectionChanged() {
    if (applyingSelection_)
        return;
    selected_.clear();
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (index.row() < visible_.size())
            selected_.insert(visible_[index.row()].path);
    // The current row is inspected only if it is selected: a click that takes a row out of the
    // selection makes it current but leaves the preview as it was.
    const int current = table_->currentRow();
    if (current >= 0 && current < visible_.size() && table_->selectionModel()->isRowSelected(current))
        inspected_ = visible_[current].path;
    refreshRows();
}

void CaptureLibraryController::setChecked(const QString& path, bool checked) {
    // The box has already flipped on the click, so the rows are rebuilt to show the unchanged
    // selection.
    if (!isIdle())
        return refreshRows();
    if (checked) {
        selected_.insert(path);
        inspected_ = path;
    } else {
        selected_.remove(path);
    }
    refreshRows();
}

void CaptureLibraryController::favoriteFilterChanged(int segment) {
    // The tab bar has already moved when this runs, so it is put back to match favoritesOnly_.
    // Signals are blocked, or that step would call this method again.
    if (!isIdle() || searchComposing()) {
        const QSignalBlocker block(favoriteFilter_);
        favoriteFilter_->setCurrentIndex(favoritesOnly_ ? 1 : 0);
        return;
    }
    favoritesOnly_ = segment == 1;
    refreshRows();
}

// Forgetting the identity makes the next refreshPreview decode again. The picture on screen is
// left to the caller.
void CaptureLibraryController::cancelPreview() {
    if (previewCancellation_)
        previewCancellation_->cancel();
    previewCancellation_.reset();
    previewIdentity_.reset();
}

// Runs after each refreshRows, so it must be cheap when the inspected record has not changed.
void CaptureLibraryController::refreshPreview() {
    const Localizer& localizer = app_.localizer();
    const auto found = std::find_if(visible_.begin(), visible_.end(), [this](const CaptureLibraryItem& item) {
        return inspected_ && item.path == *inspected_;
    });
    // Also taken when inspected_ is empty, as the search then matches nothing.
    if (found == visible_.end()) {
        cancelPreview();
        preview_->clearImage();
        detail_->setText(localizer.string(QStringLiteral("Select a record to open it.")));
        return;
    }
    const CaptureLibraryItem item = *found;
    const bool screenshots = kind_ == CaptureLibraryKind::screenshots;
    const QString description =
        item.fileName() + QLatin1Char('\n') +
        localizer.string(screenshots
                             ? QStringLiteral("Open as an independent image document.")
                             : QStringLiteral("Recover as an independent image document; existing "
                                              "dimensions, elements and editing history are preserved."));
    // Drafts are not decoded: they get a document symbol, with the theme's icon if there is one
    // and the drawn image passed along in either case.
    if (!screenshots) {
        cancelPreview();
        detail_->setText(description);
        const QString symbol = QStringLiteral("doc.richtext");
        const QString theme = SymbolIcons::themeName(symbol);
        preview_->setSymbol(QIcon::hasThemeIcon(theme) ? QIcon::fromTheme(theme) : QIcon(),
                            SymbolIcons::image(symbol));
        preview_->setAccessibleDescription(localizer.string(QStringLiteral("Draft")));
        return;
    }
    // The same path and modification time mean that the picture is shown, still being decoded or
    // has failed, and none of these is started again. A file rewritten under the same name has
    // another time and is decoded anew.
    if (previewIdentity_ && previewIdentity_->first == item.path &&
        previewIdentity_->second == item.modified.sinceReferenceDate) {
        // Only the beginning is compared, because a failed decode adds a line that should stay.
        // After a change of language the beginning differs and the whole text is replaced.
        if (!detail_->text().startsWith(description))
            detail_->setText(description);
        return;
    }
    cancelPreview();
    detail_->setText(description);
    preview_->clearImage();
    // Must follow cancelPreview, which clears it.
    previewIdentity_ = std::make_pair(item.path, item.modified.sinceReferenceDate);
    previewCancellation_ = OperationCancellation::make();
    const QUuid epoch = epoch_;
    auto token = previewCancellation_;
    ImageWorkQueue::shared().perform<QImage>(
        token, [item, token] { return CaptureLibrary::preview(item, *token); }, this,
        [this, epoch, path = item.path](const AsyncResult<QImage>& result) {
            // The path is checked beside the epoch, because choosing another record does not
            // change the epoch and a late picture would appear under the wrong name.
            if (closed_ || epoch_ != epoch || inspected_ != path || result.isCancelled())
                return;
            // The identity is kept on failure, so later row refreshes do not retry. A reload does.
            if (result.error()) {
                detail_->setText(detail_->text() + QLatin1Char('\n') +
                                 app_.localizer().string(QStringLiteral(
                                     "Preview unavailable. You can still try opening this record.")));
                return;
            }
            const QImage& image = result.get();
            preview_->setImage(image);
            // The immediate repaint is extra work, so it is done only when the debug lines are
            // enabled.
            if (!timedPreview_ && libraryLog().isDebugEnabled()) {
                timedPreview_ = true;
                // Painted now so that the figure includes the paint, not only the decode.
                preview_->repaint();
                qCDebug(libraryLog) << "first preview painted" << shownAt_.elapsed()
                                    << "ms after the window was shown";
            }
        });
}

// Goes through visible_ because selected_ is an unordered set: the paths are passed in table
// order.
void CaptureLibraryController::openSelected() {
    QStringList paths;
    for (const CaptureLibraryItem& item : visible_)
        if (selected_.contains(item.path))
            paths.append(item.path);
    open(paths);
}

// Opens the previewed record even if it is not selected, as after its box was unticked.
void CaptureLibraryController::openInspected() {
    if (inspected_)
        open({*inspected_});
}

// Drafts pass true as the second argument of loadURLs and screenshots false. Screenshots chosen
// before the host has finished launching go to openFiles instead; drafts do not take that path.
void CaptureLibraryController::open(const QStringList& paths) {
    if (closed_ || !isIdle() || paths.isEmpty())
        return;
    if (kind_ == CaptureLibraryKind::drafts)
        app_.loadURLs(paths, true);
    else if (app_.hasFinishedLaunching())
        app_.loadURLs(paths, false);
    else
        app_.openFiles(paths);
}

} // namespace zavo
