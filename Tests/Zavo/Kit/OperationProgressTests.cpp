/*
 * Runs operations against a clock the tests advance by hand and a fake modal, checking when a
 * progress panel appears, where it sits, how a cancel is answered and when the registry lets go. A
 * test begins an operation through the registry, moves the clock to one side of the presentation
 * delay and then reads the panel. Finishing takes the operation out of the registry and drops its
 * panel. The modal starts closed, so a test that wants a panel held back must set it running
 * before the delay runs out.
 */
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "KitTestSupport.h"

#include <QLabel>
#include <QTest>

namespace zavo {
namespace {

using test::KitTest;

// A modal state the test opens and closes; deferred actions run when the last modal ends.
class FakeModal : public ModalPresentationState {
public:
    bool isModalRunning() const override { return running; }
    void deferUntilFinished(std::function<void()> action) override {
        // Without a modal the action runs inside this call and is not counted, so deferrals counts
        // only actions that had to wait.
        if (!running) {
            action();
            return;
        }
        ++deferrals;
        queued.push_back(std::move(action));
    }
    void end() {
        running = false;
        // The queue is detached and running is already false before the first action runs. An
        // action that defers again therefore runs at once instead of growing the vector under the
        // loop.
        auto actions = std::exchange(queued, {});
        for (auto& action : actions)
            action();
    }

    bool running = false;
    int deferrals = 0;
    std::vector<std::function<void()>> queued;
};

class OperationProgressTest : public KitTest {
protected:
    // The fixed frame keeps panel positions independent of the machine's real screen.
    OperationProgressTest()
        : registry(clock, modal, [] { return std::optional<QRect>(QRect(0, 0, 1440, 875)); }) {}

    // The panel pointer is null before the first show and again after finish, so it is tested
    // before visibility.
    static bool presented(const std::shared_ptr<OperationProgress>& operation) {
        return operation->panel() && operation->panel()->isVisible();
    }

    // Declared before the registry that receives it, so it is built first and destroyed last.
    FakeModal modal;
    OperationRegistry registry;
};

TEST_F(OperationProgressTest, AnOperationThatEndsWithinTheDelayNeverShowsAPanel) {
    auto operation = registry.beginOperation(QStringLiteral("Exporting image…"), QStringLiteral("shot.png"));
    EXPECT_EQ(registry.operations().size(), 1u);
    clock.advance(0.5);
    operation->finish();
    EXPECT_TRUE(registry.isEmpty());
    // The clock now stands at 1.5, past the moment a running operation would show its panel, so a
    // callback that ignored the finish would be caught here.
    clock.advance(1);
    EXPECT_EQ(operation->panel(), nullptr);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(OperationProgressTest, ALongerOperationShowsItsPanelAfterTheDelay) {
    localizer().setChoice(LocaleChoice::chinese);
    auto operation = registry.beginOperation(QStringLiteral("Exporting image…"), QStringLiteral("shot.png"));
    // The two steps bracket the delay: nothing at 0.79, a panel at 0.79 + 0.02 = 0.81.
    clock.advance(0.79);
    EXPECT_FALSE(presented(operation));
    clock.advance(0.02);
    ASSERT_TRUE(presented(operation));
    QWidget* panel = operation->panel();
    EXPECT_EQ(panel->size(), QSize(350, 126));
    // The panel must not take activation from the window the user is working in.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("operation-progress-title"))->text(),
              localizer().string(QStringLiteral("Exporting image…")));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("operation-progress-detail"))->text(),
              QStringLiteral("shot.png"));
    EXPECT_EQ(operation->statusText(), QStringLiteral("正在准备。在结果提交前可以取消。"));
    operation->finish();
    EXPECT_EQ(operation->panel(), nullptr);
}

