#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"
#include "History/HistoryAction.h"
#include "History/HistoryRecord.h"

#include <QList>
#include <optional>

namespace zavo {

// What a replay of the current version produces; the user only ever sees this scene.
struct HistoryReplay {
    Scene scene;
    // Size of the current base image in scene coordinates; absent while unknown.
    std::optional<Size> size;
    // The image edits in effect since the last restoration, in replay order.
    QList<HistoryAction> imageActions;
    // One per replayed action, in replay order.
    QList<HistoryRecord> records;
};

} // namespace zavo
