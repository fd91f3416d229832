#pragma once

#include "Document/Scene.h"
#include "Editing/BadgeNumbering.h"
#include "Foundation/Geometry.h"

#include <optional>

namespace zavo {

// What the editing model needs of the history it owns, and nothing more: the scene to edit, recording
// one scene as one action, undo and redo, and where badge numbers are held.
class SceneHistory {
public:
    virtual ~SceneHistory() = default;

    // The scene being edited: the draft of a past action while one is edited, else the scene shown.
    virtual const Scene& currentScene() const = 0;
    // Logical size of the shown image; none for a canvas without an image.
    virtual std::optional<Size> imageSize() const = 0;
    // Records `scene` as one action. False when refused; the history has then put its state back and
    // told the user why.
    virtual bool commit(const Scene& scene) = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // The journal, the newest undo state while it can be redone, the host's reservations and the
    // current scene. Valid until the history changes.
    virtual badgeNumbering::Sources numberingSources() const = 0;
};

} // namespace zavo
