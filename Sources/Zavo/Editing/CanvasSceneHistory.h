#pragma once

#include "Editing/SceneHistory.h"
#include "History/CanvasHistory.h"

#include <memory>

namespace zavo {

class NotificationCenter;

// The editing model's view of a document's canvas history. It owns the history and delivers the
// history's notices through the program's notification center, with the history as their sender.
class CanvasSceneHistory final : public SceneHistory {
public:
    CanvasSceneHistory(std::unique_ptr<CanvasHistory> history, NotificationCenter& notifications);

    CanvasHistory& canvas() { return *history_; }
    const CanvasHistory& canvas() const { return *history_; }

    const Scene& currentScene() const override { return history_->currentScene(); }
    std::optional<Size> imageSize() const override { return history_->state().size; }
    bool commit(const Scene& scene) override { return history_->commit(scene); }
    bool canUndo() const override { return history_->canUndo(); }
    bool canRedo() const override { return history_->canRedo(); }
    void undo() override { history_->undo(); }
    void redo() override { history_->redo(); }
    badgeNumbering::Sources numberingSources() const override;

private:
    std::unique_ptr<CanvasHistory> history_;
};

} // namespace zavo
