/*
 * Shows a window listing recorded editing actions and versions, and runs commands on them through
 * the callbacks of a binding. Command buttons that touch the history go through guarded(), which
 * refuses while the binding is invalid or text is being composed, and otherwise runs the callback,
 * reports the change and rebuilds. The content is not updated in place: rebuild() reads the
 * binding afresh and replaces the whole widget tree, keeping only the selection and the page in
 * the panel. Outside changes arrive through notifications and are merged into one deferred
 * rebuild. The panel also tracks whether it started the open edit, so that closing the window
 * cancels that edit and no other.
 */
#include "HistoryWindow/ActionHistoryPanel.h"

#include "Application/NotificationCenter.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Kit/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zavo {

namespace {

// Dynamic property on the window that points back to its panel; controller() reads it and
// windowWillClose() clears it.
constexpr const char* controllerProperty = "zavoActionHistoryOwner";
// At this many versions the keep button is disabled: with 19 it can still be pressed, with 20 it
// cannot.
constexpr qsizetype maximumVersions = 20;

// Uppercase and without braces. The result becomes part of widget object names, so changing the
// form changes the names that lookups must use.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QLabel* label(const QString& text, int pointSize, bool bold = false) {
    auto* result = new QLabel(text);
    QFont font = result->font();
    // The size is applied in pixels, so 12 means 12 pixels high whatever the font DPI.
    font.setPixelSize(pointSize);
    font.setBold(bold);
    result->setFont(font);
    return result;
}

QHBoxLayout* row() {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignVCenter);
    return layout;
}

void enable(ActionButton* button, bool enabled) {
    button->setCommandEnabled(enabled);
}

} // namespace

ActionHistoryWindow::ActionHistoryWindow(ActionHistoryPanel& panel) : QWidget(nullptr), panel_(panel) {}

void ActionHistoryWindow::closeEvent(QCloseEvent* event) {
    // The base class decides first. An ignored close leaves the window open, so the panel must not
    // be torn down for it.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        panel_.windowWillClose();
}

