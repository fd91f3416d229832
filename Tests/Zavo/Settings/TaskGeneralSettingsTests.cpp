/*
 * Tests the task settings window against a running app with two open documents and, where needed,
 * a live region capture. The Tasks fixture opens a window for a canvas and reads back what was
 * stored, while the tests act through the controller and the window's own widgets. A change of
 * parameters goes to the canvases and the stored defaults together and is kept in a history that
 * undo, redo and restore move through. Some changes rebuild the window, so several tests fetch the
 * controller again from its canvas. The last tests cover pixel text, the column layout and the
 * preview's rendering.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Foundation/Json.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Output/OutputPreferences.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/CaptureSettingsLayout.h"
#include "Settings/CaptureSettingsPreview.h"
#include "Settings/LiveAspectRatioEditor.h"
#include "Settings/SettingsControls.h"
#include "Settings/TaskGeneralSettingsController.h"
#include "Shell/CaptureResults.h"
#include "Shell/CaptureSaves.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// The two frames differ so that a test can tell which canvas holds which. Both lie outside the
// picture and so make the output larger.
const ImageFrameStyle frameA(InkColor(0, 0, 0, 1), 8, 1, InkColor::white(), 0, ImageFramePlacement::outside);
const ImageFrameStyle frameB(InkColor(0, 0.5, 1, 1), 20, 0.5, InkColor::white(), 2,
                             ImageFramePlacement::outside);

// Two open documents and, on request, a live region capture over one display.
struct Tasks {
    // The display and the backend come from their member initialisers, so they are ready here.
    // They and the window flag are set before the launch, and the documents need a launched app.
    Tasks() {
        backend->screens = {display};
        shell.services.captureBackend = backend;
        // The windows are presented above their tasks' windows, which must be on screen.
        shell.services.showsWindows = true;
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        first = app().openings().openImageDocument(image, QStringLiteral("/tmp/first.png"));
        second = app().openings().openImageDocument(image, QStringLiteral("/tmp/second.png"));
    }
    ~Tasks() {
        // Deleting one window can delete others of the list, so each is held by a QPointer and
        // checked again before use.
        QList<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            windows.append(window);
        for (const QPointer<QWidget>& window : windows)
            if (window && TaskGeneralSettingsController::of(window))
                delete window.data();
        app().cancelCapture();
        // Works on a copy of the registry's list, because deleting a document may change the list
        // being walked. Going through the registry instead of first and second also covers a test
        // that has already deleted one of them.
        for (ImageDocument* open : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete open;
    }
    AppController& app() { return shell.app(); }
    // Gives null when no selection panel appears within two seconds, so callers assert the result
    // before they use it.
    RegionCaptureOverlay* startRegion() {
        app().capture(CaptureKind::region, 1u);
        test::spinUntil([this] { return app().captureFlow().selectionPanel() != nullptr; }, 2000);
        return app().captureFlow().selectionPanel();
    }
    // The controller is found again through the canvas after the window is shown, so the result is
    // the one in charge now, whether it was reused or newly built. Without a tab the window
    // chooses the page itself.
    TaskGeneralSettingsController* open(CanvasView& canvas, std::optional<int> tab = std::nullopt) {
        app().showTaskSettings(canvas, tab);
        return TaskGeneralSettingsController::of(TaskGeneralSettingsController::windowOf(&canvas));
    }
    QStringList toasts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }
    // Reads the stored value afresh at each call, so a result kept in a variable serves as the
    // state before a change.
    CaptureSelectionDefaults selection() const { return CaptureSelectionDefaults::current(*shell.defaults); }
    // Writes straight to the defaults, past the controller, so a test can set a starting point
    // without adding a step to the undo history.
    void storeSelection(const CaptureSelectionDefaults& value) {
        shell.defaults->set(QString::fromLatin1(CaptureSelectionDefaults::key),
                            json::dumpBytes(value.toJson()));
    }

    test::ShellFixture shell;
    CaptureDisplayState display{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)};
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    ImageDocument* first = nullptr;
    ImageDocument* second = nullptr;
};

// Collects the titles of the command bar's buttons and skips other buttons, such as presets. The
// result keeps the order in which the buttons are found, so callers compare the order as well. It
// matches English titles.
QStringList barTitles(QWidget* window) {
    QStringList titles;
    for (auto* button : window->findChildren<ActionButton*>())
        if (QStringList{"Undo", "Redo", "Restore initial settings", "Done"}.contains(button->text()))
            titles.append(button->text());
    return titles;
}

// Casting to a reference throws std::bad_cast when the canvas has another kind of history, so a
// wrong setup fails at once.
CanvasHistory& historyOf(CanvasView& canvas) {
    return dynamic_cast<CanvasSceneHistory&>(canvas.model().history()).canvas();
}

TEST(TaskGeneralSettings, OneWindowPerCanvasSwitchingToTheAskedTab) {
    Tasks t;
    ASSERT_TRUE(t.first && t.second);
    // Asked tabs outside the three pages open the selection page.
    for (const auto& [asked, shown] :
         std::vector<std::pair<std::optional<int>, int>>{{std::nullopt, 0}, {3, 0}, {-1, 0}, {1, 1}}) {
        TaskGeneralSettingsController* controller = t.open(t.first->canvas(), asked);
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->tab(), shown);
        EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("General settings"));
        // The window must go before the next round. Otherwise open() would find it and switch its
        // tab, and the choice of the first tab would not be tested.
        delete controller->window();
    }
    TaskGeneralSettingsController* controller = t.open(t.first->canvas());
    // The same controller comes back and has changed its page, so asking again neither opens a
    // second window nor ignores the tab.
    EXPECT_EQ(t.open(t.first->canvas(), 2), controller);
    EXPECT_EQ(controller->tab(), 2);
    EXPECT_TRUE(controller->outputEditor());
    // selectTab() refuses a page outside 0 to 2 and keeps the current one, unlike opening, where
    // such a number falls back to page 0.
    EXPECT_FALSE(controller->selectTab(3));
    EXPECT_FALSE(controller->selectTab(-1));
    EXPECT_EQ(controller->tab(), 2);
    int windows = 0;
    // Counts by the prefix of the object name, since the documents' own windows are top-level
    // widgets too.
    for (QWidget* window : QApplication::topLevelWidgets())
        windows += window->objectName().startsWith(QStringLiteral("task-settings-")) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_NE(t.open(t.second->canvas()), controller);
    EXPECT_EQ(barTitles(controller->window()),
              (QStringList{"Undo", "Redo", "Restore initial settings", "Done"}));
}

TEST(TaskGeneralSettings, HistoryModeReplacesTheWindowOnceAndShowsOnlyDone) {
    Tasks t;
    CanvasView& canvas = t.first->canvas();
    // The commit puts an action in the journal. Editing the history below needs one, because
    // constLast() must not be called on an empty list.
    ASSERT_TRUE(canvas.model().commit([&] {
        Scene scene = canvas.model().scene();
        scene.imageFrame = frameA;
        return scene;
    }()));
    // Entering history mode replaces this window, so the controller may be deleted. The QPointer
    // then turns null instead of dangling in the comparison below.
    const QPointer<TaskGeneralSettingsController> normal = t.open(canvas);
    ASSERT_TRUE(normal);
    CanvasHistory& history = historyOf(canvas);
    ASSERT_TRUE(history.beginEditingAction(history.journal().actions().constLast().id));

    const QPointer<TaskGeneralSettingsController> past = t.open(canvas);
    ASSERT_TRUE(past);
    EXPECT_NE(past.data(), normal.data());
    EXPECT_TRUE(past->historicalEditing());
    EXPECT_EQ(past->window()->windowTitle(), QStringLiteral("Editing history"));
    EXPECT_EQ(barTitles(past->window()), QStringList{"Done"});

    // A window that will not close is shown as it is, not asked again and again.
    struct Refuses : QObject {
        // Ignoring the close event and returning true stops it before the window sees it, so
        // close() fails and the window stays.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close) {
                event->ignore();
                return true;
            }
            return false;
        }
    } refuses;
    past->window()->installEventFilter(&refuses);
    // With history editing cancelled, the open window is of the wrong mode and open() wants to
    // replace it. The close is refused, so the same controller has to come back from a call that
    // returns.
    history.cancelEditingAction();
    EXPECT_EQ(t.open(canvas), past.data());
    past->window()->removeEventFilter(&refuses);
}

TEST(TaskGeneralSettings, SharedChangesUndoRedoAndRestoreAcrossCanvasesHoldingDifferentValues) {
    Tasks t;
    // The two documents hold their own frames before the window opens.
    for (auto [document, frame] : {std::pair{t.first, frameA}, std::pair{t.second, frameB}}) {
        CanvasView& canvas = document->canvas();
        // The lambda changes a copy of the scene and returns it, so the model receives the frame
        // as one complete commit.
        ASSERT_TRUE(canvas.model().commit([&] {
            Scene scene = canvas.model().scene();
            scene.imageFrame = frame;
            return scene;
        }()));
    }
    TaskGeneralSettingsController* controller = t.open(t.first->canvas(), 1);
    ASSERT_TRUE(controller);
    const auto frames = [&] {
        return std::vector<std::optional<ImageFrameStyle>>{t.first->canvas().model().scene().imageFrame,
                                                           t.second->canvas().model().scene().imageFrame};
    };
    const auto stored = [&] {
        return ProductPreferences::defaultImageFrame(*t.shell.defaults);
    };
    ImageFrameStyle wide = frameA;
    wide.width = 30;
    // The arguments are the selection, the frame and the output options, and nullopt leaves that
    // part as it is. This first change moves the cursor from 0 to 1.
    ASSERT_TRUE(
        controller->changeParameters(std::nullopt, std::optional<ImageFrameStyle>(wide), std::nullopt));
    ImageOutputOptions png = t.app().captureSaves().captureOutput().options();
    png.format = ImageOutputFormat::png;
    ImageOutputOptions jpeg = png;
    jpeg.format = ImageOutputFormat::jpeg;
    jpeg.quality = 0.5;
    ASSERT_TRUE(controller->changeParameters(std::nullopt, std::nullopt, jpeg));
    using Frames = std::vector<std::optional<ImageFrameStyle>>;
    // One change made in the first document's window also reached the second document.
    EXPECT_EQ(frames(), (Frames{wide, wide}));
    EXPECT_EQ(t.app().captureSaves().captureOutput().options().format, ImageOutputFormat::jpeg);
    // The count includes the state at opening: opening, frame and output make 3 entries, and the
    // cursor stands on the last, 2.
    EXPECT_EQ(controller->parameterCount(), 3);

    // Steps back from 2 to 1, which takes back the output format and leaves the frame of entry 1
    // in place.
    controller->navigateParameters(-1);
    EXPECT_EQ(controller->parameterCursor(), 1);
    EXPECT_EQ(frames(), (Frames{wide, wide}));
    EXPECT_NE(t.app().captureSaves().captureOutput().options().format, ImageOutputFormat::jpeg);
    controller->navigateParameters(-1);
    // Each canvas takes back its own frame; the stored default is the one of the opening.
    EXPECT_EQ(frames(), (Frames{frameA, frameB}));
    EXPECT_EQ(stored(), std::nullopt);
    // The cursor is already at 0, so another step back does nothing.
    controller->navigateParameters(-1);
    EXPECT_EQ(controller->parameterCursor(), 0);
    // The entries are 0 to 2, so a jump of 3 from 0 would land outside. It is ignored as a whole
    // and not cut down to the last entry.
    controller->navigateParameters(3);
    EXPECT_EQ(controller->parameterCursor(), 0);
    controller->navigateParameters(1);
    controller->navigateParameters(1);
    EXPECT_EQ(controller->parameterCursor(), 2);
    // Redo brings back the stored default frame too, not just the frames on the canvases.
    EXPECT_EQ(stored(), wide);
    EXPECT_EQ(t.app().captureSaves().captureOutput().options().format, ImageOutputFormat::jpeg);

    // Restoring is itself a change: it can be undone, and a change after Undo drops Redo.
    ASSERT_TRUE(controller->restoreInitialSettings());
    EXPECT_EQ(frames(), (Frames{frameA, frameB}));
    // The restore is added as entry 3 after the jpeg entry, so going back one step returns to the
    // wide frames.
    EXPECT_EQ(controller->parameterCursor(), 3);
    controller->navigateParameters(-1);
    EXPECT_EQ(frames(), (Frames{wide, wide}));
    // An empty frame is a value here and removes the frame from both canvases, where a plain
    // nullopt would leave them alone. The cursor was at 2, so this becomes the new entry 3 and the
    // undone restore is dropped.
    ASSERT_TRUE(controller->changeParameters(std::nullopt, std::optional<ImageFrameStyle>(), std::nullopt));
    EXPECT_EQ(controller->parameterCount(), controller->parameterCursor() + 1);
    EXPECT_EQ(frames(), (Frames{std::nullopt, std::nullopt}));
}

TEST(TaskGeneralSettings, AnOpenCompositionInTheWindowStopsEveryCommandWithTheToast) {
    Tasks t;
    RegionCaptureOverlay* overlay = t.startRegion();
    ASSERT_TRUE(overlay);
    TaskGeneralSettingsController* controller = t.open(overlay->canvas());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->widthField());
    const CaptureSelectionDefaults before = t.selection();
    const int cursor = controller->parameterCursor();
    controller->widthField()->setFocus();
    // An input method event with preedit text and no commit leaves "ni" unconfirmed in the field,
    // which is the state that has to block the commands.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(controller->widthField(), &composing);
    ASSERT_TRUE(controller->widthField()->isComposing());

    // The list mixes commands that return a result with ones that do not. The toast is the sign
    // they share, and it has to appear exactly once for each.
    const std::vector<std::pair<const char*, std::function<void()>>> commands{
        {"tab",
         [&] {
             EXPECT_FALSE(controller->selectTab(1));
         }},
        {"preset",
         [&] {
             controller->changeRatio(16.0 / 9.0);
         }},
        {"swap",
         [&] {
             controller->swapSelection();
         }},
        {"restore selection",
         [&] {
             controller->restoreSelection();
         }},
        {"custom ratio",
         [&] {
             controller->customRatio();
         }},
        {"Done",
         [&] {
             controller->window()->findChild<ActionButton*>(QStringLiteral("task-settings-done"))->click();
         }},
        {"restore settings",
         [&] {
             EXPECT_FALSE(controller->restoreInitialSettings());
         }},
        {"change",
         [&] {
             // Even a change with nothing in it is refused, so the check for a composition comes
             // before a look at the values.
             EXPECT_FALSE(controller->changeParameters(std::nullopt, std::nullopt, std::nullopt));
         }},
    };
    for (const auto& [name, command] : commands) {
        t.shell.toasts.shown.clear();
        command();
        EXPECT_EQ(t.toasts(), QStringList{"Confirm the text you are composing first."}) << name;
    }
    // The toast alone would not prove that a command stopped, so the page, the editor, the history
    // and the stored selection are compared with their earlier state.
    EXPECT_EQ(controller->tab(), 0);
    EXPECT_FALSE(controller->customRatioVisible());
    EXPECT_EQ(controller->parameterCursor(), cursor);
    EXPECT_EQ(t.selection(), before);
}

TEST(TaskGeneralSettings, TheSelectionPageAppliesRatiosSizesSwapAndRestore) {
    Tasks t;
    // Stored before the window opens, so that the popup is filled with it. The common ratio
    // follows three others, which makes 4 entries with 2.35 at index 3.
    t.shell.defaults->set(QStringLiteral("captureCommonRatios"), DefaultsValue::Array{DefaultsValue(2.35)});
    RegionCaptureOverlay* overlay = t.startRegion();
    ASSERT_TRUE(overlay);
    CanvasView& canvas = overlay->canvas();
    canvas.setSelectionRect(Rect(100, 100, 120, 80));
    TaskGeneralSettingsController* controller = t.open(canvas);
    ASSERT_TRUE(controller);
    const std::vector<double> popup = controller->popupRatios();
    ASSERT_EQ(popup.size(), 4u);
    EXPECT_DOUBLE_EQ(popup[3], 2.35);

    struct Case {
        const char* name;
        CaptureSelectionDefaults stored;
        std::function<void()> action;
        CaptureSelectionDefaults applied;
    };
    // A ratio keeps the stored width and works out the height: 1920 / (16 / 9) = 1080. Free drops
    // the ratio and leaves the size, and a size of 0 x 0 stays 0 x 0 and takes the ratio alone.
    const std::vector<Case> cases{
        {"16:9 from 1920 x 1200",
         {1920, 1200, std::nullopt},
         [&] { controller->changeRatio(16.0 / 9.0); },
         {1920, 1080, 16.0 / 9.0}},
        {"Free keeps the size",
         {1920, 1080, 16.0 / 9.0},
         [&] { controller->changeRatio(std::nullopt); },
         {1920, 1080, std::nullopt}},
        {"4:3 with no size",
         {0, 0, std::nullopt},
         [&] { controller->changeRatio(4.0 / 3.0); },
         {0, 0, 4.0 / 3.0}},
    };
    for (const Case& c : cases) {
        t.storeSelection(c.stored);
        c.action();
        // Applying a ratio can rebuild the window, so the old pointer may be stale. The actions
        // capture the variable by reference, so the next case runs on the controller fetched here.
        controller = TaskGeneralSettingsController::of(TaskGeneralSettingsController::windowOf(&canvas));
        ASSERT_TRUE(controller) << c.name;
        EXPECT_EQ(t.selection(), c.applied) << c.name;
    }
    // The selection took the 4:3 ratio; the preset is marked after the rebuild.
    auto* preset = controller->window()->findChild<ActionButton*>(QStringLiteral("capture-ratio-4:3"));
    ASSERT_TRUE(preset);
    EXPECT_TRUE(preset->commandSelected());
    const Size native = GeneralCaptureSettings::effectiveNativeSize(canvas);
    // The tolerance leaves room for a size in whole pixels, which cannot always meet 4:3 exactly.
    EXPECT_NEAR(native.width / native.height, 4.0 / 3.0, 0.02);
    EXPECT_TRUE(controller->summary()->text().endsWith(QStringLiteral("\u00B7 1.33:1")))
        << controller->summary()->text().toStdString();

    // Typing a width applies it while typing, the height following the ratio; out-of-range text waits.
    t.shell.toasts.shown.clear();
    controller->widthField()->setFocus();
    controller->widthField()->setText(QStringLiteral("40000"));
    // setText() does not emit textEdited, so the handler for typing is called directly. 40000 is
    // out of range, but while typing it brings no warning, since the user may not have finished.
    controller->fieldTextChanged(controller->widthField());
    EXPECT_TRUE(t.toasts().isEmpty());
    controller->widthField()->setText(QStringLiteral("200"));
    controller->fieldTextChanged(controller->widthField());
    EXPECT_EQ(t.selection().width, 200);
    // The stored ratio is still 4:3, so a width of 200 gives 200 * 3 / 4 = 150.
    EXPECT_EQ(t.selection().height, 150);

    // Ending an edit with unreadable text warns and puts the canvas's values back.
    for (const char* text : {"", "-5", "1e3", "0"}) {
        // The texts fail in two ways: the empty one and "1e3" are not read as numbers, while "-5"
        // and "0" are read but are not valid sizes. Clearing the toasts makes each text bring its
        // own warning.
        t.shell.toasts.shown.clear();
        controller->widthField()->clearFocus();
        controller->heightField()->setText(QString::fromUtf8(text));
        controller->fieldEditingEnded(controller->heightField());
        EXPECT_EQ(t.toasts(), QStringList{"Check the output dimensions and image size limit."}) << text;
        EXPECT_EQ(
            controller->heightField()->text(),
            QString::number(static_cast<int>(GeneralCaptureSettings::effectiveNativeSize(canvas).height)));
    }

    // Swap takes the selection's size the other way round and the reciprocal ratio.
    const Size current = GeneralCaptureSettings::effectiveNativeSize(canvas);
    controller->swapSelection();
    EXPECT_EQ(t.selection().width, static_cast<std::int64_t>(current.height));
    EXPECT_EQ(t.selection().height, static_cast<std::int64_t>(current.width));
    // The reciprocal of 4 / 3 is 0.75.
    EXPECT_NEAR(t.selection().ratio.value_or(0), 0.75, 1e-9);
}

TEST(TaskGeneralSettings, SteppersCustomRatioAndRestoreOfTheFirstSelection) {
    Tasks t;
    // Stored before the capture starts, so the overlay opens with a first selection that can be
    // restored at the end.
    t.storeSelection({160, 120, std::nullopt});
    RegionCaptureOverlay* overlay = t.startRegion();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(overlay->initialSelection());
    const Rect first = *overlay->initialSelection();
    CanvasView& canvas = overlay->canvas();
    // Looks the controller up at each use, because changing the ratio or opening the custom editor
    // can rebuild the window.
    const auto current = [&canvas] {
        return TaskGeneralSettingsController::of(TaskGeneralSettingsController::windowOf(&canvas));
    };
    ASSERT_TRUE(t.open(canvas));
    current()->changeRatio(16.0 / 9.0);

    // The width stepper writes the width field and applies it, the height following the ratio.
    TaskGeneralSettingsController* controller = current();
    ASSERT_EQ(controller->steppers().size(), 2);
    SettingsStepper* widthStepper = controller->steppers().front();
    // One step from 319 gives 320, and with 16:9 the height becomes 320 * 9 / 16 = 180. The
    // field's text and the stored value must both follow.
    widthStepper->setValue(319);
    widthStepper->step(1);
    EXPECT_EQ(controller->widthField()->text(), QStringLiteral("320"));
    EXPECT_EQ(t.selection(), (CaptureSelectionDefaults{320, 180, 16.0 / 9.0}));

    // The custom ratio editor applies each valid ratio at once; its "Done" puts the editor away.
    controller->customRatio();
    controller = current();
    ASSERT_TRUE(controller->customRatioVisible());
    auto* editor = controller->window()->findChild<LiveAspectRatioEditor*>();
    ASSERT_TRUE(editor);
    editor->widthField()->setText(QStringLiteral("2"));
    editor->heightField()->setText(QStringLiteral("1"));
    // setText() does not emit textEdited, so the signal is sent by hand. By then both fields are
    // filled, and the editor reads 2:1 in one go.
    emit editor->heightField()->textEdited(QStringLiteral("1"));
    EXPECT_NEAR(t.selection().ratio.value_or(0), 2.0, 1e-9);
    EXPECT_EQ(t.selection().width, 320);
    EXPECT_TRUE(controller->summary()->text().endsWith(QStringLiteral("\u00B7 2:1")))
        << controller->summary()->text().toStdString();
    ActionButton* finish = nullptr;
    // Searches from the editor's parent and not from the window, because the window's own bar also
    // has a button titled "Done".
    for (auto* button : editor->parentWidget()->findChildren<ActionButton*>())
        if (button->text() == QStringLiteral("Done"))
            finish = button;
    ASSERT_TRUE(finish);
    finish->click();
    // Fetched again after the click, since putting the editor away can rebuild the window as
    // showing it did.
    EXPECT_FALSE(current()->customRatioVisible());
    EXPECT_FALSE(current()->window()->findChild<LiveAspectRatioEditor*>());

    // "Restore initial selection" brings back the first selection in pixels with the initial scene's ratio.
    const Size scale = canvas.capturePixelScale();
    current()->restoreSelection();
    EXPECT_EQ(t.selection(),
              (CaptureSelectionDefaults{std::llround(first.width() * scale.width),
                                        std::llround(first.height() * scale.height),
                                        historyOf(canvas).journal().initialScene().captureAspectRatio}));

    // A task without a first selection has nothing to restore.
    TaskGeneralSettingsController* document = t.open(t.first->canvas());
    ASSERT_TRUE(document);
    const CaptureSelectionDefaults before = t.selection();
    t.shell.toasts.shown.clear();
    document->restoreSelection();
    EXPECT_EQ(t.toasts(), QStringList{"This task has no initial region to restore."});
    EXPECT_EQ(t.selection(), before);
}

TEST(TaskGeneralSettings, ANonRegionTaskOffersCropAndAGoneTaskClosesTheWindow) {
    Tasks t;
    // Cropping or losing the task closes the window and may delete the controller, so a QPointer
    // is kept and both outcomes are accepted below.
    QPointer<TaskGeneralSettingsController> controller = t.open(t.first->canvas());
    ASSERT_TRUE(controller);
    // A document has no live region to resize, so its selection page shows no size fields and
    // offers "Crop" instead.
    EXPECT_FALSE(controller->widthField());
    ActionButton* crop = nullptr;
    for (auto* button : controller->window()->findChildren<ActionButton*>())
        if (button->text() == QStringLiteral("Crop"))
            crop = button;
    ASSERT_TRUE(crop);
    crop->click();
    EXPECT_TRUE(controller.isNull() || !controller->window()->isVisible());
    EXPECT_TRUE(t.first->cropActive());

    controller = t.open(t.second->canvas());
    ASSERT_TRUE(controller);
    const CaptureSelectionDefaults before = t.selection();
    delete t.second;
    // Cleared at once so that nothing uses the deleted document through the fixture.
    t.second = nullptr;
    // The window may react to the loss of its task in a later turn of the event loop, so the test
    // waits for it.
    test::spinUntil([&] { return controller.isNull() || !controller->window()->isVisible(); }, 2000);
    // A controller that outlives its window has to refuse changes. Otherwise a window without a
    // task could still overwrite the selection that other tasks share.
    EXPECT_TRUE(controller.isNull() || !controller->changeParameters(CaptureSelectionDefaults{10, 10, {}},
                                                                     std::nullopt, std::nullopt));
    EXPECT_EQ(t.selection(), before);
}

// "Crop" of a capture result's settings starts crop selection on that result's own canvas: the task has
// no document whose crop could run.
TEST(TaskGeneralSettings, CropOfACaptureResultSelectsOnItsCanvas) {
    Tasks t;
    QImage base(120, 80, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::darkGreen);
    // Presents a finished 120 x 80 picture directly, so the test needs no capture run to get a
    // result panel.
    t.app().results().presentResult(CaptureResult{base, Scene(), Size{120, 80}, base, std::nullopt});
    auto* panel = qobject_cast<CaptureResultPanel*>(t.app().results().resultPanel());
    ASSERT_TRUE(panel && panel->content());
    CanvasView& canvas = panel->content()->canvas();
    // Selection mode must be off beforehand, or the check after the click would prove nothing.
    ASSERT_FALSE(canvas.selectionMode());
    QPointer<TaskGeneralSettingsController> controller = t.open(canvas);
    ASSERT_TRUE(controller);
    ActionButton* crop = nullptr;
    for (auto* button : controller->window()->findChildren<ActionButton*>())
        if (button->text() == QStringLiteral("Crop"))
            crop = button;
    ASSERT_TRUE(crop);
    crop->click();
    EXPECT_TRUE(controller.isNull() || !controller->window()->isVisible());
    EXPECT_TRUE(canvas.selectionMode());
    EXPECT_FALSE(t.first->cropActive()) << "no other task is cropped";
    // The result is put away while the app is still running, before the fixture closes the windows
    // and documents.
    t.app().results().dismissResult(panel);
}

TEST(TaskGeneralSettings, PixelTextAndColumnsAtTheBreak) {
    // One leading sign is allowed, but it needs digits after it. Spaces, exponents and digits
    // outside ASCII are refused, and so is the twenty-digit number, which does not fit in 64 bits.
    // Negative numbers are read here, so rejecting them as sizes is left to the callers.
    const std::vector<std::pair<QString, std::optional<std::int64_t>>> texts{
        {"1280", 1280},
        {"+7", 7},
        {"-3", -3},
        {"", std::nullopt},
        {"1e3", std::nullopt},
        {"12 ", std::nullopt},
        {"+", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"٣", std::nullopt}};
    for (const auto& [text, value] : texts)
        EXPECT_EQ(readPixelText(text), value) << text.toStdString();

    CaptureSettingsColumns columns(new QWidget, new QWidget);
    // The break lies at 590: that width still has the columns side by side, and 589 is the first
    // to stack them. The last case goes from wide back to narrow, so the layout must also return
    // to stacked.
    for (const auto& [width, stacked] :
         std::vector<std::pair<int, bool>>{{589, true}, {590, false}, {300, true}}) {
        columns.resize(width, 400);
        // Qt holds back the resize event of a widget that is not shown, so it is sent by hand to
        // make the columns lay themselves out.
        QResizeEvent event(QSize(width, 400), QSize());
        QApplication::sendEvent(&columns, &event);
        EXPECT_EQ(columns.isStacked(), stacked) << width;
        // The static rule and the widget's actual state must agree, since other code can ask the
        // rule without having a widget.
        EXPECT_EQ(CaptureSettingsColumns::stacksAt(width), stacked);
    }
}

TEST(TaskGeneralSettings, ThePreviewRendersOnlyForNewInputsAndDropsAnOvertakenRender) {
    Tasks t;
    TaskGeneralSettingsController* controller = t.open(t.first->canvas(), 2);
    ASSERT_TRUE(controller && controller->preview());
    CaptureSettingsPreview& preview = *controller->preview();
    // The first render has to end before renders are counted, or it could mix with the ones
    // started below.
    ASSERT_TRUE(test::spinUntil([&] { return !preview.rendering(); }, 5000));
    ASSERT_TRUE(preview.shownImage());
    EXPECT_EQ(preview.shownImage()->size(), QSize(120, 90));
    EXPECT_EQ(preview.sizeText(), QStringLiteral("120 \u00D7 90 px"));
    EXPECT_TRUE(preview.metricsText().contains(QStringLiteral("No image frame")));

    // Equal inputs start nothing.
    const int started = preview.rendersStarted();
    preview.refresh();
    preview.refresh();
    // The inputs have not changed since the finished render, so neither call may start another.
    EXPECT_EQ(preview.rendersStarted(), started);

    // A newer request overtakes the older render: only the newer picture is shown.
    ASSERT_TRUE(
        controller->changeParameters(std::nullopt, std::optional<ImageFrameStyle>(frameA), std::nullopt));
    CaptureSettingsPreview& current = *controller->preview();
    // Taken after the change to frame A without waiting for its render, so that the change to
    // frame B comes while the older request may still be running.
    const int before = current.rendersStarted();
    ASSERT_TRUE(
        controller->changeParameters(std::nullopt, std::optional<ImageFrameStyle>(frameB), std::nullopt));
    CaptureSettingsPreview& newest = *controller->preview();
    // A frame change refreshes the preview in place; the second request started while the first ran.
    EXPECT_EQ(&newest, &current);
    EXPECT_GT(newest.rendersStarted(), before);
    // Waits until no render is left, so a late result of the older request would have had its
    // chance to replace the newer one.
    ASSERT_TRUE(test::spinUntil([&] { return !newest.rendering(); }, 5000));
    ASSERT_TRUE(newest.shownImage());
    // Frame B is 20 + 2 pixels per side outside a 120 x 90 picture.
    EXPECT_EQ(newest.sizeText(), QStringLiteral("164 \u00D7 134 px"));
    EXPECT_EQ(newest.shownImage()->size(), QSize(164, 134));
    newest.invalidatePreview();
    // Invalidating drops the shown picture at once instead of leaving an outdated one until the
    // next render.
    EXPECT_FALSE(newest.shownImage());
}

} // namespace
} // namespace zavo
