/*
 * Builds the menu entries top to bottom from a snapshot of flags, keeping nothing between calls.
 * Selection mode returns a short fixed list at once. Otherwise the desktop commands come first,
 * then, if text is finished, the editing commands and, with stickers selected, a block for them. A
 * finished plan can be flattened to plain strings for comparison.
 */
#include "Canvas/CanvasContextMenuPlan.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

using Command = CanvasContextMenuPlan::Command;
using Item = CanvasContextMenuPlan::Item;

Item item(Command command, const char* title) {
    return {command, QString::fromUtf8(title), 0};
}

Item separator() {
    return {};
}

} // namespace

std::optional<CanvasContextMenuPlan> CanvasContextMenuPlan::make(const State& state) {
    CanvasContextMenuPlan plan;
    QList<Item>& items = plan.items;
    // Selection mode wins over the other flags: neither the desktop commands nor `textFinished` is
    // looked at.
    if (state.selectionMode) {
        items = {item(Command::editingHistory, "Editing history"), item(Command::undo, "Undo"),
                 item(Command::redo, "Redo"), item(Command::cancelSelection, "Cancel")};
        return plan;
    }
    if (state.desktopOperate)
        items.append(item(Command::switchToOperate, "Switch to Operate"));
    if (state.desktopEndSession)
        items.append(item(Command::endDesktopAnnotation, "End desktop annotation"));
    // Stops after the desktop commands; with none of those either, the caller gets no plan instead
    // of an empty one.
    if (!state.textFinished) {
        if (items.isEmpty())
            return std::nullopt;
        return plan;
    }
    // Only needed after desktop commands; otherwise the menu would open with a separator.
    if (!items.isEmpty())
        items.append(separator());
    if (state.regionCaptureWithSelection)
        items << item(Command::adjustSelection, "Adjust selection") << separator();
    items << item(Command::copy, "Copy") << item(Command::duplicate, "Duplicate")
          << item(Command::deleteSelection, "Delete");
    if (state.canMakeSelectedLineHorizontal)
        items << item(Command::makeHorizontal, "Make horizontal");
    items << separator() << item(Command::bringForward, "Bring forward")
          << item(Command::sendBackward, "Send backward") << item(Command::bringToFront, "Bring to front")
          << item(Command::sendToBack, "Send to back") << separator()
          << item(Command::copyStyle, "Copy style") << item(Command::pasteStyle, "Paste style");
    const auto& stickers = state.selectedStickers;
    // `all_of` is true for an empty list, so without this check a menu with no sticker would offer
    // "Unlock stickers". A mixed selection, one locked and one not, counts as not all locked and
    // offers "Lock stickers".
    if (!stickers.isEmpty()) {
        const bool allLocked =
            std::all_of(stickers.begin(), stickers.end(), [](const auto& s) { return s.locked; });
        const bool allIncluded =
            std::all_of(stickers.begin(), stickers.end(), [](const auto& s) { return s.includedInCapture; });
        items << separator()
              << (allLocked ? item(Command::unlockStickers, "Unlock stickers")
                            : item(Command::lockStickers, "Lock stickers"))
              << (allIncluded ? item(Command::excludeStickersFromCapture, "Exclude stickers from capture")
                              : item(Command::includeStickersInCapture, "Include stickers in capture"));
        // The title is the rounded percentage, so 0.25 gives "25%"; the item also carries the
        // number itself.
        for (const double opacity : stickerOpacities)
            items << Item{Command::stickerOpacity,
                          QString::number(std::llround(opacity * 100)) + QLatin1Char('%'), opacity};
    }
    return plan;
}

QStringList CanvasContextMenuPlan::titles() const {
    QStringList titles;
    for (const Item& entry : items)
        titles << (entry.command == Command::separator ? QStringLiteral("-") : entry.title);
    return titles;
}

} // namespace zavo
