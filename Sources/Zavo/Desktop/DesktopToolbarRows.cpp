// The toolbar panel's contents: the rows of the running session and of the paused one, laid out to the
// panel's width.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Desktop/DesktopToolbar.h"
#include "Desktop/DesktopToolbarHelpers.h"
#include "Desktop/DesktopToolbarLayout.h"
#include "Desktop/DesktopToolbarSurface.h"
#include "Desktop/WindowLevel.h"
#include "Editing/SceneModel.h"
#include "Foundation/DefaultsStore.h"
#include "Foundation/ProgramNames.h"
#include "Kit/CommandPanelView.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace zavo {

namespace {

using desktopToolbar::storedBool;
using desktopToolbar::systemFont;

// A fixed-width container holding a view at its leading edge, one at its trailing edge, or both at
// least 12 points apart; both centred vertically.
QWidget* edgeRow(QWidget* leading, QWidget* trailing, int width) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (leading)
        layout->addWidget(leading, 0, Qt::AlignVCenter | Qt::AlignLeft);
    // The stretch takes up the spare width, so a lone view still sits at its own edge when the
    // other one is null.
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter | Qt::AlignRight);
    row->setFixedWidth(width);
    return row;
}

// A view whose minimum and maximum width agree has been fixed, so that number is its real width.
// Other views are measured by their content, since before the first layout their current size
// means nothing.
int viewWidth(const QWidget* view) {
    if (view->minimumWidth() == view->maximumWidth() && view->minimumWidth() > 0)
        return view->minimumWidth();
    return commandContentWidth(view);
}

// The views flowed into rows no wider than `width`, the rows aligned to the trailing or leading edge.
QWidget* controlRows(const QList<QWidget*>& views, int width, bool trailing, int spacing) {
    std::vector<double> widths;
    for (const QWidget* view : views)
        widths.push_back(viewWidth(view));
    const std::vector<std::size_t> starts = DesktopToolbarLayout::flowRows(widths, width, spacing);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (std::size_t row = 0; row < starts.size(); ++row) {
        // The last row runs to the end of the list. With five views and starts 0 and 3, the rows
        // hold views 0 to 2 and 3 to 4.
        const std::size_t end = row + 1 < starts.size() ? starts[row + 1] : views.size();
        QList<QWidget*> members;
        for (std::size_t index = starts[row]; index < end; ++index)
            members.append(views[qsizetype(index)]);
        column->addWidget(stack(members, false, spacing), 0, trailing ? Qt::AlignRight : Qt::AlignLeft);
    }
    return rows;
}

// Measures the rows inside a container made by controlRows() and returns the widest, or 0 when
// there are none. The container's layout is among its children too; the cast skips it.
int rowsWidth(const QWidget* rows) {
    int widest = 0;
    for (const QObject* child : rows->children())
        if (const auto* row = qobject_cast<const QWidget*>(child))
            widest = std::max(widest, commandContentWidth(row));
    return widest;
}

// The leading view and the trailing groups on one row when they fit, else on two.
QWidget* pairedRows(QWidget* leading, const QList<QWidget*>& trailingGroups, int width) {
    // The groups are flowed at the full width first, so they may already take several rows by
    // themselves before the fit beside `leading` is tested.
    QWidget* groups = controlRows(trailingGroups, width, true, 12);
    auto* result = new QWidget;
    auto* column = new QVBoxLayout(result);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The 12 is the gap edgeRow() keeps. At 952 points, a leading view of 300 and groups of 600
    // need 912 and share a row; at 532 they are put one below the other.
    if (commandContentWidth(leading) + 12 + rowsWidth(groups) <= width) {
        column->addWidget(edgeRow(leading, groups, width));
    } else {
        // Widening the container to the full width keeps its rows at the trailing edge, because
        // controlRows() aligned them to the right.
        groups->setFixedWidth(width);
        column->addWidget(edgeRow(leading, nullptr, width));
        column->addWidget(edgeRow(nullptr, groups, width));
    }
    return result;
}

} // namespace

