#pragma once

#include "Document/Scene.h"
#include "Document/ToolKinds.h"
#include "Foundation/Geometry.h"
#include "Foundation/Json.h"
#include "History/HistoryAction.h"
#include "History/HistoryGlobals.h"
#include "History/HistoryReplay.h"
#include "History/HistoryVersion.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <set>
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

    // A journal put together from its stored parts, as a history that keeps several journals in one
    // archive rebuilds them. Nothing is checked: callers validate the result.
    static ActionHistoryJournal assembled(Scene scene, std::optional<Size> size, std::optional<QUuid> imageID,
                                          QList<HistoryAction> actions, QList<HistoryVersion> versions,
                                          const QUuid& currentVersionID);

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
    // The replay of the whole current version, given `before`, the replay of all its actions but the last.
    // The earlier actions only bring the image size and coordinate spaces up to date and the last one is
    // applied to `before` by the very steps of a full replay, so the result is, bit for bit, the scene that
    // a reopened project replays to. Only the last action gets a record.
    HistoryReplay replayingLast(const Scene& before) const;
    // The same when `recorded` is the scene the last action was recorded from (`append`'s `scene`): a
    // plain action in the coordinates it was recorded in then costs what it changed, not the whole scene.
    HistoryReplay replayingLast(const Scene& before, const Scene& recorded) const;

    // The structural check every stored or adopted journal passes before it is used: limits, identities,
    // names, restorations, replaced actions, dependencies, every mutation, every version's replayed scene,
    // sticker images and the editing budget. Throws the first failure; changes nothing.
    void validate() const;

    // ---- recording (ActionHistoryJournalRecording.cpp)

    // Records the change from the scene at `at` (the end of the current version when absent) to `scene`
    // as one action and returns its id; absent, changing nothing, when there is no difference and no image
    // edit. `from` is the scene the caller already shows at that place; without it the journal replays it.
    // With an image edit, `scene` is in the coordinates of the edited image. An insertion before existing
    // actions goes into a new version, which becomes current. Fails, changing nothing, with
    // ActionHistoryError::limit, ActionHistoryError::versionLimit (only for such an insertion),
    // CoreError::tooLarge past the editing budget, or the error of the replay or the image edit.
    std::optional<QUuid> append(const Scene& scene, std::string name, Date date,
                                std::optional<HistoryImageEdit> imageEdit = std::nullopt,
                                std::optional<Size> inputSize = std::nullopt,
                                std::optional<std::int64_t> at = std::nullopt,
                                const std::optional<Scene>& from = std::nullopt);
    // The mutations that turn `older` into `newer`: removals, then marks and stickers in the new lists'
    // order, then at most one `globals` and one `order` mutation. Only objects that differ are encoded.
    static QList<HistoryMutation> difference(const Scene& older, const Scene& newer);

    // ---- numbers and numbered arrows (ActionHistoryJournalNumbers.cpp)

    // The numbers that a new or renumbered object of `tool` must avoid because something the journal can
    // still bring back shows them: every action that some version lists counts, disabled or not. Only the
    // arrow and number tools have such numbers. The objects in `excluding` do not count, so an object can
    // keep its own number. Payloads and values that do not decode are passed by.
    std::set<std::int64_t> reservedNumbers(Tool tool, const std::set<QUuid>& excluding = {}) const;
    std::set<std::int64_t> reservedArrowNumbers(const std::set<QUuid>& excluding = {}) const;
    // Records a "Renumber" action at the end of the current version that numbers its numbered arrows from
    // 1 in layer order, then order of creation. Locked arrows keep the number they show and no other arrow
    // takes it. Records nothing when the version has no numbered arrow. Fails, changing nothing, with
    // ActionHistoryError::limit, CoreError::tooLarge, or the error of an object that does not decode.
    void renumberArrowsFromOne();

    // ---- keeping, restoring and clearing versions (ActionHistoryJournalVersions.cpp)

    // Adds a copy of the current version named "Version N" (only its first `at` actions when given) and
    // makes it current. ActionHistoryError::versionLimit when 20 versions exist.
    void keepVersion(std::optional<std::int64_t> at = std::nullopt);
    // Records a "Restore initial" action at `at` in the current version (the end when absent) and returns
    // its id; before existing actions it goes into a new current version. ActionHistoryError::limit, then
    // ActionHistoryError::versionLimit for such a fork.
    QUuid restoreInitial(std::optional<std::int64_t> at = std::nullopt);
    // Starts the history again from the initial image with no objects and fresh counters; with
    // `preservingCurrentGlobals` the current frame, output options and capture settings stay.
    void clearAllToInitial(bool preservingCurrentGlobals);

    // ---- versions and editing past actions (ActionHistoryJournalEditing.cpp)

    // CoreError "unknown history version" for an id no version has.
    void selectVersion(const QUuid& versionID);
    // Switches the given actions of the current version on or off (other ids are ignored), then requires
    // the version to replay, pass the scene validator and, unless repeats are allowed, show no arrow number
    // twice (ActionHistoryError::numberConflict).
    void setEnabled(const std::set<QUuid>& actionIDs, bool enabled);
    // The scene right after the action with the action switched on; CoreError "unknown history action"
    // when the current version does not list it.
    Scene sceneForEditingAction(const QUuid& actionID) const;
    // A copy in which only that action of the current version is switched on.
    ActionHistoryJournal enablingActionForPreview(const QUuid& actionID) const;
    // Replaces the action, in a new current version, by the difference from the scene before it to
    // `scene`; the old version keeps the action. Image actions are refused with
    // ActionHistoryError::invalidOperation. An unchanged scene changes nothing.
    void editAction(const QUuid& actionID, const Scene& scene);
    // Replaces a past crop by one with another rectangle, in a new current version. Anything but a crop
    // for a crop, or a rectangle outside its source image, is ActionHistoryError::invalidOperation.
    void editImageAction(const QUuid& actionID, const HistoryImageEdit& edit);
    // Adds the actions and versions of another state of this history that this one lacks; a version
    // whose id is known with other content comes in as a new "Version N". The current version stays.
    void preserveFuture(const ActionHistoryJournal& other);
    // A copy holding, besides its own, every action of the given journals of the same origin; an id
    // recorded twice must have one content. Versions are not touched.
    ActionHistoryJournal includingActions(const QList<ActionHistoryJournal>& journals) const;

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

    HistoryVersion& mutableCurrentVersion();
    // replay, resumed at the last action from `resumeScene` when given.
    HistoryReplay replaying(std::optional<std::int64_t> limit, bool validateIntermediate,
                            const Scene* resumeScene, const Scene* recorded) const;
    // Appends a copy of the current version under a new id and the next "Version N" name and makes it
    // current; ActionHistoryError::versionLimit when the journal holds the most versions it may.
    void forkCurrentVersion();
    // Every arrow that is or may become a numbered arrow in the initial scene plus `actions`; an arrow once
    // turned numbered stays in, whatever later actions make of it.
    QSet<QUuid> potentiallyNumberedArrowIDs(const QList<HistoryAction>& actions) const;
    // The actions that some version lists, in recording order.
    QList<HistoryAction> referencedActions() const;
    void renumberArrowsFromOneUnchecked();
    // The index of the action in the current version's list.
    std::optional<qsizetype> positionOf(const QUuid& actionID) const;
    // Forks the current version and puts `replacement` in the place of `edited`, keeping its disabled state.
    void replaceInFork(const HistoryAction& edited, HistoryAction replacement, qsizetype position);
    void setEnabledUnchecked(const std::set<QUuid>& actionIDs, bool enabled);
    void editActionUnchecked(const QUuid& actionID, const Scene& scene);
    void preserveFutureUnchecked(const ActionHistoryJournal& other);

    Scene initialScene_;
    std::int64_t initialEstimatedBytes_ = 0;
    std::optional<Size> initialSize_;
    std::optional<QUuid> initialImageID_;
    QList<HistoryAction> actions_;
    QList<HistoryVersion> versions_;
    QUuid currentVersionID_;
};

} // namespace zavo