ActionHistoryPanel::ActionHistoryPanel(ActionHistoryPanelBinding binding, QString scope, SceneModel* model,
                                       NotificationCenter& notifications)
    : binding_(std::move(binding)), scope_(std::move(scope)), notifications_(notifications) {
    window_ = new ActionHistoryWindow(*this);
    // The window keeps its controller alive: the controller is its child.
    setParent(window_);
    window_->setProperty(controllerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    window_->setWindowTitle(tr(QStringLiteral("Editing history")));
    window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window_->resize(720, 560);
    window_->setMinimumSize(620, 470);
    // Subscribes before the first rebuild, so a scene change from here on leads to a refresh.
    observeModel(model);
    languageObserver_ =
        notifications_.addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, this,
                                   [this](const Notification&) { ownerChanged(); });
    // Installed on the application, because the fields to watch are replaced by each rebuild and a
    // filter on single widgets would be lost with them.
    qApp->installEventFilter(this);
    rebuild();
    WindowPlacement::placeOnScreenInUse(window_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

ActionHistoryPanel::~ActionHistoryPanel() {
    // The observer callbacks capture this, so they must be gone before the panel is, even if the
    // window is destroyed without an accepted close.
    notifications_.removeObserver(modelObserver_);
    notifications_.removeObserver(languageObserver_);
}

ActionHistoryPanel* ActionHistoryPanel::controller(QWidget* window) {
    if (!window)
        return nullptr;
    // Yields null for a window without the property, for one whose panel has closed, and for a
    // property holding some other kind of object.
    return qobject_cast<ActionHistoryPanel*>(window->property(controllerProperty).value<QObject*>());
}

QString ActionHistoryPanel::tr(const QString& key) const {
    return KitServices::current().tr(key);
}

void ActionHistoryPanel::observeModel(SceneModel* model) {
    // The old subscription goes first, so the panel never listens to two models. With a null model
    // the id stays null and only language changes trigger refreshes.
    notifications_.removeObserver(modelObserver_);
    modelObserver_ = QUuid();
    observedModel_ = model;
    if (model)
        modelObserver_ = notifications_.addObserver(SceneModel::taskSceneDidChange, model, this,
                                                    [this](const Notification&) { ownerChanged(); });
}

void ActionHistoryPanel::reuse(ActionHistoryPanelBinding binding, QString scope, SceneModel* model) {
    // A closed panel's window is already waiting for deletion, so it must not be shown again.
    if (isClosed_)
        return;
    binding_ = std::move(binding);
    scope_ = std::move(scope);
    observeModel(model);
    // Comes after the binding is swapped, so that ownership is judged against the edit the new
    // binding reports, not the previous one.
    reconcileEditOwnership();
    rebuild();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool ActionHistoryPanel::composing() const {
    // The set holds the widgets of this window with an unfinished input method composition; while
    // it is not empty, refreshes wait and commands are refused.
    return !composingFields_.empty();
}

bool ActionHistoryPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only widgets of this window matter: their compositions defer refreshes and refuse commands.
    if (event->type() != QEvent::InputMethod && event->type() != QEvent::FocusOut)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || isClosed_ || widget->window() != window_)
        return false;
    if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        // An empty preedit string means that the composition was committed or cancelled. The
        // filter runs before the field receives the event, but a refresh started here is put off
        // to the event loop, so the field still gets its committed text first.
        if (input->preeditString().isEmpty()) {
            const bool was = composingFields_.erase(watched) > 0;
            if (was)
                fieldEditingEnded(watched);
        } else {
            composingFields_.insert(watched);
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Losing focus ends a composition even when no closing input method event came. A refresh
        // still waiting is also retried here, so it cannot stay stuck once the user leaves the
        // field.
        if (composingFields_.erase(watched) > 0 || deferredRefresh_)
            fieldEditingEnded(watched);
    }
    // The filter only watches; returning false lets the event reach its widget.
    return false;
}

void ActionHistoryPanel::fieldEditingEnded(QObject* field) {
    // Nothing was held back during the composition, so its end needs no rebuild.
    if (!deferredRefresh_)
        return;
    auto* widget = qobject_cast<QWidget*>(field);
    if (widget && widget->window() == window_)
        ownerChanged();
}

void ActionHistoryPanel::ownerChanged() {
    // One pending timer stands for any number of changes: three notifications in the same turn of
    // the event loop give a single rebuild.
    if (isClosed_ || refreshScheduled_)
        return;
    refreshScheduled_ = true;
    QPointer<ActionHistoryPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before the rebuild, so a change reported while rebuilding can schedule another
        // pass instead of being lost.
        self->refreshScheduled_ = false;
        if (self->isClosed_)
            return;
        // Rebuilding now would destroy the field in use together with its unfinished text. The
        // flag makes fieldEditingEnded() ask again later.
        if (self->composing()) {
            self->deferredRefresh_ = true;
            return;
        }
        self->deferredRefresh_ = false;
        self->rebuild();
    });
}

// Drops the claim on an edit that has ended or been replaced. If generation A was noted when this
// panel began its edit and the binding now reports B, the open edit belongs to someone else and
// closing the window must leave it alone.
void ActionHistoryPanel::reconcileEditOwnership() {
    if (!binding_.editing()) {
        ownsEdit_ = false;
        ownedEditingGeneration_.reset();
        return;
    }
    // Without generations there is nothing to compare, so the claim stands for as long as an edit
    // is open.
    if (!binding_.editingGeneration)
        return;
    const std::optional<QUuid> generation = binding_.editingGeneration();
    if (generation != ownedEditingGeneration_) {
        ownsEdit_ = false;
        ownedEditingGeneration_.reset();
    }
}

// Runs a command on the history, or beeps and does nothing if the binding is invalid or a
// composition is open. The operation is called before this returns, which is why callers may
// capture their locals by reference.
void ActionHistoryPanel::guarded(const std::function<void()>& operation) {
    if (isClosed_)
        return;
    if (!binding_.valid() || composing()) {
        QApplication::beep();
        return;
    }
    operation();
    // The order matters: the owner hears of the change first, then the window is rebuilt from the
    // new state, and then other observers of the model are told. This panel observes the same
    // model, so the post also schedules one deferred rebuild here.
    binding_.changed();
    rebuild();
    if (observedModel_)
        notifications_.post(SceneModel::taskSceneDidChange, observedModel_);
}

void ActionHistoryPanel::set(const std::set<QUuid>& ids, bool enabled) {
    guarded([&] { binding_.enabled(ids, enabled); });
}

