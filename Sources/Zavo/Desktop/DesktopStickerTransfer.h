#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"
#include "Foundation/ZavoError.h"

#include <QSet>
#include <QUuid>
#include <utility>

namespace zavo {

// Operations on the scenes of several displays at once. Pure: no display, model or history is touched.
namespace DesktopSceneOperations {

class TransferError : public ZavoError {
public:
    enum class Kind { invalidGeometry, sceneLimit, identityConflict };

    explicit TransferError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Moves the unlocked stickers among `ids` from `source` to `target`, each shrunk to fit the target
// display (never enlarged) and placed at the same relative position, on top of what the target holds.
// Marks never move. Returns the new (source, target); nothing to move returns both unchanged. Throws
// TransferError, or the scene validation's error, and then nothing has changed.
std::pair<Scene, Scene> transferStickers(const QSet<QUuid>& ids, const Scene& source, const Scene& target,
                                         Size sourceSize, Size targetSize);

} // namespace DesktopSceneOperations

} // namespace zavo
