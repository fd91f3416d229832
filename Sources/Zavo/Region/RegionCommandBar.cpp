/*
 * Builds the floating bar of tools, properties and task commands for a region and keeps it in step
 * with the canvas. The owner fills in `actions` and calls rebuild(), which takes a snapshot of the
 * canvas, stops early when nothing shown has changed, and otherwise makes a new panel and hands it
 * to position(). Commands shared with the canvas are routed once in the constructor and look up
 * `actions` when they run; buttons made directly by a rebuild hold copies of the callbacks as they
 * were at that moment.
 */
#include "Region/RegionCommandBar.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "Kit/CommandPanelView.h"
#include "Kit/CommandRows.h"
#include "Localization/Localizer.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Properties/StylePanel.h"
#include "Region/RegionCaptureOverlay.h"
#include "Region/RegionCommandPlacement.h"

#include <QAction>
#include <QLabel>

namespace zavo {

// The values follow the order of the struct's members, because this is aggregate initialization.
// The last five are all bools, so a swapped pair would still compile and only show up as wrong
// skips or wrong marks.
RegionCommandState RegionCommandState::of(CanvasView& canvas) {
    SceneModel& model = canvas.model();
    return {canvas.currentRevision(),
            model.tool(),
            model.style(),
            model.selected(),
            canvas.selectionMode(),
            canvas.textMark().has_value(),
            canvas.regionHistoryActive,
            canvas.canUndoEditing(),
            canvas.canRedoEditing()};
}

const std::vector<Tool>& RegionCommandBar::tools() {
    // Made on the first call and kept for the rest of the program, so a caller may hold the
    // returned reference.
    static const std::vector<Tool> table{Tool::select, Tool::arrow,  Tool::rectangle, Tool::ellipse,
                                         Tool::line,   Tool::pen,    Tool::highlight, Tool::number,
                                         Tool::text,   Tool::mosaic, Tool::cover};
    return table;
}

RegionCommandBar::RegionCommandBar(QWidget& overlay, CanvasView& canvas, const Localizer* localizer)
    : overlay_(overlay), canvas_(canvas), localizer_(localizer), routes_(std::make_unique<QObject>()) {
    // The task's shared commands run the region's commands; routed once, for every rebuild of the bar.
    EditingCommandActions& commands = canvasEditingCommands(canvas_);
    // `action` names the member of `actions` read when the command runs: the owner may set it later.
    const auto route = [&](EditingCommand shared, const QString& key, auto action) {
        // `routes_` is the context object: once it is destroyed the connection is gone and `this`
        // is no longer used. The wrapper from command() is made and run in one go, so an action
        // still empty at that moment is reported through `unavailable`.
        QObject::connect(commands.action(shared), &QAction::triggered, routes_.get(),
                         [this, key, action] { command(key, actions.*action)(); });
    };
    route(EditingCommand::save, QStringLiteral("Save"), &RegionCommandActions::save);
    route(EditingCommand::copy, QStringLiteral("Copy and finish"), &RegionCommandActions::copyFinish);
    route(EditingCommand::pin, QStringLiteral("Pin to desktop"), &RegionCommandActions::pin);
    route(EditingCommand::recognizeText, QStringLiteral("OCR"), &RegionCommandActions::ocr);
    // "Layers" opens this overlay's style panel whether or not its property bar has been built; the
    // opener is made when asked, so that it reads what the owner has set on the bar by then.
    const QPointer<QObject> alive(routes_.get());
    // `alive` empties when `routes_` dies with the bar, so calling the opener after that does
    // nothing instead of reaching through a dangling `this`.
    setCanvasStyleOpener(canvas_, [this, alive](bool focusTextBackground) {
        if (alive)
            styleOpener()(focusTextBackground);
    });
}

// The panel is a child of the overlay, not of the bar, so it has to be removed here. If the
// overlay went first, the QPointer is already null.
RegionCommandBar::~RegionCommandBar() {
    if (commands_)
        commands_->deleteLater();
}

// The result holds copies of both callbacks and does not need the bar. A callback set on `actions`
// later therefore reaches such a button only with the next full rebuild. With both callbacks
// empty, a click does nothing.
std::function<void()> RegionCommandBar::command(const QString& key,
                                                const std::function<void()>& action) const {
    const auto unavailable = actions.unavailable;
    return [key, action, unavailable] {
        if (action)
            action();
        else if (unavailable)
            unavailable(key);
    };
}

void RegionCommandBar::rebuild(std::optional<Rect> region, const Rect& visible, bool force, bool dragging) {
    if (!region) {
        if (commands_)
            commands_->deleteLater();
        commands_ = nullptr;
        state_.reset();
        return;
    }
    if (canvas_.hasMarkedFieldText()) {
        deferredRebuild_ = true;
        // A forced request stays forced while it waits: a forced call followed by a plain one
        // still leaves this true.
        deferredForcedRebuild_ = force || deferredForcedRebuild_;
        return;
    }
    deferredRebuild_ = false;
    force = force || std::exchange(deferredForcedRebuild_, false);
    const RegionCommandState state = RegionCommandState::of(canvas_);
    // An empty `state_` never equals a snapshot, so the first call builds. The region is not part
    // of the snapshot, so moving it only repositions the panel.
    if (!force && state_ == state && commands_ && commands_->parentWidget() == &overlay_) {
        position(region, visible, dragging);
        return;
    }
    state_ = state;
    // The rebuild may have been started by a button of this very panel; deferred deletion lets
    // that button's handler return first.
    if (commands_)
        commands_->deleteLater();

    const Scene& scene = canvas_.model().scene();
    QList<QWidget*> toolButtons;
    // In selection mode no tool is marked, although the model still has a current one.
    for (const Tool tool : tools())
        toolButtons.append(annotationToolButton(tool, scene, !state.selecting && tool == state.tool,
                                                [this, tool] { pressTool(tool); }));

    // Without a localizer the key itself is shown.
    const auto text = [this](const QString& key) {
        return localizer_ ? localizer_->string(key) : key;
    };
    QWidget* properties = nullptr;
    if (state.selecting) {
        auto* title = new QLabel(text(QStringLiteral("Selection")));
        QFont bold = title->font();
        bold.setPointSizeF(12);
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        auto* hint = new QLabel(text(QStringLiteral("Drag corners or use arrow keys to adjust")));
        QFont plain = hint->font();
        plain.setPointSizeF(13);
        hint->setFont(plain);
        hint->setObjectName(QStringLiteral("region-selection-hint"));
        properties = annotationRow({title, hint}, 6, false);
    } else {
        PropertyBarServices services;
        services.showStyle = styleOpener();
        services.toast = actions.toast;
        properties = annotationProperties(canvas_.model(), canvas_, services);
    }

    EditingCommandActions& commands = canvasEditingCommands(canvas_);
    // Pin triggers the shared action and so arrives through the constructor's route; the other
    // entries call their copied callbacks directly.
    const std::vector<MoreEntry> more{
        {QStringLiteral("General settings"), QStringLiteral("slider.horizontal.3"),
         command(QStringLiteral("General settings"), actions.settings)},
        {QStringLiteral("Pin to desktop"), QStringLiteral("pin"),
         EditingCommandActions::trigger(commands.action(EditingCommand::pin))},
        {QStringLiteral("Magnifier and color picker"), QStringLiteral("eyedropper"),
         command(QStringLiteral("Magnifier and color picker"), actions.inspector)},
        {QStringLiteral("Open in image editor"), QStringLiteral("square.and.pencil"),
         command(QStringLiteral("Open in image editor"), actions.openEditor)},
        {QStringLiteral("Layers"), QStringLiteral("square.3.layers.3d"),
         command(QStringLiteral("Layers"), actions.layers)},
    };
    ActionButton* moreButton = commandMoreButton(more);
    moreButton->setObjectName(QStringLiteral("task-more"));
    ActionButton* ocr =
        EditingCommandActions::button(commands.action(EditingCommand::recognizeText), commandTextButton,
                                      QStringLiteral("OCR"), QStringLiteral("text.viewfinder"));
    ActionButton* import =
        commandTextButton(QStringLiteral("Import from clipboard"), QStringLiteral("doc.on.clipboard"),
                          command(QStringLiteral("Import from clipboard"), actions.importClipboard));
    // Without a `preparingSave` callback, saving stays enabled. Its answer is not part of the
    // snapshot, so a change in it alone is picked up only by a forced rebuild.
    commands.action(EditingCommand::save)->setEnabled(!(actions.preparingSave && actions.preparingSave()));
    ActionButton* save =
        EditingCommandActions::button(commands.action(EditingCommand::save), commandPrimaryButton,
                                      QStringLiteral("Save"), QStringLiteral("square.and.arrow.down"));
    save->setObjectName(QStringLiteral("region-save"));
    ActionButton* copyKeep =
        commandPrimaryButton(QStringLiteral("Copy and keep task"), QStringLiteral("doc.on.clipboard"),
                             command(QStringLiteral("Copy and keep task"), actions.copyKeep));
    copyKeep->setObjectName(QStringLiteral("region-copy-keep"));
    copyKeep->setCommandToolTip(
        text(QStringLiteral("Copy the image, keep this task and switch apps. Return to this "
                            "app to continue the same screenshot.")));
    ActionButton* copy =
        EditingCommandActions::button(commands.action(EditingCommand::copy), commandPrimaryButton,
                                      QStringLiteral("Copy and finish"), QStringLiteral("doc.on.doc"));
    copy->setObjectName(QStringLiteral("region-copy"));
    copy->setCommandToolTip(text(QStringLiteral("Copy the image and finish this screenshot.")));
    ActionButton* cancel = commandIconButton(QStringLiteral("Cancel"), QStringLiteral("xmark"),
                                             command(QStringLiteral("Cancel"), actions.cancel));
    cancel->setObjectName(QStringLiteral("region-cancel"));

    QList<QWidget*> history;
    if (center)
        for (ActionButton* button : taskHistoryCommands(&canvas_, false, historyHooks, *center))
            history.append(button);
    QWidget* row1 = dividedActionRow(toolButtons, history);
    QWidget* row3 = dividedActionRow({ocr, import, moreButton}, {save, copyKeep, copy, cancel});

    auto* panel = new CommandPanelView({row1, properties, row3});
    panel->setObjectName(QStringLiteral("region-commands"));
    panel->setParent(&overlay_);
    commands_ = panel;
    // A widget given a new parent stays hidden until it is shown; this call does that, unless a
    // drag is going on.
    position(region, visible, dragging);
}

void RegionCommandBar::position(std::optional<Rect> region, const Rect& visible, bool dragging) {
    if (!commands_)
        return;
    // During a drag the panel is hidden but its geometry is still updated below; only a missing
    // region ends the work early.
    commands_->setVisible(region && !dragging);
    if (!region)
        return;
    const QSize preferred = commands_->preferredCommandSize();
    const Rect frame = RegionCommandPlacement::commandFrame(
        *region, visible,
        Size{static_cast<double>(preferred.width()), static_cast<double>(preferred.height())});
    // The casts drop fractions: a region centred at 400.5 with a bar 300 wide gives x = 250.5,
    // placed at 250.
    commands_->setGeometry(static_cast<int>(frame.minX()), static_cast<int>(frame.minY()),
                           static_cast<int>(frame.width()), static_cast<int>(frame.height()));
    commands_->raise();
}

// The returned function captures guarded pointers and copies instead of the bar, so it can outlive
// it. `isLive` and `toast` are those set when the opener is made, while the shared `open` pointer
// lets openers from different rebuilds find the same panel.
std::function<void(bool)> RegionCommandBar::styleOpener() const {
    const QPointer<CanvasView> canvas(&canvas_);
    const QPointer<QWidget> overlay(&overlay_);
    const std::function<bool()> live = isLive;
    const std::shared_ptr<QPointer<QWidget>> open = stylePanel_;
    const std::function<void(const QString&)> toast = actions.toast;
    return [canvas, overlay, live, open, toast](bool textBackground) {
        // finishText() comes last, so it runs only on a canvas that still exists and is live. If
        // it returns false, a panel that is already open stays as it is.
        if (!canvas || !overlay || (live && !live()) || !canvas->finishText())
            return;
        // One style panel per overlay; one opened on another state is replaced.
        if (*open)
            (*open)->close();
        auto* panel = new StylePanel(canvas->model(), canvas, textBackground);
        // Closing is what frees the panel, so the paths here that end it call close() rather than
        // delete it.
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->toast = toast;
        *open = panel;
        // The panel edits this session only: it closes when the session ends.
        const QPointer<StylePanel> weakPanel(panel);
        canvas->notificationCenter().addObserver(notices::regionCaptureDidEnd, canvas, panel,
                                                 [weakPanel](const Notification&) {
                                                     if (weakPanel)
                                                         weakPanel->close();
                                                 });
        // A panel that could not be presented is closed at once, so it is not left behind unseen.
        if (!EditingAuxiliaryPresentation::present(panel, overlay->window(), canvas, true))
            panel->close();
    };
}

// Pressing the current tool again switches back to select: with arrow current, arrow gives select
// and rectangle gives rectangle. A text edit that cannot be finished keeps the tool and the modes
// unchanged.
void RegionCommandBar::pressTool(Tool tool) {
    if (isLive && !isLive())
        return;
    if (!canvas_.finishText())
        return;
    canvas_.regionHistoryActive = false;
    canvas_.setSelectionMode(false);
    SceneModel& model = canvas_.model();
    model.selectTool(model.tool() == tool ? Tool::select : tool);
    // The click may have moved the focus to the button; giving it back lets the canvas receive the
    // next keys.
    canvas_.setFocus(Qt::OtherFocusReason);
}

} // namespace zavo
