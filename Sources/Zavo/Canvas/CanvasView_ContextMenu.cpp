/*
 * Builds the canvas's context menu and carries out what is chosen from it. contextMenuEvent first
 * lets the text chrome answer; otherwise prepareContextMenu finishes text, ends any gesture,
 * updates the selection and describes the resulting state to a plan. makeContextMenu turns that
 * plan into a QMenu, and its items lead to runContextMenuCommand or straight to a desktop
 * callback. The plan is made after the selection has settled, so its items match what the commands
 * will act on.
 */
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Editing/SelectionEditing.h"
#include "Kit/ActionMenuItem.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

namespace zavo {

using Command = CanvasContextMenuPlan::Command;

// This does more than gather facts: it can change the selection, the current style and the focus.
// In selection mode, or when text cannot be finished, it returns early with a plan made from the
// few fields set so far and leaves the selection alone.
std::optional<CanvasContextMenuPlan> CanvasView::prepareContextMenu(QPointF viewPoint) {
    CanvasContextMenuPlan::State state;
    state.selectionMode = selectionMode_;
    if (selectionMode_)
        return CanvasContextMenuPlan::make(state);
    state.desktopOperate = static_cast<bool>(onDesktopOperate);
    state.desktopEndSession = static_cast<bool>(onDesktopEndSession);
    state.textFinished = finishText();
    if (!state.textFinished)
        return CanvasContextMenuPlan::make(state);
    if (onInteraction)
        onInteraction();
    // Ended before the hit test, so the click is judged against the scene without a half-done
    // drag.
    cancelGesture();

    // The click picks what the commands act on: an unselected object becomes the selection; a click on
    // the selection or on empty canvas keeps it.
    const Point point = logicalPoint(viewPoint);
    if (point.isFinite())
        if (const std::optional<SceneObject> hit = object(point)) {
            const QUuid id = hit->id();
            // A click on one of several selected objects keeps them all selected, so a command
            // still applies to the whole group.
            if (!model_.selected().contains(id)) {
                if (hit->isSticker()) {
                    model_.setSelectedSticker(id);
                } else {
                    model_.setSelected({id});
                    // The model's current style follows the newly selected mark; the sticker
                    // branch leaves it as it was.
                    model_.setStyle(hit->mark()->style);
                }
            }
        }
    update();
    setFocus(Qt::MouseFocusReason);
    if (onToolChanged)
        onToolChanged();

    state.regionCaptureWithSelection = regionCaptureMode_ && selectionRect_.has_value();
    state.canMakeSelectedLineHorizontal = canMakeSelectedLineHorizontal();
    for (const Sticker& sticker : model_.scene().stickers())
        if (model_.selected().contains(sticker.id))
            state.selectedStickers.append({sticker.locked, sticker.includedInCapture});
    return CanvasContextMenuPlan::make(state);
}

QMenu* CanvasView::makeContextMenu(const CanvasContextMenuPlan& plan, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("canvas-context-menu"));
    // popup returns at once, so the canvas may be destroyed while the menu is still open. The item
    // then finds a null pointer and does nothing.
    const QPointer<CanvasView> self(this);
    for (const CanvasContextMenuPlan::Item& item : plan.items) {
        if (item.command == Command::separator) {
            menu->addSeparator();
            continue;
        }
        // The callback chosen when the menu was built is the one the item calls.
        std::function<void()> desktop = item.command == Command::switchToOperate        ? onDesktopOperate
                                        : item.command == Command::endDesktopAnnotation ? onDesktopEndSession
                                                                                        : nullptr;
        auto* action = new ActionMenuItem(
            localized(item.title), QString(), Qt::ControlModifier, false,
            [self, item, desktop] {
                if (!self)
                    return;
                // For other commands, or a desktop command whose callback was unset when the menu
                // was built, this is empty and the command goes through runContextMenuCommand.
                if (desktop)
                    desktop();
                else
                    self->runContextMenuCommand(item);
            },
            menu);
        menu->addAction(action);
    }
    return menu;
}

