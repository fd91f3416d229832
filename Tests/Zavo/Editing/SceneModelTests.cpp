/*
 * Drives the editing model over a simple in-memory history and checks what each command does to
 * the scene, the selection, the stored styles and the notices. A test calls start with a scene,
 * which builds history and model and begins recording; it then issues commands and compares the
 * counters. Calling forget clears the recorded notices and calls between steps, while the number
 * of recorded actions keeps running. Defaults and notification center belong to the fixture, so a
 * second store or model in the same test sees what the first one saved.
 */
#include "Application/NotificationCenter.h"
#include "Editing/SceneModel.h"
#include "Editing/ToolStyles.h"
#include "MemoryDefaults.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace zavo {
namespace {

using test::MemoryDefaults;

// A history of whole scenes. Each undo state carries a journal over its own scene, so the numbering
// sees what every state holds.
class SceneListHistory : public SceneHistory {
public:
    // The initial scene is a state of its own but not a counted commit, so the list is never empty
    // and the cursor starts on a valid entry.
    explicit SceneListHistory(const Scene& scene) { states.push_back({scene, ActionHistoryJournal(scene)}); }

    const Scene& currentScene() const override { return states[cursor].scene; }
    std::optional<Size> imageSize() const override { return std::nullopt; }
    // A refusal returns before anything is touched, so states, cursor and counter stay as they
    // were.
    bool commit(const Scene& scene) override {
        if (refuses)
            return false;
        // Drops the states that could still be redone. With three states and the cursor at 0, the
        // last two go, the new one is appended and the cursor ends at 1 of 2.
        states.erase(states.begin() + cursor + 1, states.end());
        states.push_back({scene, ActionHistoryJournal(scene)});
        ++cursor;
        ++commits;
        return true;
    }
    bool canUndo() const override { return cursor > 0; }
    bool canRedo() const override { return cursor + 1 < states.size(); }
    // The caller must ask canUndo first: the cursor is unsigned and would wrap around below 0.
    void undo() override { --cursor; }
    void redo() override { ++cursor; }
    // While redo is possible, the last state supplies the numbers that undone actions still hold;
    // otherwise there is no such state. The pointer leads into the list of states and is good only
    // until the next commit changes that list.
    badgeNumbering::Sources numberingSources() const override {
        return {states[cursor].journal, canRedo() ? &states.back().journal : nullptr, &external,
                currentScene()};
    }

