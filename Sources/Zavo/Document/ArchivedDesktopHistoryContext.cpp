// Attaching an archived desktop to its document, the projection onto the canvas, recording the canvas's
// edits, switching the shown display, the picker and saving back.
#include "Document/ArchivedDesktopHistoryContext.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentHost.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"
#include "History/ActionHistoryError.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "Localization/Localizer.h"
#include "Rendering/SceneRenderer.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zavo {

ArchivedDesktopHistoryContext::ArchivedDesktopHistoryContext(ImageDocument& document,
                                                             const DesktopHistoryArchive& archive)
    : document_(&document), displays_(archive.displays), currentDisplayID_(archive.chosenDisplayID) {}

std::shared_ptr<ArchivedDesktopHistoryContext>
ArchivedDesktopHistoryContext::attach(ImageDocument& document, const DesktopHistoryArchive& archive) {
    // The constructor is private, which rules out std::make_shared. Shared ownership must exist
    // from the start, since weak_from_this() is used later.
    std::shared_ptr<ArchivedDesktopHistoryContext> context(
        new ArchivedDesktopHistoryContext(document, archive));
    context->history_ = DesktopSceneHistory::fromArchive(archive);
    // The history's own refusals reach the user the way the canvases' do.
    context->history_.setNoticePoster(
        [host = DocumentHostPointer(document.host_)](const QString& name, const QVariantMap& info) {
            if (host)
                host->notifications().post(name, nullptr, info);
        });
    // Must come before the projection, which overwrites the canvas: what the document holds beyond
    // the archive would otherwise be lost.
    context->mergeRecoveredDocument(document);
    context->restoreProjection(true, false);

    const std::weak_ptr<ArchivedDesktopHistoryContext> weak = context;
    // The callbacks are installed only after the merge and the projection have succeeded, so a
    // throw leaves none of them in the document. They hold the context weakly because the document
    // owns it.
    document.model().onUndo = [weak] {
        if (const auto self = weak.lock())
            self->undo();
    };
    document.model().onRedo = [weak] {
        if (const auto self = weak.lock())
            self->redo();
    };
    // Numbered marks go on from the numbers any display of the history holds, evaluated for the display
    // shown when the number is taken.
    document.history().externalNumberReservations = [weak](Tool tool, const std::set<QUuid>& excluding) {
        const auto self = weak.lock();
        // Once the context is gone nothing is reserved, and the document numbers its marks on its
        // own.
        return self ? self->history_.reservedNumbers(self->currentDisplayID_, tool, excluding)
                    : std::set<std::int64_t>();
    };
    return context;
}

const DesktopHistoryDisplay* ArchivedDesktopHistoryContext::display(DisplayID id) const {
    // The result points into displays_, so it must not outlive the list; an unknown identifier
    // gives null.
    const auto found = std::find_if(displays_.begin(), displays_.end(),
                                    [id](const DesktopHistoryDisplay& display) { return display.id == id; });
    return found == displays_.end() ? nullptr : &*found;
}

const DesktopHistoryDisplay& ArchivedDesktopHistoryContext::currentDisplay() const {
    // Needs the shown display to be in the list; there is no check here, whereas
    // restoreProjection() throws in that case.
    return *display(currentDisplayID_);
}

void ArchivedDesktopHistoryContext::report(std::exception_ptr error) const {
    if (document_ && error)
        document_->host_.error(error);
}

void ArchivedDesktopHistoryContext::toast(const QString& message) const {
    if (document_)
        document_->host_.toast(message);
}

// ---- the projection