// Builds a new End button at each call, for the paused panel and for the running one. Its commands
// hold the toolbar and the session weakly, as the button may trigger after either is gone.
ActionButton* ToolPanel::endButton() {
    const QPointer<ToolPanel> self(this);
    const QPointer<DesktopController> session(&desktop_);
    ActionButton* end = commandTextButton(QStringLiteral("End desktop annotation"),
                                          QStringLiteral("stop.circle"), [self, session] {
                                              // If endSession() reports failure, nothing further
                                              // happens and the user stays where they are.
                                              if (!self || !session || !session->endSession(true))
                                                  return;
                                              // The session has ended by this point. These tests
                                              // only decide whether to go on to the desktop page,
                                              // so a workspace that may not switch now leaves the
                                              // session ended without showing it.
                                              if (!self->host_.canSwitchWorkspace() || !session->suspend())
                                                  return;
                                              session->syncScreens(true);
                                              self->host_.presentDesktopPage();
                                          });
    end->setCommandDisplayKey(QStringLiteral("End"));
    end->setContentTint([](bool dark) { return dark ? QColor(255, 69, 58) : QColor(255, 59, 48); });
    end->setCommandToolTip(QStringLiteral("End this session and keep annotations for next time."));
    end->setObjectName(QStringLiteral("desktop-toolbar-end"));
    return end;
}

