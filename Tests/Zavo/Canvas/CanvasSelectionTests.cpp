/*
 * Drives the canvas's crop selection and region capture with scripted pointer drags and direct
 * calls, then compares the rectangle, the list of region steps and the document's action count. In
 * crop selection the steps live on the canvas and undo walks them, leaving the model's journal
 * alone. In region capture a finished drag changes the scene instead and counts as one action.
 * Both fixtures build on the shared 200 by 150 canvas, so clamped and snapped results follow from
 * that size. Selection mode has to be on before the first region drag.
 */
#include "CanvasTestSupport.h"
#include "Capture/CaptureSelectionGeometry.h"

#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <limits>

namespace zavo::test {
namespace {

struct CropSelection : CanvasFixture {
    // The base SetUp runs first because it creates the canvas that the next lines switch into
    // selection mode and register as an observer.
    void SetUp() override {
        CanvasFixture::SetUp();
        canvas->setSelectionMode(true);
        // Notice texts are collected in order, so a test can tell one notice from two and also
        // prove that none was posted.
        center.addObserver(SceneModel::sceneBudgetNotice, canvas.get(), nullptr,
                           [this](const Notification& n) {
                               notices << n.userInfo.value(SceneModel::noticeMessageKey).toString();
                           });
    }
    QStringList notices;
};

TEST_F(CropSelection, DragsRecordStepsThatUndoAndRedoWalkWithoutTouchingTheModel) {
    int regionChanges = 0;
    std::vector<bool> drags;
    canvas->onRegionChanged = [&] {
        ++regionChanges;
    };
    canvas->onRegionDrag = [&](bool on) {
        drags.push_back(on);
    };

    // Each edge rounds to the nearest pixel: 10.2 and 10.4 give 10, 60.3 gives 60 and 40.6 gives
    // 41, hence a width of 50 and a height of 31.
    pointer->drag({{10.2, 10.4}, {60.3, 40.6}});
    ASSERT_TRUE(canvas->selectionRect());
    EXPECT_EQ(*canvas->selectionRect(), Rect(10, 10, 50, 31)); // on the pixel grid
    EXPECT_EQ(drags, (std::vector<bool>{true, false}));
    EXPECT_GT(regionChanges, 0);
    // Entering selection mode already recorded the empty selection as step 0, so one drag makes
    // two steps.
    EXPECT_EQ(canvas->regionHistory().size(), 2);

    // A corner drag resizes from the opposite corner; a press inside moves, keeping the size.
    pointer->drag({{60, 41}, {80, 61}});
    EXPECT_EQ(*canvas->selectionRect(), Rect(10, 10, 70, 51));
    // The move asks for 460 right and 470 down, but the size is kept and the origin stops at 200 -
    // 70 = 130 and 150 - 51 = 99.
    pointer->drag({{40, 30}, {500, 500}});
    EXPECT_EQ(*canvas->selectionRect(), Rect(130, 99, 70, 51));
    EXPECT_EQ(canvas->regionHistory().size(), 4);
    EXPECT_EQ(actions(), 0);

    EXPECT_TRUE(canvas->canUndoEditing());
    canvas->undo();
    canvas->undo();
    EXPECT_EQ(*canvas->selectionRect(), Rect(10, 10, 50, 31));
    canvas->redo();
    EXPECT_EQ(*canvas->selectionRect(), Rect(10, 10, 70, 51));
    // The redo left the cursor on step 2, so two undos reach step 0 and the other two have nowhere
    // to go.
    canvas->undo();
    canvas->undo();
    canvas->undo();
    canvas->undo(); // stays at the first step
    EXPECT_EQ(canvas->regionCursor(), 0);
    EXPECT_FALSE(canvas->selectionRect());
    EXPECT_FALSE(canvas->canUndoEditing());
    EXPECT_EQ(actions(), 0);
}

TEST_F(CropSelection, EqualStepsAreRecordedOnceAndANewStepReplacesTheLaterOnesWithOneNotice) {
    canvas->setSelectionRect(Rect(10, 10, 20, 20));
    EXPECT_TRUE(canvas->recordRegion());
    // Recording an unchanged rectangle still reports success, so the return value does not tell
    // whether a step was added.
    EXPECT_TRUE(canvas->recordRegion());
    EXPECT_EQ(canvas->regionHistory().size(), 2);

    canvas->setSelectionRect(Rect(10, 10, 30, 30));
    canvas->recordRegion();
    canvas->setSelectionRect(Rect(10, 10, 40, 40));
    canvas->recordRegion();
    // The steps are now empty, 20, 30 and 40 wide. Jumping back to step 1 moves the cursor but
    // discards nothing, so no notice is due yet.
    canvas->jumpRegionHistory(1);
    EXPECT_TRUE(notices.isEmpty());

    // Recording from step 1 drops steps 2 and 3 and appends the new one as step 2. Two steps are
    // lost, yet a single notice is expected.
    pointer->drag({{100, 100}, {120, 130}});
    EXPECT_EQ(notices, QStringList{CanvasView::laterStepsReplacedMessage});
    ASSERT_EQ(canvas->regionHistory().size(), 3);
    EXPECT_EQ(canvas->regionHistory()[2], Rect(100, 100, 20, 30));
    EXPECT_EQ(canvas->regionCursor(), 2);
    EXPECT_FALSE(canvas->canRedoEditing());
}

TEST_F(CropSelection, TheHistoryKeepsTheLatestHundredSteps) {
    // With the empty step 0 this records 102 steps, two more than are kept, so the two oldest fall
    // out and the cursor ends on index 99.
    for (int i = 1; i <= 101; ++i) {
        canvas->setSelectionRect(Rect(0, 0, i, 1));
        canvas->recordRegion();
    }
    ASSERT_EQ(canvas->regionHistory().size(), 100);
    EXPECT_EQ(canvas->regionHistorySteps().size(), 100);
    EXPECT_EQ(canvas->regionCursor(), 99);
    EXPECT_EQ(canvas->regionHistory().first(), Rect(0, 0, 2, 1)); // the empty step and step 1 are gone
    EXPECT_EQ(canvas->regionHistory().last(), Rect(0, 0, 101, 1));
    // Dropping the oldest steps at the limit is silent, unlike replacing later ones.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(CropSelection, SwitchingSelectionModeAgainRestartsAndRemovesTheControlsOnExit) {
    int controlChanges = 0;
    // The callback is installed after SetUp, so changes from the first entry into selection mode
    // are not counted.
    canvas->onCropControlsChanged = [&] {
        ++controlChanges;
    };
    canvas->setSelectionRect(Rect(10, 10, 20, 20));
    canvas->recordRegion();
    ASSERT_NE(canvas->regionControls(), nullptr);
    EXPECT_EQ(canvas->regionControls()->parentWidget(), canvas.get());

    // Turning on a mode that is already on is a restart: the selection is cleared and just the
    // empty step remains.
    canvas->setSelectionMode(true);
    EXPECT_FALSE(canvas->selectionRect());
    EXPECT_EQ(canvas->regionHistory().size(), 1);
    canvas->setSelectionMode(false);
    EXPECT_EQ(canvas->regionControls(), nullptr);
    EXPECT_EQ(controlChanges, 2);
}

TEST_F(CropSelection, AspectAndTypedSizes) {
    canvas->setSelectionRect(Rect(10.3, 10.3, 50, 20));
    EXPECT_TRUE(canvas->setSelectionAspect(std::nullopt)); // snapped to the grid: a new step
    EXPECT_EQ(*canvas->selectionRect(), Rect(10, 10, 50, 20));
    const qsizetype steps = canvas->regionHistory().size();
    EXPECT_TRUE(canvas->setSelectionAspect(std::nullopt));
    EXPECT_EQ(canvas->regionHistory().size(), steps); // nothing changed, nothing recorded

    // A refused ratio returns false and leaves the selection as it was. The accepted ratio below
    // therefore still starts from 50 by 20.
    EXPECT_FALSE(canvas->setSelectionAspect(200.0));
    EXPECT_FALSE(canvas->setSelectionAspect(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(canvas->setSelectionAspect(1.0));
    // The height follows the width; centred on y 20 it would start at -5, so it is pushed inside.
    EXPECT_EQ(*canvas->selectionRect(), Rect(10, 0, 50, 50));
    EXPECT_EQ(canvas->cropAspectRatio(), 1.0);

    // The height of 1 passed here is overridden: with the ratio locked at 1.0, a width of 40 gives
    // a height of 40.
    EXPECT_TRUE(canvas->setSelectionPixelSize(40, 1, true)); // the ratio derives the height
    EXPECT_EQ(canvas->selectionRect()->size, (Size{40, 40}));
    // 201 pixels do not fit an image 200 wide. The call returns false, reports one error through
    // onError and keeps the previous size.
    EXPECT_FALSE(canvas->setSelectionPixelSize(201, 1, true));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(canvas->selectionRect()->size, (Size{40, 40}));
}

TEST_F(CropSelection, TheHistoryWindowListsTheStepsAndJumpsToTheOneChosen) {
    // Step 0 is the empty selection, so steps 1 to 3 have widths 10, 20 and 30 and a step's number
    // matches its button index.
    for (int i = 1; i <= 3; ++i) {
        canvas->setSelectionRect(Rect(0, 0, 10 * i, 10));
        canvas->recordRegion();
    }
    canvas->showRegionHistory();
    QWidget* window = canvas->regionHistoryWindow();
    ASSERT_NE(window, nullptr);
    QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    QStringList titles;
    for (QPushButton* button : buttons)
        titles << button->text();
    ASSERT_EQ(titles.size(), 5); // four steps and "Return to latest"
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("0 · Selection · ")));
    EXPECT_TRUE(titles[3].startsWith(QStringLiteral("\u25CF 3 · Selection · ")));
    EXPECT_FALSE(titles[2].startsWith(QStringLiteral("\u25CF")));

    // Choosing a step closes the window, so the button list is not used again and the window is
    // reopened for the next choice.
    buttons[1]->click();
    EXPECT_EQ(canvas->regionCursor(), 1);
    EXPECT_EQ(canvas->selectionRect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(canvas->regionHistoryWindow(), nullptr);
    EXPECT_EQ(canvas->regionHistory().size(), 4); // later steps stay until a new one is recorded

    canvas->showRegionHistory();
    canvas->regionHistoryWindow()->findChild<QPushButton*>(QStringLiteral("region-history-latest"))->click();
    EXPECT_EQ(canvas->regionCursor(), 3);
    // Leaving crop selection closes the window.
    canvas->showRegionHistory();
    canvas->setSelectionMode(false);
    EXPECT_EQ(canvas->regionHistoryWindow(), nullptr);
}

TEST_F(CropSelection, StepTimesShowSecondsAndNoTimeZone) {
    // A default-constructed QLocale copies the current default, which is put back as soon as the
    // title has been read so that other tests keep their locale.
    const QLocale previous;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    canvas->showRegionHistory();
    const QString title = canvas->regionHistoryWindow()->findChildren<QPushButton*>().first()->text();
    QLocale::setDefault(previous);
    // The expected text is built from the time stored in the step, not from the clock, so the test
    // cannot fail when a second passes in between.
    const QTime time = canvas->regionHistorySteps().first().date.time();
    EXPECT_EQ(title, QStringLiteral("\u25CF 0 · Selection · ") +
                         english.toString(time, QStringLiteral("h:mm:ss AP")));
}

TEST_F(CropSelection, ARectangleThatIsNotANumberIsNoSelection) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A valid rectangle comes first, so the checks show that a NaN clears the selection and does
    // not merely leave it unset.
    canvas->setSelectionRect(Rect(10, 10, 20, 20));
    canvas->setSelectionRect(Rect(nan, 10, 20, 20));
    EXPECT_FALSE(canvas->selectionRect());
    canvas->setSelectionRect(Rect(0, 0, std::numeric_limits<double>::infinity(), 20));
    EXPECT_FALSE(canvas->selectionRect());
    // An empty selection can be recorded like any other; it is stored as nullopt.
    EXPECT_TRUE(canvas->recordRegion());
    EXPECT_EQ(canvas->regionHistory().last(), std::nullopt);
    EXPECT_NO_FATAL_FAILURE(canvas->renderedImage());
}

TEST_F(CropSelection, ConfirmNeedsAtLeastOnePixel) {
    std::vector<Rect> confirmed;
    canvas->onSelection = [&](const Rect& r) {
        confirmed.push_back(r);
    };
    // Neither no selection at all nor a press released on the same point gives an area to confirm,
    // so the callback stays silent both times.
    canvas->confirmCropSelection();
    pointer->drag({{30, 30}});
    canvas->confirmCropSelection();
    EXPECT_TRUE(confirmed.empty());
    canvas->selectWholeImageForCrop();
    canvas->confirmCropSelection();
    EXPECT_EQ(confirmed, (std::vector<Rect>{Rect(0, 0, 200, 150)}));
}

// Ending a region drag switches selection mode off, so later drags in these tests annotate or
// adjust the captured region instead of selecting a new one.
struct RegionCapture : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        canvas->setRegionCaptureMode(true);
        canvas->setSelectionMode(true);
        canvas->onRegionDrag = [this](bool on) {
            if (!on)
                canvas->setSelectionMode(false);
        };
    }
};

