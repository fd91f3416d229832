#pragma once

#include "DesktopHistory/NumberReservationCache.h"
#include "Document/Scene.h"
#include "Document/ToolKinds.h"
#include "Foundation/Date.h"
#include "History/ActionHistoryJournal.h"
#include "History/HistoryRecord.h"
#include "History/HistoryReplay.h"
#include "History/HistoryVersion.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace zavo {

class DesktopHistoryArchive;

// The one editing history of the desktop annotation session, over every display at once.
//
// Each display draws into its own scene and keeps its own journal; a user action may change several
// displays, so the history keeps, per named version, one journal per display and an ordered list of
// groups, each group naming the journal actions that make up one user action on each display. Above the
// versions sits a stack of whole-history states (control undo): every accepted change pushes one, and undo
// and redo move a cursor along it. While a preview index is set, undo and redo walk the groups instead.
//
// A plain value: copies are independent except for the number reservation cache, which they share.
// Journals, actions and sticker bytes are implicitly shared, so a copy costs little until it changes.
// Every change runs on a candidate and is accepted in one place (`accept`), so a failure leaves the state,
// the stack, the cursor and the preview as they were; only the budget memo maps may have grown.
//
// Main thread only, except the reservation cache, which carries its own lock.
class DesktopSceneHistory {
public:
    using Journals = std::map<DisplayID, ActionHistoryJournal>;
    // Per display, the journal actions of one group in journal order.
    using Members = std::map<DisplayID, QList<QUuid>>;
    using Scenes = std::map<DisplayID, Scene>;
    using ActionLimits = std::map<DisplayID, std::int64_t>;
    // Decoded bytes of each distinct image, keyed by the lower-case hexadecimal SHA-256 of its bytes.
    using ImageSizes = QHash<QString, std::int64_t>;

    // One user action.
    struct Group {
        // Also the identity of the action's record in the history window.
        QUuid id;
        std::string name;
        Date date;
        Members members;

        bool operator==(const Group&) const = default;
    };

    struct Version {
        QUuid id;
        std::string name;
        Journals journals;
        // Oldest first; together they list every journal's visible actions in order.
        QList<Group> groups;

        // The groups are compared before the journals: they differ first and cost least.
        bool operator==(const Version& other) const;
    };

    // What control undo steps through.
    struct State {
        // In creation order, 1 to 20.
        QList<Version> versions;
        // Always the id of one of `versions`.
        QUuid current;

        bool operator==(const State&) const = default;

        qsizetype currentIndex() const;
        const Version& currentVersion() const;
        Version& currentVersion();
    };

    struct Projection {
        // The current version's journals with the actions of blocked groups switched off.
        Journals journals;
        // Per display, how many leading journal actions belong to the groups shown.
        ActionLimits actionLimits;
        // Multi-display groups that cannot take effect as a whole.
        std::set<QUuid> blockedGroups;
    };

    struct Step {
        std::string name;
        Date date;

        bool operator==(const Step&) const = default;
    };

    static constexpr qsizetype maximumVersions = 20;
    static constexpr qsizetype maximumGroups = 100;
    // 100 undo steps.
    static constexpr qsizetype maximumUndoStates = 101;
    static constexpr std::int64_t maximumJournalBytes = 100'663'296;
    static constexpr std::int64_t maximumBytes = 536'870'912;
    static constexpr std::int64_t maximumImageSide = 32'768;

    static inline const QString sceneBudgetNotice = QStringLiteral("zavo.scene-budget-notice");
    static inline const QString noticeMessageKey = QStringLiteral("message");
    static inline const QString noticeIsErrorKey = QStringLiteral("isError");

    static constexpr const char* historyFullReason =
        "History is full. Save this project and start a new document.";
    static constexpr const char* versionLimitReason =
        "History version limit reached. Save this project and start a new document.";
    static constexpr const char* invalidGroupsReason = "invalid desktop action groups";
    static constexpr const char* blockedReason = "A grouped action depends on a disabled source object";

    // Delivers a notice (name, user info) to whoever shows it; the application posts it without a sender.
    using NoticePoster = std::function<void(const QString& name, const QVariantMap& userInfo)>;
    using Clock = std::function<Date()>;

    // The empty history: one version "Original" without journals or groups, an empty stack.
    explicit DesktopSceneHistory(Clock clock = &Date::now);

    // A history over restored states, as a stored desktop reopens: every state passes the budget check in
    // order, the state at `cursor` becomes the live one and must project. All or nothing.
    static DesktopSceneHistory restoring(QList<State> controlUndo, qsizetype cursor,
                                         std::optional<std::int64_t> previewIndex, Clock clock = &Date::now);

    // The history a stored desktop archive holds, with its control-undo stack, cursor and preview. The
    // archive is validated first; all or nothing.
    static DesktopSceneHistory fromArchive(const DesktopHistoryArchive& archive, Clock clock = &Date::now);
    // The stored form of this history; displays without an entry in `names`, `sizes` or `pixelScales` take
    // "Display N", their journal's initial size (else 1 x 1) and 1. The archive is validated before it is
    // returned; `chosenDisplay` must be a display of the current version ("unknown archived display").
    DesktopHistoryArchive archive(DisplayID chosenDisplay, const std::map<DisplayID, std::string>& names,
                                  const std::map<DisplayID, Size>& sizes,
                                  const std::map<DisplayID, double>& pixelScales) const;

