#pragma once

#include "Document/Scene.h"
#include "Document/Sticker.h"
#include "Foundation/Geometry.h"

#include <QList>
#include <cstdint>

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

// Proves that the distinct sticker images decode within `byteLimit` bytes: the budget is reckoned from
// the image headers before anything is decoded (CoreError::tooLarge), then each distinct image is
// decoded once through the shared sticker image cache. Image errors pass through.
void validateStickerResources(const QList<Sticker>& stickers, std::int64_t byteLimit);

} // namespace zavo::ProjectStore