// Lays out the title, the status and the Resume and End row for a paused session. The buttons come
// first, because their width decides the panel's, and the text is then wrapped to that width.
void ToolPanel::buildPaused(QWidget* effect, double visibleWidth) {
    // The paused panel has none of these buttons, so the members that point to the running panel's
    // are emptied before anything can update them.
    modeButtons_.clear();
    visibilityButton_.clear();
    compactUndo_.clear();
    compactRedo_.clear();
    compactHistory_.clear();
    outputButton_.clear();
    const bool large = storedBool(host_.defaults(), largeControlsKey);

    auto* title = new QLabel(tr(QStringLiteral("Desktop session paused")));
    // Wrapping makes the title's height depend on its width, so the fixed width set below has to
    // be in place before finishLayout() measures the content.
    title->setWordWrap(true);
    title->setFont(systemFont(large ? 14 : 13, QFont::DemiBold));
    title->setObjectName(QStringLiteral("desktop-paused-title"));
    status_->setFont(systemFont(large ? 12 : 11, QFont::Medium));

    const QPointer<DesktopController> session(&desktop_);
    ActionButton* resume = commandPrimaryButton(QStringLiteral("Resume desktop annotation"),
                                                QStringLiteral("play.fill"), [session] {
                                                    if (session)
                                                        session->resume(std::nullopt);
                                                });
    resume->setCommandDisplayKey(QStringLiteral("Resume"));
    resume->setObjectName(QStringLiteral("desktop-toolbar-resume"));
    CommandStack* actions = stack({resume, endButton()}, false, 8);
    actions->setObjectName(QStringLiteral("desktop-paused-actions"));

    const int actionsWidth = int(std::ceil(double(commandContentWidth(actions))));
    // A row 240 points wide gives a panel of 256 and text of 240; a row of 150 is raised to the
    // floor of 192, leaving 176 for the text. The 16 taken off again is the 8-point inset on both
    // sides that pin() applies below.
    const double width = DesktopToolbarLayout::pausedWidth(actionsWidth, visibleWidth);
    const int textWidth = int(width) - 16;
    title->setFixedWidth(textWidth);
    status_->setFixedWidth(textWidth);
    actions->setFixedWidth(actionsWidth);
    // The row keeps its own width and is centred in a box as wide as the text, so it is not
    // stretched when the panel is wider than the buttons need.
    auto* actionsBox = new QWidget;
    auto* centred = new QHBoxLayout(actionsBox);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(actions, 0, Qt::AlignHCenter);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("desktop-paused-toolbar"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(title);
    column->addWidget(status_);
    column->addWidget(actionsBox);
    content->setFixedWidth(textWidth);
    pin(content, effect, 8);
    // The paused toolbar reads as one group named by its title, its guidance as the help.
    if (QWidget* surface = effect->parentWidget())
        surface->setAccessibleName(title->text());

    const std::optional<QRectF> visible = sizingFrame();
    // The 16 is the inset above and below the content. The panel's present top is passed back in,
    // so a change of height moves the lower edge.
    finishLayout(content, 16, width, *visible, panel_->geometry().top());
}

// Puts the running panel together from top to bottom: the session controls, the working controls,
// then the tools for the current display. Each part is built to the same inner width `cw`, so the
// rows line up; only then is the whole measured and the panel sized.
void ToolPanel::buildRunning(QWidget* effect, double width) {
    const double panelWidth = std::max(width, DesktopToolbarLayout::minimumWidth);
    // The 28 is the 14-point inset on both sides that runningContent() pins the scroller with, and
    // finishLayout() gets the same 28 for the height. A width of 980 leaves 952 for the rows, 560
    // leaves 532 and 310 leaves 282.
    const int cw = int(panelWidth) - 28;
    const RunningModeButtons modes = runningModeButtons();
    QWidget* sessionControls = runningSessionControls(cw);
    // Annotate and Operate are flowed by themselves first, so in a narrow panel they can break
    // into two rows before they are paired with the other four buttons.
    QWidget* working = pairedRows(controlRows({modes.annotate, modes.operate}, cw, false, 12),
                                  {modes.visibility, modes.dock, modes.expand, modes.more}, cw);
    working->setObjectName(QStringLiteral("desktop-toolbar-working-controls"));
    QList<QWidget*> rows{sessionControls, working};

    // Appends to `rows`, so it has to run before runningContent() puts them into the column.
    appendRunningTools(rows, cw);
    QWidget* content = runningContent(rows, effect, cw);

    const std::optional<QRectF> visible = sizingFrame();
    finishLayout(content, 28, panelWidth, *visible, panel_->geometry().top());
}

// Creates the mode, visibility, dock, expand and More buttons without placing them; buildRunning()
// puts all of them into the working controls. The mode buttons and the visibility button are also
// kept in members.
ToolPanel::RunningModeButtons ToolPanel::runningModeButtons() {
    const QPointer<ToolPanel> self(this);
    const QPointer<DesktopController> session(&desktop_);
    // Annotate and Operate.
    ActionButton* annotate =
        commandTextButton(QStringLiteral("Annotate"), QStringLiteral("pencil.tip"), [self, session] {
            if (!self || !session)
                return;
            // Hidden annotations come back first; showing them commits pending text itself.
            if (!session->visible())
                session->toggleVisibility();
            session->setMode(true);
        });
    annotate->setCommandToolTip(
        QStringLiteral("Draw on screen. Choose Operate to click through to your apps."));
    annotate->setObjectName(QStringLiteral("desktop-mode-annotate"));
    ActionButton* operate =
        commandTextButton(QStringLiteral("Operate"), QStringLiteral("cursorarrow.rays"), [session] {
            if (session)
                session->setMode(false);
        });
    operate->setCommandToolTip(
        QStringLiteral("Clicks pass through to your apps. Choose Annotate to continue drawing."));
    operate->setObjectName(QStringLiteral("desktop-mode-operate"));
    for (ActionButton* mode : {annotate, operate})
        mode->setCommandRole(ActionButton::CommandRole::tool);
    modeButtons_ = {annotate, operate};

    // Visibility keeps one width whichever title it shows.
    ActionButton* visibility = commandTextButton(
        desktop_.visible() ? QStringLiteral("Hide annotations") : QStringLiteral("Show annotations"),
        desktop_.visible() ? QStringLiteral("eye.slash") : QStringLiteral("eye"), [session] {
            // Hiding or showing commits pending text first and refreshes the status itself.
            if (session)
                session->toggleVisibility();
        });
    visibility->setObjectName(QStringLiteral("desktop-toggle-visibility"));
    int widest = 0;
    // Each title is set on the button itself and measured after translation, since which of the
    // two is wider depends on the language. The wider one becomes the minimum width, so toggling
    // does not shift the neighbouring buttons.
    for (const QString& title : {QStringLiteral("Hide annotations"), QStringLiteral("Show annotations")}) {
        visibility->setTitle(tr(title));
        widest = std::max(widest, commandContentWidth(visibility));
    }
    // The loop leaves the last title it tried on the button, so the one that fits the present
    // state is set again.
    visibility->setTitle(
        tr(desktop_.visible() ? QStringLiteral("Hide annotations") : QStringLiteral("Show annotations")));
    visibility->setMinimumWidth(widest);
    visibilityButton_ = visibility;

    ActionButton* more = commandTextButton(QStringLiteral("More"), QStringLiteral("ellipsis.circle"), [self] {
        if (self)
            self->showMore();
    });
    more->setObjectName(QStringLiteral("desktop-toolbar-more"));
    // The title names what a click will do, not the present state: a compact panel offers to show
    // the tools.
    ActionButton* expand = commandTextButton(
        compact_ ? QStringLiteral("Show tools") : QStringLiteral("Hide tools"),
        compact_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"), [self, session] {
            // Text still being typed has to be finished before the panel is laid out anew. If that
            // fails, the click changes nothing, neither `compact_` nor the stored value.
            if (!self || !session || !session->finishInputs(false))
                return;
            self->compact_ = !self->compact_;
            self->host_.defaults().set(compactKey, self->compact_);
            self->refresh();
        });
    expand->setObjectName(QStringLiteral("desktop-toolbar-expand"));
    const bool isDocked = docked();
    ActionButton* dock = commandTextButton(
        isDocked ? QStringLiteral("Float toolbar") : QStringLiteral("Dock toolbar"),
        isDocked ? QStringLiteral("rectangle.on.rectangle") : QStringLiteral("sidebar.left"),
        [self, session] {
            if (!self || !session || !session->finishInputs(false))
                return;
            // Read again at the click, and before the stored value changes, because both the new
            // value and the branch below depend on the state the panel was in.
            const bool wasDocked = self->docked();
            self->host_.defaults().set(dockedKey, !wasDocked);
            // Leaving the edge also selects the compact layout, so the toolbar comes back floating
            // as a small panel. Docking leaves the stored layout alone.
            if (wasDocked)
                self->host_.defaults().set(layoutKey, QStringLiteral("compact"));
            self->refresh();
            // Comes after refresh(), because the place a panel is put depends on its size and on
            // whether it is a sidebar, and both may just have changed.
            self->rescue();
        });
    dock->setCommandDisplayKey(isDocked ? QStringLiteral("Restore floating")
                                        : QStringLiteral("Dock to edge"));
    dock->setObjectName(QStringLiteral("desktop-toolbar-dock"));
    return {annotate, operate, visibility, more, expand, dock};
}