TEST_F(OperationProgressTest, PanelsStackUpFromTheLowerRightCornerFivePlacesHigh) {
    const QRect frame(0, 0, 1440, 875);
    struct Case {
        int offset;
        int bottomGap; // from the panel's bottom edge to the frame's bottom edge
    };
    // The gap is 24 + 24 * (offset mod 5): offset 4 gives 24 + 96 = 120, offset 5 wraps to 24, and
    // offset 7 sits where 2 does, at 72.
    const Case cases[] = {{0, 24}, {1, 48}, {2, 72}, {4, 120}, {5, 24}, {7, 72}};
    for (const Case& c : cases) {
        const QPoint origin = OperationProgress::panelOrigin(frame, c.offset);
        // QRect::right() is left + width - 1, hence the + 1. With this frame x is 1440 - 20 - 350
        // = 1070 at every offset.
        EXPECT_EQ(origin.x() + 350, frame.right() + 1 - 20) << c.offset;
        EXPECT_EQ(frame.bottom() + 1 - (origin.y() + 126), c.bottomGap) << c.offset;
    }
    const QRect shifted(1440, 25, 1920, 1055); // a second screen below a menu bar
    // The frame's own origin must be added in: 370 is the width 350 plus the margin 20, giving x =
    // 2990, and y = 1080 - 24 - 126 = 930.
    EXPECT_EQ(OperationProgress::panelOrigin(shifted, 0), QPoint(1440 + 1920 - 370, 25 + 1055 - 24 - 126));
}

TEST_F(OperationProgressTest, OffsetsCountTheOperationsRunningAtTheStartAndPlaceThePanels) {
    auto a = registry.beginOperation(QStringLiteral("Saving project…"), QString());
    auto b = registry.beginOperation(QStringLiteral("Copying image…"), QString());
    auto c = registry.beginOperation(QStringLiteral("Preparing image…"), QString());
    EXPECT_EQ(c->offset(), 2);
    a->finish();
    b->finish();
    EXPECT_EQ(c->offset(), 2) << "the place is kept after the others end";
    auto d = registry.beginOperation(QStringLiteral("Preparing sticker…"), QString());
    // Only c still runs, so the count is 1. The offset is that count, not the lowest free place,
    // which would be 0.
    EXPECT_EQ(d->offset(), 1);
    clock.advance(0.81);
    ASSERT_TRUE(presented(c));
    EXPECT_EQ(c->panel()->pos(), OperationProgress::panelOrigin(QRect(0, 0, 1440, 875), 2));
    c->finish();
    d->finish();
}

TEST_F(OperationProgressTest, TheCaptureRegistersWithoutAPanelUntilBackgroundTasksAreShown) {
    auto capture = registry.beginOperation(QStringLiteral("Capturing…"), QString());
    // Unlike the other titles used here, this one leaves nothing scheduled, so no amount of
    // waiting brings up a panel.
    EXPECT_FALSE(capture->presentationScheduled());
    clock.advance(5);
    EXPECT_FALSE(presented(capture));
    // Shows panels immediately, whatever the delay; later tests use it to skip the wait.
    registry.showOperations();
    EXPECT_TRUE(presented(capture));
    capture->finish();
    registry.showOperations(); // nothing left: nothing happens
    EXPECT_TRUE(registry.isEmpty());
}

TEST_F(OperationProgressTest, AModalDefersThePanelOnceUntilItEnds) {
    modal.running = true;
    auto operation = registry.beginOperation(QStringLiteral("Saving project…"), QString());
    // The delay runs out under the modal, so the show is handed to the modal's queue.
    clock.advance(0.9);
    EXPECT_FALSE(presented(operation));
    EXPECT_TRUE(operation->deferredForModal());
    // A show is already queued, so these two must not add more; otherwise deferrals would reach 3.
    operation->show();
    operation->show();
    EXPECT_EQ(modal.deferrals, 1);
    modal.end();
    EXPECT_TRUE(presented(operation));
    EXPECT_FALSE(operation->deferredForModal());
    operation->finish();
}

