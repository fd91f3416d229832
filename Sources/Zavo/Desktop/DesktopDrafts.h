#pragma once

#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Document/Scene.h"
#include "Foundation/Geometry.h"
#include "History/CanvasHistoryPersistence.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zavo {

class DesktopController;

// What the draft of one display of the desktop session holds, copied on the main thread so that the
// storage queue can encode it while the user keeps drawing.
struct DesktopDisplayDraft {
    std::uint32_t display = 0;
    // "Desktop-" and the display number.
    std::string key;
    // The committed scene and any text still being typed.
    Scene scene;
    // The display's frame, in points.
    Size size;
    CanvasHistoryPersistence persistence;
    // The whole session's history, with this display chosen.
    std::shared_ptr<const DesktopHistoryArchive> archive;

    // Nothing worth keeping: no object, no image frame and no action; its draft is removed instead.
    bool empty() const;
};

// One draft per display in ascending display number; none while a past action is edited in place.
// Throws the archive's error.
std::vector<DesktopDisplayDraft> desktopDraftSnapshots(const DesktopController& desktop);

} // namespace zavo