// The heading with the status, and Pause and End.
QWidget* ToolPanel::runningSessionControls(int cw) {
    const QPointer<DesktopController> session(&desktop_);
    auto* heading = new QLabel(tr(QStringLiteral("Desktop annotation")));
    heading->setFont(systemFont(15, QFont::DemiBold));
    ActionButton* pause = commandTextButton(QStringLiteral("Pause desktop annotation"),
                                            QStringLiteral("pause.fill"), [session] {
                                                if (session)
                                                    session->pauseSession();
                                            });
    pause->setCommandDisplayKey(QStringLiteral("Pause"));
    pause->setCommandToolTip(QStringLiteral("Pause hides the drawing layer and keeps tools, selection and "
                                            "history. Resume restores your previous state."));
    pause->setObjectName(QStringLiteral("desktop-toolbar-pause"));
    ActionButton* end = endButton();
    auto* headingStack = new QWidget;
    auto* headingColumn = new QVBoxLayout(headingStack);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(4);
    headingColumn->addWidget(heading);
    // The status label is a member that the paused and the running panel share. Here it moves
    // under the heading; buildPaused() puts the same label under its title.
    headingColumn->addWidget(status_);

    // The session controls: on one row when Pause and End fit beside a 280-point heading.
    auto* session_controls = new QWidget;
    session_controls->setObjectName(QStringLiteral("desktop-toolbar-session-controls"));
    auto* sessionColumn = new QVBoxLayout(session_controls);
    sessionColumn->setContentsMargins(0, 0, 0, 0);
    sessionColumn->setSpacing(6);
    // The 8 is the gap between the buttons and the 12 the gap edgeRow() keeps. Buttons of 80 and
    // 70 need 450 and fit the 532 of the compact layout; the sidebar's 282 is too narrow whatever
    // the buttons' widths.
    if (commandContentWidth(pause) + 8 + commandContentWidth(end) + 280 + 12 <= cw) {
        headingStack->setFixedWidth(std::min(cw, 280));
        sessionColumn->addWidget(edgeRow(headingStack, stack({pause, end}, false, 8), cw));
    } else {
        headingStack->setFixedWidth(cw);
        sessionColumn->addWidget(edgeRow(headingStack, nullptr, cw));
        // The buttons are flowed again on a row of their own, so if Pause and End do not fit side
        // by side in a long language, they take a row each.
        sessionColumn->addWidget(edgeRow(nullptr, controlRows({pause, end}, cw, true, 8), cw));
    }
    return session_controls;
}

