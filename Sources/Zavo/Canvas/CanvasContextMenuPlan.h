#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace zavo {

// What the canvas's context menu holds, decided from the canvas's state without any widget, so the
// items, their order and their titles can be checked without showing a menu. The canvas turns a plan
// into a QMenu (CanvasView_ContextMenu.cpp) and runs the chosen command.
struct CanvasContextMenuPlan {
    enum class Command {
        separator,
        editingHistory,
        undo,
        redo,
        cancelSelection,
        switchToOperate,
        endDesktopAnnotation,
        adjustSelection,
        copy,
        duplicate,
        deleteSelection,
        makeHorizontal,
        bringForward,
        sendBackward,
        bringToFront,
        sendToBack,
        copyStyle,
        pasteStyle,
        lockStickers,
        unlockStickers,
        excludeStickersFromCapture,
        includeStickersInCapture,
        stickerOpacity,
    };

    struct Item {
        Command command = Command::separator;
        // The English title, translated when the menu is made; empty for a separator.
        QString title;
        // The opacity of a `stickerOpacity` item.
        double opacity = 0;
        bool operator==(const Item&) const = default;
    };

    // What the plan depends on, read from the canvas after it finished text and hit-tested the click.
    struct State {
        // The crop or region rectangle is being edited: the short menu only.
        bool selectionMode = false;
        bool desktopOperate = false;
        bool desktopEndSession = false;
        // Whether the open text edit could be finished; false leaves out everything after the desktop
        // commands.
        bool textFinished = true;
        bool regionCaptureWithSelection = false;
        bool canMakeSelectedLineHorizontal = false;
        // One entry per selected sticker of the current scene.
        struct SelectedSticker {
            bool locked = false;
            bool includedInCapture = true;
        };
        QList<SelectedSticker> selectedStickers;
    };

    static constexpr double stickerOpacities[] = {0.25, 0.5, 0.75, 1.0};

    QList<Item> items;

    // None when there is no menu at all (text could not be finished and no desktop command exists).
    static std::optional<CanvasContextMenuPlan> make(const State& state);
    // The titles in order, "-" for separators; for tests and logs.
    QStringList titles() const;
};

} // namespace zavo