    void setNoticePoster(NoticePoster poster) { noticePoster_ = std::move(poster); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // ---- the stored fields

    const State& state() const { return state_; }
    const QList<State>& controlUndo() const { return controlUndo_; }
    // Index of the stack entry the live state came from; 0 for an empty stack.
    qsizetype cursor() const { return cursor_; }
    // How many groups of the current version are shown; absent: all.
    const std::optional<std::int64_t>& previewIndex() const { return previewIndex_; }
    const QHash<QUuid, std::int64_t>& costByAction() const { return costByAction_; }
    const QHash<QUuid, ImageSizes>& decodedByAction() const { return decodedByAction_; }
    const std::map<DisplayID, std::int64_t>& initialCosts() const { return initialCosts_; }
    const std::map<DisplayID, ImageSizes>& initialResources() const { return initialResources_; }
    const std::shared_ptr<NumberReservationCache>& numberReservations() const { return numberReservations_; }

    // The version of the live state that is current.
    const Version& current() const { return state_.currentVersion(); }

    // ---- model (budget check, projection)

    // Checks a state that is about to become current against the limits: versions, distinct groups,
    // groups that match the journals, each journal's editing budget and the decoded total. Memoises the
    // cost of each action and initial scene as it goes; nothing else changes.
    void validateBudget(const State& state);
    // The current version's journals with the first `limit` groups shown (the preview index when absent,
    // else all), multi-display groups that cannot take effect as a whole switched off.
    Projection projection(std::optional<std::int64_t> limit = std::nullopt) const;
    // Every member display has a journal in `journals` and none of the member actions is switched off.
    static bool enabled(const Group& group, const Journals& journals);
    // Decoded sizes of the distinct images among `images`, read from their headers only.
    static ImageSizes resources(const QList<QByteArray>& images);
    // What an action is reckoned to cost in memory while it is kept.
    static std::int64_t actionCost(const HistoryAction& action);
    // The sticker images an action carries: created stickers, then replaced sticker images.
    static QList<QByteArray> actionImages(const HistoryAction& action);

    // ---- views (the history seen as the history of one document)

    QList<HistoryVersion> versions() const;
    // ("Desktop", distant past) followed by one step per group of the current version.
    QList<Step> steps() const;
    // One record per group of the current version; the preview is ignored. Never fails: what cannot be
    // worked out gives fewer or no records.
    QList<HistoryRecord> records() const;
    // Gives every display without a journal in the current version a new journal on `scenes`' entry, in
    // every version of every state, and starts the stack when it is empty.
    void includeDisplays(const Scenes& scenes);
    // Numbers a numbered mark or arrow on `display` must not take: every journal of every stack state
    // counts, undone ones included.
    std::set<std::int64_t> reservedNumbers(DisplayID display, Tool tool,
                                           const std::set<QUuid>& excluding) const;

    // ---- commit of the displays' journals

    // Records what the displays' journals gained since the current version as one group. False, changing
    // nothing, when no display gained an action. Throws, changing nothing but the memo maps, on failure.
    bool commitJournals(const Journals& journals);

    // ---- commands (failures go out as a notice; the history is then as before)

    bool setActionsEnabled(const std::set<QUuid>& groupIDs, bool enabled);
    bool selectVersion(const QUuid& versionID);
    bool keepVersion();
    bool restoreInitial();
    bool clearAllToInitial();
    std::optional<Members> actionMembers(const QUuid& groupID) const;
    std::optional<Scenes> jump(std::int64_t index);
    // Leaves the preview: every group of the current version is shown again.
    void returnToLatest() { previewIndex_.reset(); }
    // Each display's scene as shown now. Throws the error of the projection or a replay.
    Scenes scenes() const;
    std::optional<Scenes> undo();
    std::optional<Scenes> redo();

    // The text a notice shows for `error`.
    static std::string noticeMessage(const std::exception& error);

private:
    // The projection, and, when it had to replay, each display's replay of its final journals up to its
    // limit: exactly the scenes shown, so the caller need not replay again.
    Projection project(std::optional<std::int64_t> limit, std::map<DisplayID, HistoryReplay>* replays) const;
    // Keeps the states undone with control undo as versions of `candidate` and moves the new work into a
    // new version; `journals` gain what the undone journals had.
    void preserveUndoneFuture(State& candidate, Journals& journals) const;
    // The only writer of the live state and the stack.
    void accept(const State& candidate);
    void notice(const std::exception& error) const;
    // Runs a navigation step and shows its scenes; puts everything back when they cannot be built.
    std::optional<Scenes> navigate(const std::function<bool()>& step);
    void replaceReservationCache() { numberReservations_ = std::make_shared<NumberReservationCache>(); }

    State state_;
    QList<State> controlUndo_;
    qsizetype cursor_ = 0;
    std::optional<std::int64_t> previewIndex_;
    QHash<QUuid, std::int64_t> costByAction_;
    QHash<QUuid, ImageSizes> decodedByAction_;
    std::map<DisplayID, std::int64_t> initialCosts_;
    std::map<DisplayID, ImageSizes> initialResources_;
    std::shared_ptr<NumberReservationCache> numberReservations_;

    Clock clock_;
    NoticePoster noticePoster_;
};

} // namespace zavo