// Save and share, and the tools of the current screen's canvas when there is one.
void ToolPanel::appendRunningTools(QList<QWidget*>& rows, int cw) {
    const QPointer<ToolPanel> self(this);
    const QPointer<DesktopController> session(&desktop_);
    ActionButton* output =
        commandPrimaryButton(QStringLiteral("Save and share"), QStringLiteral("square.and.arrow.up"), [self] {
            if (self)
                self->showOutputMenu();
        });
    output->setObjectName(QStringLiteral("desktop-output"));
    outputButton_ = output;

    DesktopScreen* current = desktop_.current();
    // With no display current there is no canvas to draw on, so no tool rows are added. The output
    // button has gone into no row, so it is deleted here rather than left without an owner.
    if (!current) {
        compactUndo_.clear();
        compactRedo_.clear();
        compactHistory_.clear();
        delete output;
    } else {
        const auto display = current->screen.number;
        // Gives the canvas only while the display these rows were built for is still the current
        // one, else null. Rows built for display 1 thus do nothing once display 2 is current,
        // instead of acting on the wrong canvas.
        const auto canvasOf = [session, display]() -> CanvasView* {
            DesktopScreen* shown = session ? session->current() : nullptr;
            return shown && shown->screen.number == display ? shown->canvas : nullptr;
        };
        ActionButton* capture = commandTextButton(
            QStringLiteral("Capture region"), QStringLiteral("viewfinder"), [self, session] {
                if (!self)
                    return;
                // Unlike the canvas commands, a capture is not tied to the display the row was
                // built for: it uses the one current at the click, or none.
                DesktopScreen* shown = session ? session->current() : nullptr;
                self->host_.capture(true, shown ? std::optional(shown->screen.number) : std::nullopt);
            });
        // The capture and output buttons are built once above and handed to whichever layout
        // applies, which then places them.
        if (compact_)
            rows.append(compactToolRow(capture, output, canvasOf, cw));
        else
            appendToolRows(rows, *current, capture, output, canvasOf, cw);
    }
}