void ArchivedDesktopHistoryContext::restoreProjection(bool clearSelection, bool notify) {
    ImageDocument* document = document_.data();
    const DesktopHistoryDisplay* shown = document ? display(currentDisplayID_) : nullptr;
    // The lookups and the rendering of the base all come before the first write to the document,
    // so a throw from them leaves it untouched.
    if (!shown)
        throw CoreError::invalidProject("unknown archived display");
    const DesktopSceneHistory::Projection projection = history_.projection();
    const auto journal = projection.journals.find(currentDisplayID_);
    if (journal == projection.journals.end())
        throw CoreError::invalidProject("missing archived display history");
    // Rendered once per display change: a re-projection on the same display keeps the image it has.
    const Size pixels = shown->pixelSize();
    // An empty scene without an image gives the blank canvas. It is rendered in pixels, while the
    // canvas further down is given the display's own size.
    const QImage base =
        blankDisplayID_ == currentDisplayID_
            ? document->initialBase_
            : SceneRenderer::compositeContent(std::nullopt, Scene(), shown->size, 1, std::nullopt, false,
                                              QSize(int(pixels.width), int(pixels.height)));

    // recordChange() returns at once while this is set, so notices caused by the projection,
    // including model.changed() below, aren't taken for user edits. The guard clears it on a throw
    // as well.
    restoring_ = true;
    const auto done = qScopeGuard([this] { restoring_ = false; });
    CanvasHistory& history = document->history();
    const auto limit = projection.actionLimits.find(currentDisplayID_);
    // A limit counts only when it cuts something off: with 5 actions a limit of 3 is a preview, a
    // limit of 5 is the full journal.
    const bool previewed =
        limit != projection.actionLimits.end() && limit->second < journal->second.currentActions().size();
    // A canvas edit the history took over as it was leaves the canvas holding the projected journal
    // already: adopting it again would only replay it, which costs more than the edit itself.
    const bool current = !previewed && !history.previewIndex() && !history.isEditingHistoryAction() &&
                         history.journal() == journal->second;
    if (!current) {
        // The persistence is adopted without a preview, so the step to show is set by a separate
        // jump afterwards.
        history.adoptPersistence(CanvasHistoryPersistence{journal->second, {}, std::nullopt, std::nullopt});
        if (previewed)
            history.jump(limit->second);
    }

    // Both change together and only after the journal was adopted. If adoption throws, the base
    // still matches the display named in blankDisplayID_, and the next projection can rely on
    // that.
    document->initialBase_ = base;
    blankDisplayID_ = currentDisplayID_;

    CanvasView& canvas = document->canvas();
    SceneModel& model = document->model();
    canvas.updateImage(base, shown->size);
    model.configureStylePixelScale(shown->pixelScale);
    canvas.setZoom(canvas.zoom());

    // Commands clear the selection. recordChange() keeps it, so that an object stays selected
    // after being edited, but limits it to what the projected scene holds.
    if (clearSelection)
        model.setSelected({});
    else
        model.limitSelectionToScene();
    canvas.update();
    document->host_.notifications().post(SceneModel::annotationStyleChanged, &model);
    // Off while attaching and while an edit is being opened, where the canvas isn't ready to be
    // announced.
    if (notify) {
        if (model.changed)
            model.changed();
        document->updateStatus();
        document->host_.scheduleDraftSave();
    }
}

bool ArchivedDesktopHistoryContext::project(bool clearSelection, bool notify) {
    try {
        restoreProjection(clearSelection, notify);
        return true;
    } catch (...) {
        report(std::current_exception());
        return false;
    }
}