TEST_F(RegionCapture, EachRegionDragIsOneActionAndUndoKeepsTheRegion) {
    pointer->drag({{20, 20}, {120, 100}});
    ASSERT_EQ(actions(), 1);
    EXPECT_EQ(scene().captureRegion, Rect(20, 20, 100, 80));
    EXPECT_FALSE(canvas->selectionMode());
    EXPECT_TRUE(canvas->regionHistoryActive);

    // Annotating inside the region; a press outside it does nothing.
    model.selectTool(Tool::rectangle);
    pointer->drag({{30, 30}, {60, 60}});
    EXPECT_EQ(actions(), 2);
    pointer->drag({{150, 120}, {180, 140}});
    EXPECT_EQ(actions(), 2);
    EXPECT_FALSE(canvas->regionHistoryActive);

    // This takes back the rectangle. The region from the first drag is the floor of undo, so the
    // second undo below changes nothing and redo can still restore the rectangle.
    canvas->undo();
    EXPECT_TRUE(scene().marks().isEmpty());
    EXPECT_EQ(scene().captureRegion, Rect(20, 20, 100, 80));
    EXPECT_FALSE(canvas->canUndoEditing()); // the region's own step is never undone
    canvas->undo();
    EXPECT_EQ(canvas->selectionRect(), Rect(20, 20, 100, 80));
    canvas->redo();
    EXPECT_EQ(scene().marks().size(), 1);
}