bool ActionHistoryPanel::beginEditingAction(const QUuid& actionID) {
    if (!binding_.valid() || composing()) {
        QApplication::beep();
        return false;
    }
    // Only one edit can be open at a time; a second request fails without a beep and leaves the
    // present ownership as it is.
    if (binding_.editing())
        return false;
    if (!binding_.edit(actionID))
        return false;
    // Claimed only after the binding accepted the edit. The generation is read at this point so
    // that it identifies the edit just opened; reconcileEditOwnership() compares against it later.
    ownsEdit_ = true;
    ownedEditingGeneration_ =
        binding_.editingGeneration ? binding_.editingGeneration() : std::optional<QUuid>();
    return true;
}

void ActionHistoryPanel::windowWillClose() {
    if (isClosed_)
        return;
    // Set before anything else, so that callbacks triggered by the steps below find the panel
    // closed and neither rebuild nor run commands.
    isClosed_ = true;
    notifications_.removeObserver(modelObserver_);
    notifications_.removeObserver(languageObserver_);
    qApp->removeEventFilter(this);
    // Refreshes the claim before it is used: the edit this panel opened may have ended since, with
    // another now in its place.
    reconcileEditOwnership();
    if (ownsEdit_ && binding_.editing()) {
        // Calls the binding directly, because guarded() refuses once isClosed_ is set and would
        // also rebuild a window that is going away.
        binding_.cancelEdit();
        binding_.changed();
        if (observedModel_)
            notifications_.post(SceneModel::taskSceneDidChange, observedModel_);
    }
    ownsEdit_ = false;
    ownedEditingGeneration_.reset();
    if (closed) {
        // Moved out and emptied before it is called, so the handler runs at most once even if it
        // leads back here.
        const auto run = std::move(closed);
        closed = nullptr;
        run();
    }
    // Deletion waits for the event loop; until then controller() must no longer find this panel
    // through the window.
    window_->setProperty(controllerProperty, QVariant());
    // Releases the content, the controller with it, and the window.
    window_->deleteLater();
}

QString ActionHistoryPanel::versionTitle(const HistoryVersion& version, qsizetype position) {
    const KitServices& kit = KitServices::current();
    const QString name = QString::fromStdString(version.name);
    const QString prefix = QStringLiteral("Version ");
    // Only the leading word is translated and the rest is kept. "Version 3" at position 4 becomes
    // the translated word followed by "3 (5)", since positions count from 0 and the shown number
    // from 1. Other names are translated as a whole.
    const QString shown = name.startsWith(prefix)
                              ? kit.tr(QStringLiteral("Version")) + QLatin1Char(' ') + name.mid(prefix.size())
                              : kit.tr(name);
    return shown + QStringLiteral(" (") + QString::number(position + 1) + QLatin1Char(')');
}

std::pair<QString, ActionHistoryPanel::StateTone> ActionHistoryPanel::stateText(const HistoryRecord& record) {
    const KitServices& kit = KitServices::current();
    // The user's own choice comes first: a disabled record reads as disabled even if it also has
    // an inactive reason.
    if (!record.enabled)
        return {kit.tr(QStringLiteral("Disabled")), StateTone::secondary};
    if (record.inactiveReason) {
        const QString reason = kit.tr(QString::fromStdString(*record.inactiveReason));
        // A reason together with an effect means that part of the action still works, so both
        // facts are shown; a reason alone is shown by itself.
        if (record.effective)
            return {kit.tr(QStringLiteral("Partially applied")) + QStringLiteral(" · ") + reason,
                    StateTone::warning};
        return {reason, StateTone::warning};
    }
    if (record.effective)
        return {kit.tr(QStringLiteral("Applied step")), StateTone::normal};
    // Reached when a record is enabled and has no stated reason, yet has no effect.
    return {kit.tr(QStringLiteral("Dependency inactive")), StateTone::warning};
}

