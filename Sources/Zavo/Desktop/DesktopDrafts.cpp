#include "Desktop/DesktopDrafts.h"

#include "Canvas/CanvasView.h"
#include "Desktop/DesktopController.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"

namespace zavo {

bool DesktopDisplayDraft::empty() const {
    return scene.marks().isEmpty() && scene.stickers().isEmpty() && !scene.imageFrame &&
           persistence.journal.currentActions().isEmpty();
}

std::vector<DesktopDisplayDraft> desktopDraftSnapshots(const DesktopController& desktop) {
    // An open edit of a past group is neither written nor removed until it is applied or cancelled.
    if (desktop.historyEditingCanvas() || desktop.screens().empty())
        return {};
    const std::uint32_t lowest = desktop.screens().begin()->first;
    const DesktopHistoryArchive archive = desktop.makeHistoryArchive(lowest);
    std::vector<DesktopDisplayDraft> drafts;
    for (const auto& [number, screen] : desktop.screens()) {
        const auto* history = dynamic_cast<const CanvasSceneHistory*>(&screen->model->history());
        if (!history)
            continue;
        // A text still open past the editing budget (being shortened in its recovery window) cannot be
        // stored; the draft keeps what is committed rather than failing every write meanwhile.
        Scene scene = screen->canvas->recoveryScene();
        if (!scene.isWithinEditingBudget())
            scene = screen->model->scene();
        auto chosen = std::make_shared<DesktopHistoryArchive>(archive);
        chosen->chosenDisplayID = number;
        drafts.push_back({number, "Desktop-" + std::to_string(number), std::move(scene),
                          screen->screen.frame.size, history->canvas().persistence(), std::move(chosen)});
    }
    return drafts;
}

} // namespace zavo