// Builds the short row of the compact layout: capture, undo, redo, history, and Save and share.
// The undo, redo and history buttons are stored in members, which the full layout leaves empty.
QWidget* ToolPanel::compactToolRow(ActionButton* capture, ActionButton* output,
                                   const std::function<CanvasView*()>& canvasOf, int cw) {
    const QPointer<ToolPanel> self(this);
    // The current display's shared undo and redo; a bar left over from another display does nothing.
    CanvasView* shown = canvasOf();
    EditingCommandActions* commands = shown ? &canvasEditingCommands(*shown) : nullptr;
    const auto onShown = [canvasOf](QAction* action) {
        // The action's trigger is prepared now, while the canvas is known, but canvasOf() is asked
        // at each click. The step therefore runs only if this display is still the current one.
        return [canvasOf, run = EditingCommandActions::trigger(action)] {
            if (canvasOf())
                run();
        };
    };
    ActionButton* undo = commandIconButton(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"),
                                           onShown(commands ? commands->undo() : nullptr));
    undo->setUnavailableReason(QStringLiteral("No earlier editing step."));
    ActionButton* redo = commandIconButton(QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"),
                                           onShown(commands ? commands->redo() : nullptr));
    // Without a canvas there are no shared actions to follow, so the buttons are left as they were
    // made.
    if (commands) {
        EditingCommandActions::follow(undo, commands->undo());
        EditingCommandActions::follow(redo, commands->redo());
    }
    redo->setUnavailableReason(QStringLiteral("No later editing step."));
    ActionButton* history = commandIconButton(QStringLiteral("Editing history"),
                                              QStringLiteral("clock.arrow.circlepath"), [self, canvasOf] {
                                                  if (CanvasView* canvas = canvasOf(); canvas && self)
                                                      self->host_.showEditingHistory(*canvas);
                                              });
    history->setUnavailableReason(QStringLiteral("Draw an annotation to create desktop history."));
    compactUndo_ = undo;
    compactRedo_ = redo;
    compactHistory_ = history;
    // Outside the sidebar the commands and Save and share go into one row, the latter as a group
    // of its own.
    if (!sidebar())
        return fixedActionRow({capture, undo, redo, history}, {output});
    // The narrow column has no room for a scrolling part beside Save and share: the commands flow onto
    // rows of their own, whole in every language, and Save and share takes the last.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(controlRows({capture, undo, redo, history}, cw, false, 8), 0, Qt::AlignLeft);
    layout->addWidget(output, 0, Qt::AlignLeft);
    return column;
}

// Builds the full set of tools for the current display, either as a narrow column for the sidebar
// or as the grouped rows of the wide panel. The buttons are the same in both; only their
// arrangement differs.
void ToolPanel::appendToolRows(QList<QWidget*>& rows, DesktopScreen& current, ActionButton* capture,
                               ActionButton* output, const std::function<CanvasView*()>& canvasOf, int cw) {
    const QPointer<ToolPanel> self(this);
    const QPointer<DesktopController> session(&desktop_);
    // These members belong to the compact row. Here the host supplies the history commands, so
    // nothing must go on pointing to the old buttons.
    compactUndo_.clear();
    compactRedo_.clear();
    compactHistory_.clear();
    QList<QWidget*> tools;
    const Scene& scene = current.model->scene();
    for (Tool tool : commandTools()) {
        ActionButton* button =
            annotationToolButton(tool, scene, current.model->tool() == tool, [session, tool] {
                if (session)
                    session->choose(tool);
            });
        // Disabled with the same message as in the Tools submenu of makeMoreMenu(); change both
        // together.
        if (tool == Tool::mosaic) {
            button->setCommandEnabled(false);
            button->setUnavailableReason(DesktopController::mosaicMessage);
        }
        // Stored under the tool's number so that a button can be found again by its tool.
        toolButtons_.insert(int(tool), button);
        tools.append(button);
    }
    ActionButton* layers =
        commandTextButton(QStringLiteral("Layers"), QStringLiteral("square.3.layers.3d"), [self, canvasOf] {
            if (CanvasView* canvas = canvasOf(); canvas && self)
                self->host_.showLayers(*canvas);
        });
    ActionButton* import = commandTextButton(QStringLiteral("Import from clipboard"),
                                             QStringLiteral("doc.on.clipboard"), [self, canvasOf] {
                                                 if (CanvasView* canvas = canvasOf(); canvas && self)
                                                     self->host_.showClipboardHistory(*canvas);
                                             });
    ActionButton* stickers = commandTextButton(QStringLiteral("Stickers"), QStringLiteral("pin"), [self] {
        if (self)
            self->showStickerMenu();
    });
    stickers->setObjectName(QStringLiteral("desktop-toolbar-stickers"));
    // The host may give an empty list here and a null property bar below, as its defaults do. The
    // property bar is therefore tested before it is added in either arrangement, and the sidebar
    // skips an empty history row.
    QList<QWidget*> history = host_.historyCommands(*current.canvas);
    QWidget* properties = host_.propertyBar(*current.model, *current.canvas);
    if (sidebar()) {
        std::vector<double> widths;
        for (const QWidget* tool : tools)
            widths.push_back(commandContentWidth(tool));
        // With 282 points, buttons of 60 and gaps of 8, four end at 264 and a fifth would end at
        // 332, so the rows start at tools 0, 4, 8 and so on.
        const std::vector<std::size_t> starts = DesktopToolbarLayout::flowRows(widths, cw, 8);
        auto* toolRows = new QWidget;
        auto* toolColumn = new QVBoxLayout(toolRows);
        toolColumn->setContentsMargins(0, 0, 0, 0);
        toolColumn->setSpacing(6);
        for (std::size_t row = 0; row < starts.size(); ++row) {
            // A row ends where the next one starts, and the last takes all remaining tools.
            const std::size_t endIndex = row + 1 < starts.size() ? starts[row + 1] : tools.size();
            toolColumn->addWidget(
                stack(tools.mid(qsizetype(starts[row]), qsizetype(endIndex - starts[row])), false, 8), 0,
                Qt::AlignLeft);
        }
        rows.append(toolRows);
        if (!history.isEmpty())
            rows.append(annotationRow(history, 6, false));
        if (properties)
            rows.append(properties);
        // The sidebar stacks these commands one below the other and gives Save and share the last
        // row, as the compact column does.
        rows.append(stack({layers, import, stickers, capture}, true, 6));
        rows.append(output);
    } else {
        QWidget* first = dividedActionRow(tools, history);
        QList<QWidget*> panelRows{first};
        if (properties)
            panelRows.append(properties);
        // In the wide panel the display's commands and Save and share form the last row, below the
        // tools and the property bar if there is one.
        panelRows.append(dividedActionRow({layers, import, stickers, capture}, {output}));
        rows.append(new CommandPanelView(panelRows));
    }
}