QWidget* ActionHistoryPanel::buildRecordRow(const HistoryRecord& record, qsizetype n,
                                            std::int64_t currentIndex, bool valid, bool editing) {
    // Copied because the button handlers outlive the record reference, which points into a list
    // local to rebuild().
    const QUuid id = record.id();
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(QStringLiteral("history-action-") + idText(id));
    auto* layout = row();
    rowWidget->setLayout(layout);

    auto* select = new QCheckBox;
    select->setObjectName(QStringLiteral("history-select-") + idText(id));
    select->setAccessibleName(tr(QStringLiteral("Select record")) + QLatin1Char(' ') + QString::number(n));
    select->setChecked(selection_.contains(id));
    // Selecting is state of this window only, so it skips guarded() and stays possible during an
    // edit. The rebuild updates the buttons that depend on the selection.
    connect(select, &QCheckBox::clicked, this, [this, id](bool checked) {
        if (checked)
            selection_.insert(id);
        else
            selection_.erase(id);
        rebuild();
    });
    layout->addWidget(select);

    auto* participates = new QCheckBox(tr(QStringLiteral("Participates")));
    participates->setObjectName(QStringLiteral("history-enabled-") + idText(id));
    participates->setAccessibleName(tr(QStringLiteral("Participates in current result")) + QLatin1Char(' ') +
                                    QString::number(n));
    participates->setChecked(record.enabled);
    participates->setEnabled(valid && !editing);
    connect(participates, &QCheckBox::clicked, this, [this, id](bool checked) { set({id}, checked); });
    layout->addWidget(participates);

    const auto [state, tone] = stateText(record);
    const QString time =
        QLocale().toString(record.action.date.toQDateTime().toLocalTime().time(), QLocale::ShortFormat);
    auto* description =
        label(QString::number(n) + QStringLiteral(" · ") + tr(QString::fromStdString(record.action.name)) +
                  QStringLiteral(" · ") + time + QLatin1Char('\n') + state,
              12);
    description->setObjectName(QStringLiteral("history-description-") + QString::number(n));
    description->setWordWrap(true);
    const ProductColors colors = ProductPalette::colors(window_);
    const QColor colour = tone == StateTone::secondary ? colors.secondaryLabel
                          : tone == StateTone::warning ? QColor(255, 149, 0)
                                                       : colors.label;
    QPalette palette = description->palette();
    palette.setColor(QPalette::WindowText, colour);
    description->setPalette(palette);
    description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(description, 1);
    layout->addWidget(new QWidget);

    if (binding_.jump) {
        // n counts from 1 over the whole history, not within the page, and is the value passed to
        // jump; 0 stands for the original.
        ActionButton* preview = commandIconButton(QStringLiteral("Preview step"), QStringLiteral("eye"),
                                                  [this, n] { guarded([&] { binding_.jump(n); }); });
        preview->setObjectName(QStringLiteral("history-jump-") + QString::number(n));
        preview->setAccessibleName(tr(QStringLiteral("Preview step")) + QLatin1Char(' ') +
                                   QString::number(n));
        enable(preview, valid && !editing);
        preview->setCommandSelected(currentIndex == n);
        layout->addWidget(preview);
    }

    ActionButton* edit = commandTextButton(QStringLiteral("Edit"), QStringLiteral("pencil"), [this, id] {
        // The edit path reports its own outcome; the window always shows the state afterwards.
        guarded([&] { beginEditingAction(id); });
    });
    edit->setObjectName(QStringLiteral("history-edit-") + idText(id));
    const auto& imageEdit = record.action.imageEdit;
    // Editing needs an enabled record and no other open edit. Records that restore the initial
    // state are excluded, and of the image edits only crops qualify.
    enable(edit, record.enabled && valid && !editing && !record.action.restoresInitial &&
                     (!imageEdit || imageEdit->isCrop()));
    layout->addWidget(edit);
    return rowWidget;
}

