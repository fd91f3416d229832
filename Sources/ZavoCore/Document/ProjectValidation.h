#pragma once

#include "Document/Scene.h"
#include "Document/Sticker.h"
#include "Foundation/Geometry.h"

#include <QHash>
#include <QList>
#include <cstdint>
#include <optional>

// The one gate every annotation document passes before the program keeps it: each committed edit,
// each history replay, each project package read or written, each pasted selection and each stored
// style preset. Nothing is repaired: a scene passes whole or is refused with the first failing reason.
//
// ProjectStore holds no state; the project package operations join this namespace.
namespace zavo::ProjectStore {

// The decoded-size budget of the distinct sticker images of one document.
inline constexpr std::int64_t stickerDecodedByteLimit = 536'870'912;

// Checks `scene` against the project limits for a base image of `size` (1 x 1 when none is known).
// Throws CoreError::invalidProject with the first failing reason, or CoreError::tooLarge for an
// output size past the safety limits. With `validateAssets` the stickers' images are checked as
// validateStickerResources does with stickerDecodedByteLimit. Safe on any thread.
void validateScene(const Scene& scene, Size size, bool validateAssets);

// Validates the scenes an editor commits one after another: the same answer as validateScene without
// assets, the same first reason on failure, but a scene that keeps most marks of the last valid one is
// checked by the marks it stores anew. Marks are known by their storage (MarkList), so a mark still shared
// with the remembered scene is the mark that passed. One thread at a time.
class SceneValidator {
public:
    void validate(const Scene& scene, Size size);
    void forget();

private:
    void remember(const Scene& scene);
    // True when the marks of `scene` pass, having checked only those not shared with the remembered
    // scene, which `scene` then replaces; false when that cannot tell and nothing changed.
    bool checkChangedMarks(const Scene& scene);
    void countArrowNumber(std::int64_t number, int change);

    // Holding the scene keeps its marks stored, so storage found in a later scene is still theirs.
    std::optional<Scene> base_;
    std::int64_t points_ = 0;
    std::int64_t textBytes_ = 0;
    // Holders of each numbered arrow's number, and how many holders are past the first of theirs.
    QHash<std::int64_t, int> arrowNumbers_;
    qsizetype repeatedArrowNumbers_ = 0;
};

// Proves that the distinct sticker images decode within `byteLimit` bytes: the budget is reckoned from
// the image headers before anything is decoded (CoreError::tooLarge), then each distinct image is
// decoded once through the shared sticker image cache. Image errors pass through.
void validateStickerResources(const QList<Sticker>& stickers, std::int64_t byteLimit);

} // namespace zavo::ProjectStore