bool ArchivedDesktopHistoryContext::finishInputs() {
    ImageDocument* document = document_.data();
    if (!document)
        return false;
    CanvasView& canvas = document->canvas();
    // The held drag and the open composition are tested first and change nothing, so a refusal for
    // either leaves the canvas just as the user had it.
    if (canvas.mouseTracking() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return false;
    if (canvas.hasMarkedText() || canvas.hasMarkedFieldText())
        return false;
    // Finishing the text can be refused; the selection mode and the gesture then stay as they are.
    if (!canvas.finishText())
        return false;
    // Selection mode is left on during region capture. Otherwise it is switched off and its owner
    // is told, so that both agree that it has ended.
    if (!canvas.regionCaptureMode() && canvas.selectionMode()) {
        canvas.setSelectionMode(false);
        if (canvas.onCancelSelection)
            canvas.onCancelSelection();
    }
    canvas.cancelGesture();
    return true;
}

// ---- recording

void ArchivedDesktopHistoryContext::recordChange() {
    // The projection's own change notice, and the edit of a past action (committed when applied).
    if (restoring_ || editingGroup_ || !document_)
        return;
    // The commit takes the journals of all displays, so the current set is copied and only the
    // shown display's entry is replaced.
    DesktopSceneHistory::Journals journals = history_.current().journals;
    const ActionHistoryJournal journal = document_->history().journal();
    // An initial image or a single action with an image edit is enough. The scan covers actions()
    // and not just currentActions().
    const bool imageEdited =
        journal.initialImageID() || std::any_of(journal.actions().begin(), journal.actions().end(),
                                                [](const HistoryAction& action) { return action.imageEdit; });
    if (imageEdited) {
        // Every display keeps the canvas it was captured with: the edit is dropped again.
        try {
            // Nothing was committed, so projecting history_ again is what drops the edit. A
            // failure here is swallowed, as the toast already tells of the refusal.
            restoreProjection(true, true);
        } catch (...) {
        }
        toast(imageEditRefused);
        return;
    }
    journals.insert_or_assign(currentDisplayID_, journal);
    std::exception_ptr failure;
    try {
        // False means the history took nothing, so there is nothing new to project.
        if (!history_.commitJournals(journals))
            return;
        // Projected even though the canvas made the edit, since the history decides what is shown.
        // If it took the journal unchanged, restoreProjection() skips the replay.
        restoreProjection(false, true);
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached when either the commit or the projection after it threw.
    restoreAndReport(failure);
}

void ArchivedDesktopHistoryContext::restoreAndReport(std::exception_ptr failure) {
    try {
        restoreProjection(true, true);
    } catch (...) {
    }
    report(failure);
}

// ---- displays

bool ArchivedDesktopHistoryContext::selectDisplay(DisplayID id) {
    // finishInputs() stands last, so a request refused for an open edit or an unknown display
    // doesn't end the user's text.
    if (editingGroup_ || !display(id) || !finishInputs())
        return false;
    if (id == currentDisplayID_)
        return true;
    const DisplayID previous = currentDisplayID_;
    // restoreProjection() reads the display from this member, so it is set before the call and put
    // back if the call throws.
    currentDisplayID_ = id;
    try {
        restoreProjection(true, true);
    } catch (...) {
        // Kept before the second attempt, whose own failure is swallowed, so the report names the
        // reason the switch failed.
        const std::exception_ptr failure = std::current_exception();
        currentDisplayID_ = previous;
        try {
            restoreProjection(true, true);
        } catch (...) {
        }
        report(failure);
        return false;
    }
    // Displays can differ in size, so the view is fitted again, but only after a real switch.
    if (document_)
        document_->fit();
    return true;
}

QString ArchivedDesktopHistoryContext::pickerTitle(const DesktopHistoryDisplay& display) {
    // Both sizes are rounded up and printed without decimals: a display named "A" of 1439.5 by 900
    // reads "A · 1440 × 900".
    return QString::fromStdString(display.name) + QStringLiteral(" \u00B7 ") +
           QString::number(std::ceil(display.size.width), 'f', 0) + QStringLiteral(" \u00D7 ") +
           QString::number(std::ceil(display.size.height), 'f', 0);
}

void ArchivedDesktopHistoryContext::showDisplayPicker() {
    // An open picker isn't doubled. The dialog deletes itself on closing, which sets the QPointer
    // picker_ back to null and allows the next one.
    if (!document_ || editingGroup_ || picker_ || !finishInputs())
        return;
    ImageDocument& document = *document_;
    const Localizer& localizer = document.host_.localizer();

    auto* dialog = new QDialog(document.window());
    dialog->setObjectName(QStringLiteral("archived-display-dialog"));
    dialog->setWindowTitle(localizer.string(QStringLiteral("Choose an archived display")));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    auto* message = new QLabel(localizer.string(QStringLiteral("Choose an archived display")));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    auto* informative = new QLabel(localizer.string(
        QStringLiteral("Each display keeps its original canvas and shares the same editing history.")));
    informative->setWordWrap(true);
    layout->addWidget(informative);

    auto* choice = new QComboBox;
    choice->setObjectName(pickerIdentifier);
    choice->setFixedSize(420, 28);
    choice->setAccessibleName(localizer.string(QStringLiteral("Archived display")));
    // Display names are the system's own and stay as stored.
    for (const DesktopHistoryDisplay& shown : displays_)
        choice->addItem(pickerTitle(shown));
    const auto current = std::find_if(displays_.begin(), displays_.end(),
                                      [this](const auto& shown) { return shown.id == currentDisplayID_; });
    // The rows follow the order of displays_, which lets pickDisplay() use the row as an index. If
    // the shown display isn't listed, the first row is preselected.
    choice->setCurrentIndex(current == displays_.end() ? 0 : int(current - displays_.begin()));
    layout->addWidget(choice);

    auto* buttons = new QDialogButtonBox;
    QPushButton* open =
        buttons->addButton(localizer.string(QStringLiteral("Open display")), QDialogButtonBox::AcceptRole);
    buttons->addButton(localizer.string(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    open->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);

    const std::weak_ptr<ArchivedDesktopHistoryContext> weak = weak_from_this();
    // The dialog is the connection's context, so the handler can't run after it is destroyed, and
    // the combo box is still there to be read.
    QObject::connect(dialog, &QDialog::accepted, dialog, [weak, choice] {
        const int index = choice->currentIndex();
        // The switch runs once the sheet has gone, as after any alert.
        if (const auto self = weak.lock())
            self->pickDisplay(index);
    });
    picker_ = dialog;
    // open() returns at once; the choice arrives later through the accepted signal.
    dialog->open();
}

void ArchivedDesktopHistoryContext::pickDisplay(int index) {
    // A combo box without a selection reports -1, which ends here too.
    if (index < 0 || index >= displays_.size())
        return;
    selectDisplay(displays_.at(index).id);
}

// ---- saving back

DesktopHistoryArchive ArchivedDesktopHistoryContext::archive(std::optional<DisplayID> currentDisplay) const {
    // An open edit lives only in the canvas's history until it is applied, so an archive made now
    // would lack it.
    if (editingGroup_)
        throw ActionHistoryError::invalidOperation(editOpenReason);
    // Only the archive's chosen display follows the argument; the shown one doesn't change.
    const DisplayID chosen = currentDisplay.value_or(currentDisplayID_);
    std::map<DisplayID, std::string> names;
    std::map<DisplayID, Size> sizes;
    std::map<DisplayID, double> scales;
    for (const DesktopHistoryDisplay& shown : displays_) {
        names.emplace(shown.id, shown.name);
        sizes.emplace(shown.id, shown.size);
        scales.emplace(shown.id, shown.pixelScale);
    }
    return history_.archive(chosen, names, sizes, scales);
}

// ---- the document's own content

void ArchivedDesktopHistoryContext::mergeRecoveredDocument(ImageDocument& document) {
    // Ends in one of three ways: equal scenes need nothing, a document journal that continues the
    // stored one replaces it, and otherwise the difference is appended as a single action.
    const DesktopSceneHistory::Projection projection = history_.projection();
    const auto projected = projection.journals.find(currentDisplayID_);
    if (projected == projection.journals.end())
        throw CoreError::invalidProject("unknown archived display");
    const auto found = projection.actionLimits.find(currentDisplayID_);
    const std::optional<std::int64_t> limit =
        found == projection.actionLimits.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
    // Replayed only up to the step the history shows, since that is the scene to compare with the
    // document; without a limit the whole journal is replayed.
    const Scene archived = projected->second.replay(limit, false).scene;
    const Scene live = document.model().scene();
    if (archived == live)
        return;

    const ActionHistoryJournal own = document.history().journal();
    const ActionHistoryJournal& stored = history_.current().journals.at(currentDisplayID_);
    // The document's journal can stand in for the stored one only if both start from the same
    // scene and size and it holds no image edit.
    bool adoptable = own.initialScene() == stored.initialScene() &&
                     own.initialSize() == stored.initialSize() &&
                     std::none_of(own.actions().begin(), own.actions().end(),
                                  [](const HistoryAction& action) { return action.imageEdit.has_value(); });
    const QList<HistoryAction> storedActions = stored.currentActions();
    // It must also share an action with the stored journal, or taking it would drop unrelated
    // history. With a and b stored, a document holding b and c passes and one holding only c
    // doesn't. An empty stored journal has nothing to lose, so the test is skipped.
    if (adoptable && !storedActions.isEmpty()) {
        std::set<QUuid> ids;
        for (const HistoryAction& action : storedActions)
            ids.insert(action.id);
        const QList<HistoryAction> ownActions = own.currentActions();
        adoptable = std::any_of(ownActions.begin(), ownActions.end(),
                                [&](const HistoryAction& action) { return ids.count(action.id) > 0; });
    }
    // The journal must also replay to exactly the live scene, otherwise adopting it would lose the
    // rest.
    if (adoptable && own.replay(std::nullopt, false).scene == live) {
        ActionHistoryJournal taken = own;
        // recordChange() takes a journal with an initial image for an image edit and would refuse
        // every later change on this display.
        taken.setInitialImageID(std::nullopt);
        DesktopSceneHistory::Journals journals = history_.current().journals;
        journals.insert_or_assign(currentDisplayID_, std::move(taken));
        // If the history doesn't take the journal, the code goes on to append the difference
        // instead.
        if (history_.commitJournals(journals))
            return;
    }

    // The difference is taken from the step the history shows, so it goes in at that step: appended
    // after later actions it would land on them.
    ActionHistoryJournal journal = projected->second;
    // With 5 actions and the history shown at step 3 the edit goes in at 3; without a limit it
    // goes in at 5, the end.
    const std::int64_t at = limit.value_or(journal.currentActions().size());
    // The scene in archived is the state before the action and live the one after it.
    journal.append(live, "Recovered document edits", Date::now(), std::nullopt, std::nullopt, at, archived);
    DesktopSceneHistory::Journals journals = history_.current().journals;
    journals.insert_or_assign(currentDisplayID_, std::move(journal));
    history_.commitJournals(journals);
}

} // namespace zavo