void ActionHistoryPanel::rebuild() {
    if (isClosed_)
        return;
    ++rebuildCount_;
    window_->setWindowTitle(tr(QStringLiteral("Editing history")));
    // The binding is read once at the top, so the sections built below agree on the same records,
    // versions and flags.
    const QList<HistoryRecord> records = binding_.records();
    const QList<HistoryVersion> versions = binding_.versions();
    const bool editing = binding_.editing();
    const bool valid = binding_.valid();
    const bool ready = valid && !editing;
    reconcileEditOwnership();

    std::set<QUuid> present;
    for (const HistoryRecord& record : records)
        present.insert(record.id());
    // Records that have vanished leave the selection too; otherwise "Enable selected" could act on
    // ids that are no longer listed.
    std::erase_if(selection_, [&](const QUuid& id) { return !present.contains(id); });
    const auto count = records.size();
    // Pulls the page back when the list has shrunk. With a page size of 10 and 21 records the last
    // page is (21 - 1) / 10 = 2, so a page_ of 5 becomes 2.
    page_ = std::min<int>(page_, count == 0 ? 0 : int((count - 1) / pageSize));
    // Without a currentIndex callback the latest record counts as current: 5 records give 5, and
    // an empty history gives 0, the original.
    const std::int64_t currentIndex = binding_.currentIndex ? binding_.currentIndex() : count;

    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("action-history-panel"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    column->addLayout(versionHeader(versions, ready));
    column->addLayout(wholeHistoryCommands(records, versions, ready));
    const std::set<QUuid> all = present;
    column->addLayout(selectionCommands(all, ready));
    column->addLayout(recordCommands(all, ready, !records.isEmpty()));
    column->addSpacing(4);
    column->addWidget(recordList(records, currentIndex, valid, editing), 1);
    column->addSpacing(4);

    // 6: hint.
    auto* hint =
        label(tr(editing ? QStringLiteral("Edit the object's properties in its canvas, then Apply. Later "
                                          "actions and the original version are preserved.")
                         : QStringLiteral("Unchecked actions remain recoverable. Dependent actions keep "
                                          "their choices and resume when their creation is enabled.")),
              12);
    hint->setObjectName(QStringLiteral("history-hint"));
    hint->setWordWrap(true);
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, ProductPalette::colors(window_).secondaryLabel);
    hint->setPalette(hintPalette);
    column->addWidget(hint);

    // 7: latest.
    auto* latestRow = row();
    ActionButton* latest =
        commandTextButton(QStringLiteral("Return to latest"), QStringLiteral("forward.end"),
                          [this] { guarded([&] { binding_.latest(); }); });
    enable(latest, ready);
    latestRow->addWidget(latest);
    latestRow->addStretch();
    column->addLayout(latestRow);

    column->addLayout(pageFooter(count, valid, editing));

    // The old content may hold the control whose click is running now: take it out of the window at
    // once (so lookups see only the new content) and delete it when the event loop is back.
    if (QWidget* old = content_) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // A widget accepts a new layout only after its old one is gone, so the old layout is deleted
    // before the next is created.
    delete window_->layout();
    auto* holder = new QVBoxLayout(window_);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(root);
    content_ = root;
}

QHBoxLayout* ActionHistoryPanel::versionHeader(const QList<HistoryVersion>& versions, bool ready) {
    // 1: header and versions.
    auto* header = row();
    header->addWidget(label(scope_, 15, true));
    header->addStretch();
    header->addWidget(label(tr(QStringLiteral("Version")), 13));
    auto* versionPopup = new QComboBox;
    versionPopup->setObjectName(QStringLiteral("history-version"));
    versionPopup->setAccessibleName(tr(QStringLiteral("Version")));
    const QUuid current = binding_.version();
    // If the current version is not in the list, the first entry is shown; an empty list shows
    // none.
    int selectedItem = 0;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        versionPopup->addItem(versionTitle(versions[i], i));
    }
    for (qsizetype i = 0; i < versions.size(); ++i) {
        if (versions[i].id == current) {
            selectedItem = int(i);
            break;
        }
    }
    versionPopup->setCurrentIndex(versions.isEmpty() ? -1 : selectedItem);
    versionPopup->setEnabled(ready);
    // The handler keeps the ids as they stood when the popup was filled, so an index always maps
    // to the version the user saw there.
    QList<QUuid> versionIDs;
    for (const HistoryVersion& version : versions)
        versionIDs.append(version.id);
    connect(versionPopup, &QComboBox::activated, this, [this, versionIDs](int index) {
        if (index < 0 || index >= versionIDs.size())
            return;
        const QUuid chosen = versionIDs[index];
        guarded([&] { binding_.chooseVersion(chosen); });
    });
    header->addWidget(versionPopup);
    return header;
}

