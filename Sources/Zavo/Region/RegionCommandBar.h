#pragma once

#include "Document/InkStyle.h"
#include "Document/ToolKinds.h"
#include "Foundation/Geometry.h"
#include "Kit/CommandPanelView.h"
#include "Workspace/TaskCommands.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QWidget;

namespace zavo {

class CanvasView;
class Localizer;
class NotificationCenter;

// What the bar shows; a rebuild is skipped while it stays equal and the bar is still installed.
struct RegionCommandState {
    QUuid revision;
    Tool tool = Tool::select;
    InkStyle style;
    QSet<QUuid> selected;
    bool selecting = false;
    bool editingText = false;
    bool regionHistory = false;
    bool canUndo = false;
    bool canRedo = false;

    bool operator==(const RegionCommandState&) const = default;
    static RegionCommandState of(CanvasView& canvas);
};

// The task commands of a region; an empty one is a command whose work this build does not do yet: it is
// shown all the same and reports that it is unavailable through `unavailable`.
struct RegionCommandActions {
    std::function<void()> settings;
    std::function<void()> pin;
    std::function<void()> inspector;
    std::function<void()> openEditor;
    std::function<void()> layers;
    std::function<void()> ocr;
    std::function<void()> importClipboard;
    std::function<void()> save;
    std::function<void()> copyKeep;
    std::function<void()> copyFinish;
    std::function<void()> cancel;
    std::function<bool()> preparingSave;
    // The localization key of the command that is not available.
    std::function<void(const QString&)> unavailable;
    // A refusal of the property row or of the style panel it opens, by its localization key.
    std::function<void(const QString&)> toast;
};

// The region overlay's command bar: the annotation tools, the property row (the selection hint in
// selection mode), and the task commands, placed next to the region; rebuilt only when what it shows
// changed.
class RegionCommandBar {
public:
    // The tools of the bar, in their order.
    static const std::vector<Tool>& tools();

    RegionCommandBar(QWidget& overlay, CanvasView& canvas, const Localizer* localizer);
    ~RegionCommandBar();

    RegionCommandActions actions;
    // The overlay's live check; tool buttons do nothing while it fails.
    std::function<bool()> isLive;
    // The history buttons' view of the task (undo, redo, restore, clear); they are shown only with a
    // notification center to follow the canvas's history through.
    TaskCommandHooks historyHooks;
    NotificationCenter* center = nullptr;

    // `region`: the valid region, none without one. `visible`: the visible part of the display in the
    // overlay's points. While a property field of the canvas composes, the rebuild waits (the bar would
    // take the field away under the input method) and `deferredRebuild()` tells that one is owed; the
    // next rebuild is then forced when any waiting request was.
    void rebuild(std::optional<Rect> region, const Rect& visible, bool force = false, bool dragging = false);
    bool deferredRebuild() const { return deferredRebuild_; }
    // Hides the bar while the region is dragged or invalid, otherwise places it next to the region.
    void position(std::optional<Rect> region, const Rect& visible, bool dragging);

    CommandPanelView* commands() const { return commands_; }
    const std::optional<RegionCommandState>& state() const { return state_; }

private:
    void pressTool(Tool tool);
    std::function<void()> command(const QString& key, const std::function<void()>& action) const;
    // What the property row's style buttons open: the style panel of the canvas, over the overlay.
    std::function<void(bool focusTextBackground)> styleOpener() const;

    QWidget& overlay_;
    CanvasView& canvas_;
    const Localizer* localizer_;
    QPointer<CommandPanelView> commands_;
    std::optional<RegionCommandState> state_;
    bool deferredRebuild_ = false;
    bool deferredForcedRebuild_ = false;
    // Holds the routes of the shared commands to `actions`; they end with the bar.
    std::unique_ptr<QObject> routes_;
    // The open style panel of the overlay's canvas; shared with the property rows that open it.
    std::shared_ptr<QPointer<QWidget>> stylePanel_ = std::make_shared<QPointer<QWidget>>();
};

} // namespace zavo
