#pragma once

#include "Canvas/CanvasView.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "KitTestSupport.h"

#include <memory>

namespace zavo::test {

// The kit's services over one notification center shared with a model and an offscreen canvas on a
// real canvas history, so the history actions a control records can be counted.
struct PropertyFixture : KitTest {
    PropertyFixture() { canvas = std::make_unique<CanvasView>(model, Size{200, 150}, std::nullopt, center); }
    ~PropertyFixture() override { canvas.reset(); }

    qsizetype actions() const { return history.canvas().journal().actions().size(); }

    CanvasSceneHistory* owned = new CanvasSceneHistory(std::make_unique<CanvasHistory>(Scene()), center);
    CanvasSceneHistory& history = *owned;
    SceneModel model{std::unique_ptr<SceneHistory>(owned), defaults, center};
    std::unique_ptr<CanvasView> canvas;
};

} // namespace zavo::test