QHBoxLayout* ActionHistoryPanel::wholeHistoryCommands(const QList<HistoryRecord>& records,
                                                      const QList<HistoryVersion>& versions, bool ready) {
    // 2: whole-history commands.
    auto* whole = row();
    // Commands whose callback is not set get no button, so what the owner leaves out of the
    // binding does not appear here.
    if (binding_.restoreInitial) {
        ActionButton* restore =
            commandTextButton(QStringLiteral("Restore initial"), QStringLiteral("zavo.reset-initial"),
                              [this] { guarded([&] { binding_.restoreInitial(); }); });
        restore->setObjectName(QStringLiteral("history-restore-initial"));
        restore->setCommandToolTip(tr(QStringLiteral("Restore the original task state. Earlier records are "
                                                     "preserved and this action can be undone.")));
        enable(restore, ready);
        whole->addWidget(restore);
    }
    if (binding_.clearCanvas) {
        ActionButton* clear = commandTextButton(QStringLiteral("Clear canvas"), QStringLiteral("eraser"),
                                                [this] { guarded([&] { binding_.clearCanvas(); }); });
        clear->setObjectName(QStringLiteral("history-clear-canvas"));
        enable(clear, ready);
        whole->addWidget(clear);
    }
    if (binding_.keepVersion) {
        ActionButton* keep = commandTextButton(QStringLiteral("Keep current version"),
                                               QStringLiteral("square.stack.badge.plus"),
                                               [this] { guarded([&] { binding_.keepVersion(); }); });
        keep->setObjectName(QStringLiteral("history-keep-version"));
        enable(keep, ready && versions.size() < maximumVersions);
        whole->addWidget(keep);
    }
    whole->addStretch();
    // Versions are checked as well as records, because the shown history can be empty while
    // another version still lists actions that clearing would remove.
    const bool anyVersionListsActions =
        std::any_of(versions.begin(), versions.end(), [](const auto& v) { return !v.actionIDs.isEmpty(); });
    if (binding_.clearAll && (anyVersionListsActions || !records.isEmpty())) {
        ActionButton* clearAll = commandIconButton(QStringLiteral("Clear all annotations and history"),
                                                   QStringLiteral("paintbrush"),
                                                   [this] { guarded([&] { binding_.clearAll(); }); });
        clearAll->setObjectName(QStringLiteral("history-clear-all"));
        clearAll->setCommandToolTip(tr(QStringLiteral("Clear all annotations and history and return to the "
                                                      "original image. This cannot be undone.")));
        enable(clearAll, ready);
        whole->addWidget(clearAll);
    }
    return whole;
}

QHBoxLayout* ActionHistoryPanel::selectionCommands(const std::set<QUuid>& all, bool ready) {
    // 3: selection.
    auto* selecting = row();
    // Takes the ids of the whole history, not just of the visible page.
    ActionButton* selectAll = commandTextButton(QStringLiteral("Select all records"),
                                                QStringLiteral("checkmark.square"), [this, all] {
                                                    selection_ = all;
                                                    rebuild();
                                                });
    ActionButton* clearSelection =
        commandTextButton(QStringLiteral("Clear selection"), QStringLiteral("square"), [this] {
            selection_.clear();
            rebuild();
        });
    ActionButton* enableSelected =
        commandTextButton(QStringLiteral("Enable selected"), QStringLiteral("checkmark.circle"), [this] {
            // Works on a copy, as selection_ itself is pruned by the rebuild that ends the
            // command.
            const std::set<QUuid> ids = selection_;
            set(ids, true);
        });
    ActionButton* disableSelected =
        commandTextButton(QStringLiteral("Disable selected"), QStringLiteral("minus.circle"), [this] {
            const std::set<QUuid> ids = selection_;
            set(ids, false);
        });
    enable(enableSelected, ready && !selection_.empty());
    enable(disableSelected, ready && !selection_.empty());
    for (ActionButton* button : {selectAll, clearSelection, enableSelected, disableSelected})
        selecting->addWidget(button);
    selecting->addStretch();
    return selecting;
}