TEST_F(OperationProgressTest, AFinishedOperationIgnoresLateCallsAndDeferredShows) {
    modal.running = true;
    auto operation = registry.beginOperation(QStringLiteral("Saving project…"), QString());
    // Leaves a show waiting in the modal's queue, which modal.end() then runs on an operation that
    // has already finished.
    clock.advance(0.9);
    operation->finish();
    operation->finish();
    modal.end();
    operation->show();
    EXPECT_EQ(operation->panel(), nullptr);
    EXPECT_TRUE(registry.isEmpty());
}

TEST_F(OperationProgressTest, CancelBeforeTheCommitStopsTheWorkAndSaysSo) {
    auto operation = registry.beginOperation(QStringLiteral("Exporting image…"), QString());
    int cancels = 0;
    operation->onCancel = [&cancels] {
        ++cancels;
    };
    clock.advance(0.81);
    ASSERT_TRUE(presented(operation));
    // No commit has begun, so the cancel is accepted: the token is cancelled and onCancel runs
    // once.
    QTest::mouseClick(operation->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(operation->statusText(), QStringLiteral("Cancelling…"));
    EXPECT_FALSE(operation->cancelButton()->commandEnabled());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(operation->cancellation()->isCancelled());
    EXPECT_TRUE(presented(operation)) << "the panel stays until the owner finishes";
    operation->finish();
    EXPECT_EQ(operation->panel(), nullptr);
}

TEST_F(OperationProgressTest, CancelAfterTheCommitBeganIsRefusedAndSaysSo) {
    localizer().setChoice(LocaleChoice::thai);
    auto operation = registry.beginOperation(QStringLiteral("Exporting image…"), QString());
    int cancels = 0;
    operation->onCancel = [&cancels] {
        ++cancels;
    };
    registry.showOperations();
    // Once this succeeds the result is being committed, so the click below changes only the text
    // and the button; onCancel stays uncalled and the state stays committing.
    ASSERT_TRUE(operation->cancellation()->beginCommit());
    operation->cancelButton()->performClick();
    EXPECT_EQ(operation->statusText(), QStringLiteral("กำลังบันทึกให้เสร็จ…"));
    EXPECT_FALSE(operation->cancelButton()->commandEnabled());
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(operation->cancellation()->state(), OperationCancellation::State::committing);
    operation->cancellation()->endCommit(true);
    operation->finish();
}

TEST_F(OperationProgressTest, AScopeFinishesItsOperationOnEveryPathIncludingExceptions) {
    // A weak pointer, so that the test itself does not keep the operation alive.
    std::weak_ptr<OperationProgress> watched;
    try {
        OperationScope scope(registry.beginOperation(QStringLiteral("Preparing image…"), QString()));
        watched = scope.operation();
        registry.showOperations();
        // Unwinding destroys the scope, and that alone must finish the operation, even with its
        // panel showing.
        throw std::runtime_error("decoding failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_TRUE(watched.expired()) << "neither the registry nor a pending callback keeps it";

    OperationScope moved(registry.beginOperation(QStringLiteral("Copying image…"), QString()));
    // The moved-from scope is still alive here, yet ending the new one must be enough to empty the
    // registry.
    auto carried = std::make_shared<OperationScope>(std::move(moved));
    EXPECT_EQ(registry.operations().size(), 1u);
    carried.reset();
    EXPECT_TRUE(registry.isEmpty());
    clock.advance(1);
}

TEST_F(OperationProgressTest, ARegistryThatIsGoneIsNotTouchedByALateFinish) {
    std::shared_ptr<OperationProgress> survivor;
    {
        OperationRegistry shortLived(clock, modal);
        // The shared pointer carries the operation past the end of the block, where its registry
        // is destroyed while it is still unfinished.
        survivor = shortLived.beginOperation(QStringLiteral("Saving project…"), QString());
    }
    survivor->finish();
    clock.advance(1);
    EXPECT_TRUE(survivor->finished());
}

} // namespace
} // namespace zavo
