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
#include <span>
#include <string>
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

    // ---- geometry of recorded history (ActionHistoryJournalGeometry.cpp)

    // The same history in another coordinate unit: the initial scene, recorded sizes, crops, created
    // objects, point lists, frames and the geometric property values are multiplied by `factor`. Fails
    // with CoreError::tooLarge for a factor that is not finite and positive or a result past the editing
    // budget; a payload or patch value due for rewriting that does not decode fails with its error.
    ActionHistoryJournal pixelScaled(double factor) const;

    // What an image edit does to scene coordinates of an input image of `inputSize`. A crop needs a finite
    // rectangle with a positive area ("invalid history crop"), a turn the input size ("missing history
    // image size").
    static Transform matrix(const HistoryImageEdit& edit, std::optional<Size> inputSize);
    // Maps every object, the capture region and, for a quarter turn, the capture aspect ratio. Stickers
    // turned by the matrix get their image turned too, which may fail.
    static Scene transform(const Scene& scene, const Transform& matrix);
    static Mark transform(const Mark& mark, const Transform& matrix);
    static Sticker transform(const Sticker& sticker, const Transform& matrix);

    // ---- property patches (ActionHistoryJournalPatches.cpp)

    // The JSON form of a value as a generic tree whose objects keep their keys sorted.
    using PropertyDictionary = nlohmann::json;

    // Fails with "expected an object property record" when the form is not an object.
    template <class Value> static PropertyDictionary dictionary(const Value& value) {
        return dictionaryOf(value.toJson());
    }
    static PropertyDictionary dictionaryOf(const Json& form);
    // The changed properties, depth first with keys ascending; changed arrays and scalars are whole
    // patches, a key gone from `newer` a patch without value.
    static QList<HistoryPropertyPatch> patches(const PropertyDictionary& older,
                                               const PropertyDictionary& newer,
                                               const QList<std::string>& prefix = {});
    // `value` with the patches applied in order, decoded anew; the later of two patches of one path wins.
    // A patch value that does not parse or a result that does not decode fails; `value` is untouched.
    template <class Value>
    static Value applying(const QList<HistoryPropertyPatch>& patches, const Value& value) {
        return Value::fromJson(applyingTo(patches, value.toJson()));
    }
    static Json applyingTo(const QList<HistoryPropertyPatch>& patches, const Json& form);
    // Stores `value` at `path` (removes it without a value), creating the objects on the way.
    static void set(std::span<const std::string> path, std::optional<PropertyDictionary> value,
                    PropertyDictionary& dictionary);

    // The mutation that records a change of a mark: its property patches without "points", which travel
    // as the old and new point lists when they differ. Made even when nothing but the points changed.
    static HistoryMutation patchMutation(const Mark& older, const Mark& newer);
    // The same for a sticker, whose frame travels outside the patches.
    static HistoryMutation patchMutation(const Sticker& older, const Sticker& newer);
    // The patches between two global settings. A changed frame width or placement records both, so that
    // pixel scaling knows whether the width is in pixels.
    static QList<HistoryPropertyPatch> globalsPatches(const Globals& older, const Globals& newer);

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