// The rows in a scrolling column on the panel's effect view.
QWidget* ToolPanel::runningContent(const QList<QWidget*>& rows, QWidget* effect, int cw) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("desktop-toolbar-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (QWidget* row : rows) {
        // Keeps a row that would like to be wider from being laid out past the column's edge,
        // where it would be cut off.
        row->setMaximumWidth(cw);
        column->addWidget(row);
    }
    content->setFixedWidth(cw);

    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("desktop-toolbar-scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The content is fixed to the inner width, so there is nothing to reach sideways. The vertical
    // bar appears only when the screen is too low for all the rows.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    // QScrollArea takes ownership of the widget and switches its background filling on, so the
    // call that switches it off has to come after this one.
    scroller->setWidget(content);
    // The rows show the surface, not a page colour of their own.
    content->setAutoFillBackground(false);
    pin(scroller, effect, 14);
    // The content is returned rather than the scroller, because finishLayout() needs the height of
    // all the rows and not that of the part in view.
    return content;
}

// Sizes the panel around finished content, for the paused and the running panel alike. `extra` is
// the inset above and below together, and `top` the edge the panel keeps until keepVisible() has
// its say.
void ToolPanel::finishLayout(QWidget* content, double extra, double panelWidth, const QRectF& visible,
                             int top) {
    // Runs before the measuring, since the status text it sets can wrap and change the content's
    // height.
    refreshStatus();
    content->adjustSize();
    // Forces a pending layout through now, so that the size hint read next takes in the rows and
    // fixed widths set just before.
    if (QLayout* layout = content->layout())
        layout->activate();
    const double fitting = content->sizeHint().height();
    // On a frame 800 points high, content of 400 with 28 extra gives 428. Content of 900 is held
    // to 776, the frame less its margins, and the running panel scrolls the rest.
    const double height = DesktopToolbarLayout::panelHeight(fitting, extra, visible.height());
    panel_->setGeometry(panel_->geometry().left(), top, int(panelWidth), int(std::lround(height)));
    // The surface is given the new size directly, so it fills the panel as soon as the geometry
    // changes.
    if (DesktopToolbarSurface* shown = surface())
        shown->setGeometry(panel_->rect());
    // Has to come last: the new width or height may have pushed an edge off the screen, and that
    // can only be judged from the final geometry.
    keepVisible();
}

} // namespace zavo