QHBoxLayout* ActionHistoryPanel::recordCommands(const std::set<QUuid>& all, bool ready, bool hasRecords) {
    // 4: all records, undo and redo.
    auto* everything = row();
    // Captures the ids present at build time. A record added later is covered only after the
    // rebuild that follows its notification.
    ActionButton* enableAll =
        commandTextButton(QStringLiteral("Enable all"), QStringLiteral("checkmark.circle.fill"),
                          [this, all] { set(all, true); });
    ActionButton* disableAll = commandTextButton(QStringLiteral("Disable all"), QStringLiteral("circle"),
                                                 [this, all] { set(all, false); });
    enable(enableAll, ready && hasRecords);
    enable(disableAll, ready && hasRecords);
    everything->addWidget(enableAll);
    everything->addWidget(disableAll);
    everything->addStretch();
    ActionButton* undo = commandIconButton(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"),
                                           [this] { guarded([&] { binding_.undo(); }); });
    ActionButton* redo = commandIconButton(QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"),
                                           [this] { guarded([&] { binding_.redo(); }); });
    // Undo and redo depend only on readiness; whether there is a step to take is left to the
    // binding.
    enable(undo, ready);
    enable(redo, ready);
    everything->addWidget(undo);
    everything->addWidget(redo);
    return everything;
}

QWidget* ActionHistoryPanel::recordList(const QList<HistoryRecord>& records, std::int64_t currentIndex,
                                        bool valid, bool editing) {
    const bool ready = valid && !editing;
    const auto count = records.size();
    // 5: the records of the page.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("history-action-rows"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(9);
    if (binding_.jump) {
        ActionButton* original = commandTextButton(QStringLiteral("Original"), QStringLiteral("eye"),
                                                   [this] { guarded([&] { binding_.jump(0); }); });
        original->setObjectName(QStringLiteral("history-jump-0"));
        enable(original, ready);
        // Lit when no recorded step is applied, matching the rows, which light up when
        // currentIndex equals their number.
        original->setCommandSelected(currentIndex == 0);
        rows->addWidget(original, 0, Qt::AlignLeft);
    }
    if (records.isEmpty())
        rows->addWidget(label(tr(QStringLiteral("No recorded actions yet")), 13));
    // Shows the 1-based numbers of the current page. With a page size of 10, page_ 1 and 14
    // records, n runs from 11 to min(14, 20) = 14, reading records[10] to records[13]. An empty
    // history makes the loop end at once.
    for (qsizetype n = qsizetype(page_) * pageSize + 1; n <= std::min(count, qsizetype(page_ + 1) * pageSize);
         ++n)
        rows->addWidget(buildRecordRow(records[n - 1], n, currentIndex, valid, editing));
    rows->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

QHBoxLayout* ActionHistoryPanel::pageFooter(qsizetype count, bool valid, bool editing) {
    // 8: pages and the open edit.
    auto* footer = row();
    ActionButton* previous =
        commandIconButton(QStringLiteral("Previous history page"), QStringLiteral("chevron.left"), [this] {
            // Paging changes only panel state, so it rebuilds directly and works during an edit
            // too.
            page_ = std::max(0, page_ - 1);
            rebuild();
        });
    // Rounds up: 21 records at 10 per page give (21 + 9) / 10 = 3 pages. An empty history still
    // counts as one page, so the label reads "1 / 1".
    const qsizetype pages = count == 0 ? 1 : (count + pageSize - 1) / pageSize;
    auto* pageLabel = label(QString::number(page_ + 1) + QStringLiteral(" / ") + QString::number(pages), 13);
    pageLabel->setObjectName(QStringLiteral("history-page"));
    ActionButton* next =
        commandIconButton(QStringLiteral("Next history page"), QStringLiteral("chevron.right"), [this] {
            // May step past the end if records have gone since the button was drawn; rebuild()
            // clamps the page again.
            ++page_;
            rebuild();
        });
    enable(previous, page_ > 0);
    // There is a next page only if records remain beyond this one: at 10 per page, page_ 1 covers
    // up to 20, so 21 records enable the button and 20 do not.
    enable(next, qsizetype(page_ + 1) * pageSize < count);
    ActionButton* cancel = commandTextButton(QStringLiteral("Cancel history edit"), QStringLiteral("xmark"),
                                             [this] { guarded([&] { binding_.cancelEdit(); }); });
    ActionButton* apply =
        commandPrimaryButton(QStringLiteral("Apply history edit"), QStringLiteral("checkmark"),
                             [this] { guarded([&] { binding_.applyEdit(); }); });
    enable(cancel, editing);
    enable(apply, editing && valid);
    footer->addWidget(previous);
    footer->addWidget(pageLabel);
    footer->addWidget(next);
    footer->addStretch();
    footer->addWidget(cancel);
    footer->addWidget(apply);
    return footer;
}

} // namespace zavo