// Cases that break share the repaint and the onToolChanged call at the end; cases that return skip
// both, so a new case that edits the model directly should break.
void CanvasView::runContextMenuCommand(const CanvasContextMenuPlan::Item& item) {
    const auto changed = [this] {
        update();
        if (onToolChanged)
            onToolChanged();
    };
    switch (item.command) {
    case Command::separator:
        return;
    case Command::editingHistory:
        showRegionHistory();
        return;
    case Command::undo:
        undo();
        return;
    case Command::redo:
        redo();
        return;
    case Command::cancelSelection:
        // Tested when the item is chosen, since the state may have changed while the menu was
        // open.
        if (!regionCaptureMode_ && selectionMode_ && !hasMarkedFieldText()) {
            setSelectionMode(false);
            if (onCancelSelection)
                onCancelSelection();
        }
        return;
    case Command::switchToOperate:
        if (onDesktopOperate)
            onDesktopOperate();
        return;
    case Command::endDesktopAnnotation:
        if (onDesktopEndSession)
            onDesktopEndSession();
        return;
    case Command::adjustSelection:
        // Both editors must give up their text before the mode changes; if either refuses, the
        // canvas stays as it is. A refusal by the first leaves the second untouched.
        if (!finishText() || !finishPropertyFieldEditing())
            return;
        cancelGesture();
        setSelectionMode(true);
        if (onToolChanged)
            onToolChanged();
        setFocus(Qt::OtherFocusReason);
        return;
    case Command::copy:
        copy();
        return;
    case Command::duplicate:
        model_.duplicate();
        break;
    case Command::deleteSelection:
        model_.deleteSelection();
        break;
    case Command::makeHorizontal:
        makeSelectedLineHorizontal();
        return;
    case Command::bringForward:
        // The first argument chooses front over back, the second a single step over the whole way.
        model_.reorder(true, true);
        break;
    case Command::sendBackward:
        model_.reorder(false, true);
        break;
    case Command::bringToFront:
        model_.reorder(true, false);
        break;
    case Command::sendToBack:
        model_.reorder(false, false);
        break;
    case Command::copyStyle:
        copyStyle();
        return;
    case Command::pasteStyle:
        pasteStyle();
        return;
    case Command::lockStickers:
    case Command::unlockStickers: {
        // Only stickers are collected, so marks selected along with them keep their lock state.
        QSet<QUuid> ids;
        for (const Sticker& sticker : model_.scene().stickers())
            if (model_.selected().contains(sticker.id))
                ids.insert(sticker.id);
        if (!ids.isEmpty())
            model_.setObjectsLocked(ids, item.command == Command::lockStickers);
        break;
    }
    case Command::excludeStickersFromCapture:
    case Command::includeStickersInCapture:
        model_.updateStickers(selectionEditing::StickerChange::captureExclusion(
            item.command == Command::excludeStickersFromCapture));
        break;
    case Command::stickerOpacity:
        model_.updateStickers(selectionEditing::StickerChange::opacity(item.opacity));
        break;
    }
    changed();
}

void CanvasView::contextMenuEvent(QContextMenuEvent* event) {
    // The text editing chrome answers for the points it takes; the canvas's menu is for everything else.
    if (QMenu* chromeMenu = textChromeMenu(event->pos())) {
        event->accept();
        chromeMenu->setAttribute(Qt::WA_DeleteOnClose);
        chromeMenu->popup(event->globalPos());
        return;
    }
    std::optional<CanvasContextMenuPlan> plan;
    try {
        plan = prepareContextMenu(event->pos());
    } catch (const std::exception& error) {
        // After a failure the plan stays empty: the error is reported and no menu opens.
        reportError(error);
    }
    // Accepted even when no menu follows, so Qt does not offer the event to the parent widget.
    event->accept();
    if (!plan || plan->items.isEmpty())
        return;
    QMenu* menu = makeContextMenu(*plan, this);
    // The menu is a child of the canvas but is freed on closing; otherwise one would pile up for
    // each click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace zavo
