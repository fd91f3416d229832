#include "Application/NotificationCenter.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Foundation/CoreError.h"
#include "MemoryDefaults.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

Mark numberMark(std::int64_t number) {
    return Mark(Tool::number, {Point{20, 20}}, QString(),
                InkStyle(InkColor(0, 0, 0, 1), 2, 16, false, QString()), number);
}

// A model that owns a canvas history over an empty scene, with its own defaults and notices.
struct CanvasSceneHistoryTest : ::testing::Test {
    test::MemoryDefaults defaults;
    NotificationCenter center;
    CanvasSceneHistory* owned = new CanvasSceneHistory(std::make_unique<CanvasHistory>(Scene()), center);
    CanvasSceneHistory& history = *owned;
    SceneModel model{std::unique_ptr<SceneHistory>(owned), defaults, center};
};

// The editing model over a real canvas history: each commit is one recorded action, undo and redo walk
// the history, and a number that can still be redone stays taken.
TEST_F(CanvasSceneHistoryTest, ModelCommitsUndoesAndNumbersThroughTheCanvasHistory) {
    ASSERT_TRUE(model.commit(Scene({numberMark(1)}, {})));
    EXPECT_EQ(history.canvas().journal().actions().size(), 1);
    EXPECT_EQ(model.scene().marks().size(), 1);
    EXPECT_EQ(history.numberingSources().newestUndoState, nullptr);

    model.undo();
    EXPECT_TRUE(model.scene().marks().isEmpty());
    EXPECT_TRUE(history.canRedo());
    ASSERT_NE(history.numberingSources().newestUndoState, nullptr);
    EXPECT_EQ(model.nextAvailableNumber(Tool::number, 1), 2);

    model.redo();
    EXPECT_EQ(model.scene().marks().size(), 1);
    EXPECT_FALSE(history.canRedo());
}

TEST_F(CanvasSceneHistoryTest, HostReservationsAndNoticesReachTheModel) {
    history.canvas().externalNumberReservations = [](Tool tool, const std::set<QUuid>&) {
        return tool == Tool::number ? std::set<std::int64_t>{1, 2} : std::set<std::int64_t>{};
    };
    EXPECT_EQ(model.nextAvailableNumber(Tool::number, 1), 3);

    const void* sender = nullptr;
    QString message;
    center.addObserver(CanvasHistory::sceneBudgetNotice, nullptr, nullptr, [&](const Notification& notice) {
        sender = notice.sender;
        message = notice.userInfo.value(CanvasHistory::noticeMessageKey).toString();
    });
    history.canvas().notice(CoreError::tooLarge());
    EXPECT_EQ(sender, &history.canvas());
    EXPECT_EQ(message.toStdString(), CanvasHistory::noticeMessage(CoreError::tooLarge()));
}

} // namespace
} // namespace zavo
