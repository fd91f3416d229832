#pragma once

#include "Geometry.h"
#include "HistoryAction.h"
#include "HistoryGlobals.h"
#include "HistoryReplay.h"
#include "HistoryVersion.h"
#include "Json.h"
#include "Scene.h"

#include <QList>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace zavo {

// The complete, non-linear edit history of one annotation document: the document before any edit, every
// action ever recorded, and the named versions that arrange them. The scene the user sees is never stored;
// it is the replay of the current version over the initial scene.
//
// A plain value: every owner keeps its own copy. Operations that change it work on a copy (`update`) and
// adopt the result only when every step has succeeded, so a refused operation leaves the journal as it was.
class ActionHistoryJournal {
public:
    using Globals = HistoryGlobals;

    static constexpr qsizetype maximumActions = 100;
    static constexpr qsizetype maximumVersions = 20;
    // Decoded size of the distinct sticker images a journal may hold.
    static constexpr std::int64_t maximumBytes = 536'870'912;
    // The editing budget of estimatedEditingBytes.
    static constexpr std::int64_t maximumEditingBytes = 100'663'296;
    // The mutations of a stored journal together, checked while it is read.
    static constexpr std::int64_t maximumStoredMutationBytes = 134'217'728;

    // "Original" for the first version, "Version N" for a version added when N - 1 exist.
    static std::string nameForNewVersion(qsizetype existingVersions);

    // A new history of `scene`: no actions and one empty version, "Original", which is current.
    explicit ActionHistoryJournal(Scene scene, std::optional<Size> size = std::nullopt,
                                  std::optional<QUuid> imageID = std::nullopt);

    const Scene& initialScene() const { return initialScene_; }
    void setInitialScene(Scene scene);
    // The scene estimate of initialScene, kept with it so that the journal's estimate need not walk it.
    std::int64_t initialEstimatedBytes() const { return initialEstimatedBytes_; }
    // Size of the initial base image in scene coordinates; absent when unknown.
    const std::optional<Size>& initialSize() const { return initialSize_; }
    void setInitialSize(std::optional<Size> size) { initialSize_ = size; }
    // The image resource holding the initial base image; absent when the history does not own it.
    const std::optional<QUuid>& initialImageID() const { return initialImageID_; }
    void setInitialImageID(std::optional<QUuid> id) { initialImageID_ = id; }

    // Every action recorded, in the order of recording, whether or not a version lists it.
    const QList<HistoryAction>& actions() const { return actions_; }
    const QList<HistoryVersion>& versions() const { return versions_; }
    const QUuid& currentVersionID() const { return currentVersionID_; }
    // The first version with currentVersionID; a valid journal always has one.
    const HistoryVersion& currentVersion() const;

    // The current version's actions in its order, disabled ones included; ids without an action are skipped.
    QList<HistoryAction> currentActions() const;

    // Initial scene estimate plus, per action, 128 and the estimates of its mutations. Not cached.
    std::int64_t estimatedEditingBytes() const;
    // CoreError::tooLarge when estimatedEditingBytes passes maximumEditingBytes.
    void requireEditingBudget() const;

    // Runs `change` on a copy of this journal and adopts the copy only when `change` returns normally and
    // the copy keeps within the editing budget. Returns what `change` returns.
    template <class Change> decltype(auto) update(Change&& change) {
        ActionHistoryJournal copy = *this;
        if constexpr (std::is_void_v<std::invoke_result_t<Change, ActionHistoryJournal&>>) {
            std::forward<Change>(change)(copy);
            copy.requireEditingBudget();
            *this = std::move(copy);
        } else {
            auto result = std::forward<Change>(change)(copy);
            copy.requireEditingBudget();
            *this = std::move(copy);
            return result;
        }
    }

    // A copy arranged as the given versions with the given one current; nothing is replayed. Fails with
    // "invalid history navigation version" when the arrangement does not fit this journal's actions.
    ActionHistoryJournal withNavigation(QList<HistoryVersion> versions, const QUuid& currentVersionID) const;

    // Replays the first `limit` actions of the current version (all without a limit) over the initial
    // scene. With `validateIntermediate` the scene is validated after every action that is not skipped.
    HistoryReplay replay(std::optional<std::int64_t> limit = std::nullopt,
                         bool validateIntermediate = false) const;

    // The structural check every stored or adopted journal passes before it is used: limits, identities,
    // names, restorations, replaced actions, dependencies, every mutation, every version's replayed scene,
    // sticker images and the editing budget. Throws the first failure; changes nothing.
    void validate() const;

    Json toJson() const;
    // Reads a stored journal without validating it. Legacy journals whose initial scene predates the
    // number-mark counter gain the counter patches that replay needs.
    static ActionHistoryJournal fromJson(const Json& value, const DecoderUserInfo& userInfo = {});

    bool operator==(const ActionHistoryJournal& other) const;

private:
    // Lets tests build journals that no operation would produce, to prove that validation refuses them.
    friend struct ActionHistoryJournalTestAccess;

    ActionHistoryJournal() = default;

    Scene initialScene_;
    std::int64_t initialEstimatedBytes_ = 0;
    std::optional<Size> initialSize_;
    std::optional<QUuid> initialImageID_;
    QList<HistoryAction> actions_;
    QList<HistoryVersion> versions_;
    QUuid currentVersionID_;
};

} // namespace zavo
