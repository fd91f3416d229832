#pragma once

#include "Foundation/Date.h"
#include "History/HistoryImageEdit.h"
#include "History/HistoryMutation.h"

#include <QList>
#include <QUuid>
#include <optional>
#include <set>
#include <string>

namespace zavo {

// One recorded, named change of the document.
struct HistoryAction {
    static constexpr std::size_t maximumNameBytes = 1024;
    // Every mark, every sticker, and the two scene-wide mutations of one edit.
    static constexpr std::size_t maximumMutations = 100'000 + 1'000 + 2;
    static constexpr std::size_t maximumImageDependencies = 100;

    QUuid id;
    // The label the history window shows; may be empty.
    std::string name;
    Date date;
    // Applied in list order; an action with an image edit may have none.
    QList<HistoryMutation> mutations;
    std::optional<HistoryImageEdit> imageEdit;
    // Size of the image the image edit received; a rotation needs it to map coordinates.
    std::optional<Size> inputSize;
    // Earlier image actions on whose image this action's content rests.
    QList<QUuid> imageDependencies;
    // The past action this one stands in for in its version, when a past image edit was changed.
    std::optional<QUuid> replacesActionID;
    // Brings back the initial image and state.
    bool restoresInitial = false;

    bool operator==(const HistoryAction&) const = default;

    // The objects the action's mutations touch.
    std::set<QUuid> objectIDs() const;

    Json toJson() const;
    static HistoryAction fromJson(const Json& value);
};

} // namespace zavo