TEST_F(RegionCapture, HandleDragsSnapToTheImageEdges) {
    pointer->drag({{20, 20}, {120, 100}});
    ASSERT_EQ(scene().captureRegion, Rect(20, 20, 100, 80));
    // The left handle's circle sits just outside the left edge; dragging it past the image's left edge
    // puts the edge exactly at 0.
    const Point left = CaptureSelectionGeometry::center(CaptureResizeHandle::left, Rect(20, 20, 100, 80), 1);
    // The region's right edge stays at 120 while the left one goes from 20 to 0, so the width
    // grows from 100 to 120.
    pointer->drag({{left.x, left.y}, {10, left.y}, {-30, left.y}});
    EXPECT_EQ(scene().captureRegion, Rect(0, 20, 120, 80));
    // Within one pixel of the right edge the right edge lands on it.
    const Point right = CaptureSelectionGeometry::center(CaptureResizeHandle::right, Rect(0, 20, 120, 80), 1);
    pointer->drag({{right.x, right.y}, {150, right.y}, {199.5, right.y}});
    EXPECT_EQ(scene().captureRegion, Rect(0, 20, 200, 80));
    // One action for the first region drag and one for each handle drag.
    EXPECT_EQ(actions(), 3);
    EXPECT_TRUE(sceneIsFinite());
}

TEST_F(RegionCapture, BorderPressesMoveTheRegionWithAnyToolAndStopAtTheEdges) {
    pointer->drag({{20, 20}, {120, 100}});
    model.selectTool(Tool::arrow);
    // The press at y 22 is two points inside the top edge at 20, close enough to take the border
    // although the arrow tool is active. The region keeps its 100 by 80 size and stops at the
    // image origin.
    pointer->drag({{70, 22}, {70, 2}, {-400, -400}});
    EXPECT_EQ(scene().captureRegion, Rect(0, 0, 100, 80));
    EXPECT_EQ(actions(), 2);
    EXPECT_TRUE(scene().marks().isEmpty());
}

} // namespace
} // namespace zavo::test