    struct State {
        Scene scene;
        ActionHistoryJournal journal;
    };
    std::vector<State> states;
    // Index of the current state, kept below the size of the list; the states after it are the
    // ones redo can reach.
    std::size_t cursor = 0;
    // Counts recorded commits. Undo and redo do not lower or raise it, so tests can use it as the
    // number of actions.
    int commits = 0;
    bool refuses = false;
    badgeNumbering::ExternalReservations external;
};

// Fills the last group with the number in twelve digits, so 9 ends in 000000000009. The padding is
// what makes the text a well-formed id, and the same number gives the same id again.
QUuid uuid(int n) {
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

InkStyle plainStyle() {
    return InkStyle(InkColor(0, 0, 0, 1), 2, 16, false, QString());
}

// The id is fixed so that tests can name marks in selections, and the first point (10, 10) is the
// base for the expected offset of a copy.
Mark mark(Tool tool, int id, std::int64_t number = 1) {
    Mark result(tool, {Point{10, 10}, Point{50, 30}}, QString(), plainStyle(), number);
    result.id = uuid(id);
    return result;
}

Sticker sticker(int id) {
    // A sticker's image is checked when it enters a scene, not on every commit.
    Sticker result(QByteArray("png"), Rect(0, 0, 10, 10), 1, false, true, true);
    result.id = uuid(id);
    return result;
}

// A model over `scene` with its own defaults and notices, recording what it posts and calls.
class SceneModelTest : public ::testing::Test {
protected:
    // Can be called again within a test to begin with a new model and an action count of zero. It
    // then adds another observer to the same center, so notices should be counted only after a
    // single start.
    void start(const Scene& scene) {
        auto list = std::make_unique<SceneListHistory>(scene);
        // The pointer is taken before ownership moves to the model; it stays usable as long as
        // that model lives.
        history = list.get();
        model = std::make_unique<SceneModel>(std::move(list), defaults, center);
        model->changed = [this] {
            ++changedCalls;
        };
        // The empty name subscribes to notices of all names, in the order they are posted.
        center.addObserver({}, nullptr, nullptr, [this](const Notification& n) {
            notices.append(n.name);
            if (n.name == SceneModel::sceneBudgetNotice)
                messages.append(n.userInfo.value(SceneModel::noticeMessageKey).toString());
        });
    }
    void forget() {
        notices.clear();
        messages.clear();
        changedCalls = 0;
    }
    qsizetype count(const QString& name) const { return notices.count(name); }
    int actions() const { return history->commits; }
    // Loads through a new store over the same defaults, so it shows what was really saved and not
    // what the model holds in memory.
    StylePreferencesStore::Styles stored() {
        return StylePreferencesStore(defaults, StylePreferencesStore::Kind::toolStyles).load();
    }

    // Defaults and center are declared before the model, so they are destroyed after it.
    MemoryDefaults defaults;
    NotificationCenter center;
    SceneListHistory* history = nullptr;
    std::unique_ptr<SceneModel> model;
    QStringList notices;
    QStringList messages;
    int changedCalls = 0;
};

TEST_F(SceneModelTest, UnchangedCommitRecordsNothingAndSelectsOnlyExistingObjects) {
    start(Scene({mark(Tool::line, 1)}, {}));
    EXPECT_TRUE(model->commit(model->scene()));
    EXPECT_EQ(changedCalls, 0);
    EXPECT_EQ(notices, QStringList{SceneModel::taskSceneDidChange});
    EXPECT_EQ(actions(), 0);

    forget();
    // Id 9 is not in the scene and must be dropped from the requested selection. The selection
    // still changes, so the callback runs once although no action is recorded.
    EXPECT_TRUE(model->commit(model->scene(), QSet<QUuid>{uuid(1), uuid(9)}));
    EXPECT_EQ(model->selected(), QSet<QUuid>{uuid(1)});
    EXPECT_EQ(changedCalls, 1);
    EXPECT_EQ(notices.last(), SceneModel::taskSceneDidChange);
}

TEST_F(SceneModelTest, RefusedSceneLeavesDocumentHistoryAndSelection) {
    start(Scene({mark(Tool::line, 1)}, {sticker(2)}));
    model->setSelected({uuid(2)});
    const Scene before = model->scene();
    forget();
    // 150 percent would be an opacity of 1.5, beyond fully opaque, so the scene is refused before
    // it reaches the history.
    model->updateStickers(selectionEditing::StickerChange::opacityPercent("150"));
    EXPECT_EQ(model->scene(), before);
    EXPECT_EQ(actions(), 0);
    EXPECT_EQ(messages, QStringList{SceneModel::budgetMessage});
    EXPECT_EQ(model->selected(), QSet<QUuid>{uuid(2)});
    EXPECT_EQ(changedCalls, 1);
    EXPECT_EQ(notices.last(), SceneModel::taskSceneDidChange);

    // A history that refuses has told the user itself; the model only settles the selection.
    history->refuses = true;
    forget();
    // Set after the counters were cleared, so the single callback expected below has to cover both
    // this selection and the refused edit.
    model->setSelected({uuid(1), uuid(2)});
    EXPECT_FALSE(model->setObjectsVisible({uuid(1)}, false));
    EXPECT_EQ(model->scene(), before);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(model->selected(), (QSet<QUuid>{uuid(1), uuid(2)}));
    EXPECT_EQ(changedCalls, 1);
    EXPECT_EQ(notices.last(), SceneModel::taskSceneDidChange);
}

TEST_F(SceneModelTest, CommitDropsRemovedObjectsFromTheSelectionAndUndoClearsIt) {
    start(Scene({mark(Tool::line, 1), mark(Tool::line, 2)}, {}));
    model->setSelected({uuid(1), uuid(2)});
    Scene next = model->scene();
    // Removes mark 1 while it is selected; the commit must keep only mark 2 in the selection.
    next.setMarks({mark(Tool::line, 2)});
    EXPECT_TRUE(model->commit(next));
    EXPECT_EQ(model->selected(), QSet<QUuid>{uuid(2)});
    EXPECT_EQ(actions(), 1);

    model->undo();
    EXPECT_EQ(model->scene().marks().size(), 2);
    EXPECT_TRUE(model->selected().isEmpty());
    model->redo();
    EXPECT_EQ(model->scene().marks().size(), 1);

    int hostUndos = 0;
    // With this hook set, undo is handed to the host and the model leaves its own history alone.
    // The scene therefore keeps one mark, where a real undo would bring back two.
    model->onUndo = [&] {
        ++hostUndos;
    };
    forget();
    model->undo();
    EXPECT_EQ(hostUndos, 1);
    EXPECT_EQ(model->scene().marks().size(), 1);
    EXPECT_EQ(notices, QStringList{SceneModel::taskSceneDidChange});
}

TEST_F(SceneModelTest, ToolSwitchKeepsUnsavedStylesUntilTheDefaultsGenerationMoves) {
    start(Scene());
    EXPECT_EQ(model->tool(), Tool::arrow);
    EXPECT_EQ(model->style(), toolStyles::starting(Tool::arrow, 1));

    model->selectTool(Tool::pen);
    InkStyle wide = model->style();
    wide.width = 11;
    model->updateStyle(wide);
    ASSERT_EQ(stored().at("pen").width, 11);
    // Another window saves its pen style; this model keeps the one in memory.
    InkStyle other = wide;
    other.width = 6;
    // The store now says 6 while the model remembers 11. Switching away and back must not read the
    // store again, as the generation has not moved.
    StylePreferencesStore(defaults, StylePreferencesStore::Kind::toolStyles).save({{"pen", other}});
    model->selectTool(Tool::line);
    model->selectTool(Tool::pen);
    EXPECT_EQ(model->style().width, 11);

    // Another window reset the tool defaults: the store now holds width 3 for the pen.
    InkStyle reset = toolStyles::starting(Tool::pen, 1);
    reset.width = 3;
    StylePreferencesStore(defaults, StylePreferencesStore::Kind::toolStyles).save({{"pen", reset}});
    // The moved generation makes the next tool switch drop the remembered styles and load the
    // store, so the width becomes 3 instead of staying at 11.
    defaults.set(SceneModel::toolDefaultsGenerationKey, DefaultsValue(1));
    model->selectTool(Tool::line);
    EXPECT_EQ(model->rememberedStyle(Tool::pen).width, 3);
    model->selectTool(Tool::pen);
    EXPECT_EQ(model->style().width, 3);
}

TEST_F(SceneModelTest, UnreadableStoreStartsWithTheArrowDefaultsAndReportsOneSaveFailure) {
    // Has to be written before start, because the model takes its first style from the store when
    // it is built.
    defaults.set(QStringLiteral("toolStyles.v2"), DefaultsValue(QByteArray("not json")));
    start(Scene());
    EXPECT_EQ(model->style().arrowKind, ArrowKind::filled);
    EXPECT_EQ(model->style().width, 5);
    EXPECT_EQ(model->style().fontSize, 20);

    InkStyle style = model->style();
    style.width = 7;
    model->rememberStyle(style, Tool::arrow);
    // Saving fails a second time, yet the message may appear only once. The new width is still
    // remembered for this session.
    model->rememberStyle(style, Tool::pen);
    EXPECT_EQ(messages, QStringList{SceneModel::styleStoreFailureMessage});
    EXPECT_EQ(model->rememberedStyle(Tool::pen).width, 7);
}

TEST_F(SceneModelTest, UpdateStyleRestylesTheEditableSelectionAndSavesEveryTouchedTool) {
    start(Scene({mark(Tool::arrow, 1), mark(Tool::line, 2)}, {}));
    model->selectTool(Tool::rectangle);
    forget();
    InkStyle invalid = model->style();
    // A width of 0 is not a valid style, so the call must end without a notice and without saving.
    invalid.width = 0;
    model->updateStyle(invalid);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(stored().empty());

    InkStyle green = model->style();
    green.color = InkColor(0, 1, 0, 1);
    // Nothing is selected, so only the style of the current tool changes and is saved; no action
    // is recorded.
    model->updateStyle(green);
    EXPECT_EQ(actions(), 0);
    EXPECT_EQ(count(SceneModel::annotationStyleChanged), 1);
    EXPECT_EQ(stored().at("rectangle"), green);

    model->setSelected({uuid(1)});
    // The rectangle tool is still active, but the selected mark is an arrow. The mark is restyled
    // in one action and the style is also saved for the arrow tool.
    model->updateStyle(green);
    EXPECT_EQ(actions(), 1);
    EXPECT_EQ(model->scene().marks()[0].style, green);
    EXPECT_EQ(model->scene().marks()[1].style, plainStyle());
    EXPECT_EQ(stored().at("arrow"), green);
    EXPECT_EQ(model->rememberedStyle(Tool::arrow), green);
}

TEST_F(SceneModelTest, ArrowsMadeNumberedByARestyleTakeTheNextFreeNumber) {
    InkStyle numbered = plainStyle();
    numbered.arrowKind = ArrowKind::numbered;
    // Already numbered 1 before the restyle, so it must keep that number. The plain arrow becomes
    // numbered only now and takes 2, which leaves 3 as the next one.
    Mark kept = mark(Tool::arrow, 2, 1);
    kept.style = numbered;
    Scene scene({mark(Tool::arrow, 1), kept}, {});
    start(scene);
    model->setSelected({uuid(1), uuid(2)});
    InkStyle red = numbered;
    red.color = InkColor(1, 0, 0, 1);
    model->updateStyle(red);
    EXPECT_EQ(model->scene().marks()[0].number, 2);
    EXPECT_EQ(model->scene().marks()[1].number, 1);
    EXPECT_EQ(model->scene().nextArrowNumber, 3);
}

TEST_F(SceneModelTest, PixelScaleConvertsBetweenCanvasAndStoredStyles) {
    start(Scene());
    const InkStyle before = model->style();
    // 0, 17 and NaN are not accepted as a scale, and 1 changes nothing, so the style must come out
    // the same each time.
    for (double ignored : {0.0, 17.0, 1.0, std::nan("")}) {
        model->configureStylePixelScale(ignored);
        EXPECT_EQ(model->style(), before) << ignored;
    }
    // Canvas values are the stored ones divided by the scale: the pen's stored width of 4 is seen
    // as 2.
    model->configureStylePixelScale(2);
    EXPECT_EQ(model->style().width, before.width / 2);
    EXPECT_EQ(model->style().fontSize, before.fontSize / 2);
    EXPECT_EQ(model->style().decorationScale, 0.5);
    EXPECT_EQ(model->style().mosaicBlockSize, before.mosaicBlockSize / 2);
    EXPECT_EQ(model->rememberedStyle(Tool::pen).width, 2);

    InkStyle two = model->rememberedStyle(Tool::pen);
    two.width = 2;
    model->rememberStyle(two, Tool::pen);
    // Saving goes the other way, 2 on the canvas times the scale of 2, so a model without a scale
    // reads 4 again.
    EXPECT_EQ(stored().at("pen").width, 4);
    SceneModel other(std::make_unique<SceneListHistory>(Scene()), defaults, center);
    EXPECT_EQ(other.rememberedStyle(Tool::pen).width, 4);
}

TEST_F(SceneModelTest, SelectedStyleAndPastedStylesFollowTheTopmostSelection) {
    start(Scene({mark(Tool::line, 1)}, {sticker(2)}));
    model->setSelected({uuid(1), uuid(2)});
    Scene ordered = model->scene();
    // The order runs from back to front, so the sticker is topmost and the selected style consists
    // of its opacity alone.
    ordered.setOrderedIDs({uuid(1), uuid(2)});
    model->commit(ordered);
    EXPECT_EQ(model->selectedStyle(), (ObjectStyle{std::nullopt, 1.0}));
    model->setSelected({uuid(1)});
    EXPECT_EQ(model->selectedStyle(), (ObjectStyle{plainStyle(), std::nullopt}));
    model->setSelected({});
    EXPECT_EQ(model->selectedStyle(), (ObjectStyle{model->style(), std::nullopt}));

    model->setSelected({uuid(1), uuid(2)});
    const int recorded = actions();
    // An opacity of 1.5 is out of range and must not be recorded.
    model->applyStyle(ObjectStyle{std::nullopt, 1.5});
    EXPECT_EQ(actions(), recorded);
    const InkStyle current = model->style();
    // A style that holds only an opacity affects stickers; the selected mark and the model's
    // current style keep their values.
    model->applyStyle(ObjectStyle{std::nullopt, 0.5});
    EXPECT_EQ(model->scene().stickers()[0].opacity, 0.5);
    EXPECT_EQ(model->scene().marks()[0].style, plainStyle());
    EXPECT_EQ(model->style(), current);
}

TEST_F(SceneModelTest, SelectionCommandsRecordOneActionEach) {
    Mark locked = mark(Tool::line, 2);
    locked.locked = true;
    start(Scene({mark(Tool::line, 1), locked}, {sticker(3)}));

    model->setSelected({uuid(2)});
    // Only the locked mark is selected, so there is nothing to delete and no action to record.
    model->deleteSelection();
    EXPECT_EQ(actions(), 0);
    model->setSelected({uuid(1), uuid(2)});
    // In a mixed selection the unlocked mark goes, while the locked one remains in the scene and
    // stays selected.
    model->deleteSelection();
    EXPECT_EQ(actions(), 1);
    EXPECT_EQ(model->selected(), QSet<QUuid>{uuid(2)});
    EXPECT_EQ(model->selectionScene().marks().size(), 1);
    model->duplicate();
    EXPECT_EQ(actions(), 1);

    model->setSelected({uuid(3), uuid(2)});
    // Deselects the sticker without touching the selected mark.
    model->setSelectedSticker(std::nullopt);
    EXPECT_EQ(model->selected(), QSet<QUuid>{uuid(2)});

    // The sticker is already at the back.
    model->setSelected({uuid(3)});
    model->reorder(false, true);
    EXPECT_EQ(actions(), 1);
    // Two objects are left, so one step forward already puts the sticker on top.
    model->reorder(true, false);
    EXPECT_EQ(model->scene().layerOrder().last(), uuid(3));
    EXPECT_EQ(actions(), 2);
    // A move by nothing must not leave an empty step in the history.
    model->moveSelection(0, 0);
    EXPECT_EQ(actions(), 2);
    model->moveSelection(10, -5);
    EXPECT_EQ(model->scene().stickers()[0].frame.origin, (Point{10, -5}));
    EXPECT_EQ(actions(), 3);
    EXPECT_TRUE(model->setObjectsVisible({uuid(3)}, false));
    EXPECT_FALSE(model->scene().stickers()[0].visible);
}

TEST_F(SceneModelTest, DuplicateAndPasteNumberCopiesPastEverythingTheHistoryHolds) {
    Scene scene({mark(Tool::number, 1, 1), mark(Tool::number, 2, 2), mark(Tool::number, 3, 3)}, {});
    scene.captureRegion = Rect(0, 0, 100, 100);
    start(scene);
    model->setSelected({uuid(3)});
    // Numbers 1 to 3 are taken, so the copy gets 4 and the next one is 5. Its first point moves by
    // 16, from (10, 10) to (26, 26).
    model->duplicate();
    const Mark& copy = model->scene().marks().last();
    EXPECT_EQ(copy.number, 4);
    EXPECT_EQ(copy.points.first(), (Point{26, 26}));
    EXPECT_EQ(model->selected(), QSet<QUuid>{copy.id});
    EXPECT_EQ(model->scene().layerOrder().last(), copy.id);
    EXPECT_EQ(model->scene().nextNumber, 5);

    // A number only an undone action used stays taken while it can be redone.
    model->undo();
    // Number 4 exists only in the undone state, which redo could bring back, so it counts as
    // reserved and the next free number is 5.
    EXPECT_TRUE(model->reservedNumbers(Tool::number).contains(4));
    EXPECT_EQ(model->nextAvailableNumber(Tool::number, 1), 5);
    EXPECT_TRUE(model->reservedNumbers(Tool::pen).isEmpty());

    model->setSelected({});
    // Inserting an empty scene selects nothing and records nothing, which the final count of
    // actions confirms.
    model->insert(Scene(), 16);
    EXPECT_TRUE(model->selected().isEmpty());

    // Removes the marks but keeps the capture region. The count does not start again at 1; it goes
    // on with 4, the number only the undone copy had used.
    model->clear();
    EXPECT_TRUE(model->scene().marks().isEmpty());
    EXPECT_EQ(model->scene().nextNumber, 4);
    EXPECT_EQ(model->scene().captureRegion, scene.captureRegion);
    // The two actions are the duplicate and the clear.
    EXPECT_EQ(actions(), 2);
}

TEST_F(SceneModelTest, RenumberSkipsLockedMarksAndCommitsOnce) {
    Mark locked = mark(Tool::number, 1, 2);
    locked.locked = true;
    start(Scene({locked, mark(Tool::number, 2, 5), mark(Tool::number, 3, 7), mark(Tool::number, 4, 9)}, {}));
    // The locked mark keeps 2, so the others take 1, 3 and 4 in scene order, replacing 5, 7 and 9.
    // The next number is then 5.
    model->renumber();
    QList<std::int64_t> numbers;
    for (const Mark& m : model->scene().marks())
        numbers.append(m.number);
    // The initial scene's own numbers do not block the marks being renumbered.
    EXPECT_EQ(numbers, (QList<std::int64_t>{2, 1, 3, 4}));
    EXPECT_EQ(model->scene().nextNumber, 5);
    EXPECT_EQ(actions(), 1);

    // A new model over nothing but the locked mark: no number may change, so no action is
    // recorded.
    start(Scene({locked}, {}));
    model->renumber();
    EXPECT_EQ(actions(), 0);
}

} // namespace
} // namespace zavo
