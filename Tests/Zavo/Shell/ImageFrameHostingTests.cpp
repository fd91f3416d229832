/*
 * Opens the image frame window over each kind of task, a document, a capture result, a desktop
 * session and a region capture, and checks when it opens, when it may write and what it shows. The
 * window takes the task's state as it opens and counts as current only while the task still
 * matches that state. Text or values being typed in the task therefore have to be taken before it
 * opens, and a task that has moved on gets the window anew. The tests let the event loop run after
 * most steps, because windows close, are deleted and prepare previews through it.
 */
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResult.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopController.h"
#include "Document/ImageDocument.h"
#include "Document/ImageFrameStyle.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Properties/ImageFrameWindow.h"
#include "Properties/StyleValueField.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/CaptureResults.h"
#include "Shell/TaskHistories.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// One shown document of the program as it starts, whose image frame window is opened from its
// command menu as a user opens it.
struct ImageFrameHosting : ::testing::Test {
    // The image size is what the preview test counts from: 120 by 80 plus the frame.
    ImageFrameHosting() {
        QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document = shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/framed.png"));
        document->window()->show();
    }
    ~ImageFrameHosting() override {
        // The task's other windows go before the task does, as they go when its window closes.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != document->window())
                window->close();
        // Lets the deletions that follow from closing the windows happen while the document and
        // its model still exist.
        settle();
        // Iterates over a copy, since deleting a document can change the registry's own list.
        for (ImageDocument* open : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete open;
    }

    // The menu is built anew for each call and owned here, so it lives until the chosen action has
    // run. Finding no such item is recorded as a failure but does not stop the test.
    void chooseImageFrame() {
        std::unique_ptr<QMenu> menu(document->makeCommandMenu());
        for (QAction* item : menu->actions())
            if (item->text() == QLatin1String("Image frame"))
                return item->trigger();
        ADD_FAILURE() << "no Image frame command";
    }
    // Counts visible windows only, so one that is closed but still waiting for its deletion is not
    // taken for an open one.
    static QList<ImageFrameWindow*> frameWindows() {
        QList<ImageFrameWindow*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<ImageFrameWindow*>(window); frame && frame->isVisible())
                windows.append(frame);
        return windows;
    }
    static void settle() {
        // The condition is never true, so this runs events for the full 30 ms.
        spinUntil([] { return false; }, 30);
        // Qt holds back deleteLater() requests made in an outer event loop level until control
        // returns to that level. A test never returns there, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }

    ShellFixture shell;
    ImageDocument* document = nullptr;
};

TEST_F(ImageFrameHosting, OpeningAgainBringsBackTheSameWindowUntilTheTaskChanges) {
    chooseImageFrame();
    ASSERT_EQ(frameWindows().size(), 1);
    ImageFrameWindow* first = frameWindows().first();
    auto* width = first->findChild<QLineEdit*>(QStringLiteral("image-frame-width"));
    // Typed but not applied, so the value exists only in the window and would be lost if a second
    // window replaced it.
    width->setText(QStringLiteral("12"));
    chooseImageFrame();
    settle();
    ASSERT_EQ(frameWindows(), QList<ImageFrameWindow*>{first});
    EXPECT_EQ(width->text(), "12") << "the typed width is kept";

    // Once the task moved on, the window shows the task as it is now.
    Scene scene = document->model().scene();
    // The number has nothing to do with the frame: a change anywhere in the scene is enough to
    // make the window's state out of date.
    scene.nextNumber = 7;
    ASSERT_TRUE(document->model().commit(scene));
    chooseImageFrame();
    settle();
    ASSERT_EQ(frameWindows().size(), 1);
    // The field is looked up again, because the window found earlier may be gone. The width is
    // back at its default of 4.0 and the typed 12 is not carried over.
    EXPECT_EQ(frameWindows().first()->findChild<QLineEdit*>(QStringLiteral("image-frame-width"))->text(),
              "4.0");
}

TEST_F(ImageFrameHosting, TextBeingComposedInTheCanvasKeepsTheWindowClosedAndSaysSo) {
    document->model().selectTool(Tool::text);
    document->canvas().beginText(Mark(Tool::text, {Point{10, 10}}, QString(), document->model().style(), 1));
    ASSERT_TRUE(document->canvas().textSession());
    // The event carries preedit text and commits nothing, which is how an input method reports
    // unfinished text. The canvas is then composing, not just editing.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&document->canvas(), &composing);
    chooseImageFrame();
    EXPECT_TRUE(frameWindows().isEmpty());
    // The toast table's words for "Finish composing text first".
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Confirm the text you are composing first.")});
}

TEST_F(ImageFrameHosting, ApplyWithNothingChangedLeavesTheWindowOpen) {
    chooseImageFrame();
    ASSERT_EQ(frameWindows().size(), 1);
    ImageFrameWindow* window = frameWindows().first();
    // The number of records shows whether Apply wrote anything. An unchanged frame must add no
    // entry that the user would have to undo.
    const qsizetype before = document->history().records().size();
    window->apply();
    settle();
    EXPECT_EQ(frameWindows(), QList<ImageFrameWindow*>{window});
    EXPECT_EQ(document->history().records().size(), before);
    // Switching the frame on is the change that was missing, so the same Apply now writes it and
    // closes the window.
    window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
    window->apply();
    settle();
    EXPECT_TRUE(frameWindows().isEmpty());
    EXPECT_TRUE(document->model().scene().imageFrame.has_value());
}

// The preview is prepared in the background as an operation the user sees and can cancel.
TEST_F(ImageFrameHosting, ThePreviewIsPreparedInTheBackgroundAndCanBeCancelled) {
    chooseImageFrame();
    ASSERT_EQ(frameWindows().size(), 1);
    ImageFrameWindow* window = frameWindows().first();
    window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
    window->preview();
    // Checked without running events in between: preview() has to register its operation before it
    // returns.
    ASSERT_EQ(shell.app().operations().operations().size(), 1u);
    EXPECT_EQ(shell.app().operations().operations()[0]->title(), "Preparing image…");
    ASSERT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    // The default width of 4 is added outside on both sides: 120 + 2 × 4 = 128 and 80 + 2 × 4 =
    // 88.
    EXPECT_EQ(window->previewImage().size(), QSize(128, 88));

    window->restoreDefaults();
    window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
    window->preview();
    ASSERT_EQ(shell.app().operations().operations().size(), 1u);
    // Cancelled straight after preview() returns, with no events run in between. The picture of
    // the first preview must not be left standing either, so the window ends with none.
    shell.app().operations().operations()[0]->cancellation()->cancel();
    ASSERT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    EXPECT_TRUE(window->previewImage().isNull());
}

// Editing a past change of the frame from the editing history goes on in the image frame window.
TEST_F(ImageFrameHosting, EditingAPastFrameChangeFromTheHistoryOpensTheWindow) {
    Scene scene = document->model().scene();
    // The committed frame gives the history an entry that can be edited; without it no enabled
    // edit button would be found below.
    scene.imageFrame =
        ImageFrameStyle(InkColor::blue(), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    ASSERT_TRUE(document->model().commit(scene));
    shell.app().histories().showEditingHistory(document->canvas());
    settle();
    ActionButton* edit = nullptr;
    // The button sits in a history window that the test holds no pointer to, so every top-level
    // window is searched. Disabled buttons are passed over, as clicking them would do nothing.
    for (QWidget* window : QApplication::topLevelWidgets())
        for (ActionButton* button : window->findChildren<ActionButton*>())
            if (button->objectName().startsWith(QLatin1String("history-edit-")) && button->isEnabled())
                edit = button;
    ASSERT_NE(edit, nullptr);
    edit->performClick();
    settle();
    EXPECT_EQ(frameWindows().size(), 1);
}

// A capture result has no document, and its past frame change is edited in an image frame window of its
// own, over the result's canvas.
TEST_F(ImageFrameHosting, EditingAPastFrameChangeOfACaptureResultOpensItsWindow) {
    // The size differs from the fixture's document, which stays open beside the result.
    QImage base(90, 60, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::darkGreen);
    shell.app().results().presentResult(CaptureResult{base, Scene(), Size{90, 60}, base, std::nullopt});
    auto* panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
    ASSERT_TRUE(panel && panel->content());
    CanvasView& canvas = panel->content()->canvas();
    Scene scene = canvas.model().scene();
    scene.imageFrame =
        ImageFrameStyle(InkColor::blue(), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    ASSERT_TRUE(canvas.model().commit(scene));
    shell.app().histories().showEditingHistory(canvas);
    settle();
    ActionButton* edit = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (ActionButton* button : window->findChildren<ActionButton*>())
            if (button->objectName().startsWith(QLatin1String("history-edit-")) && button->isEnabled())
                edit = button;
    ASSERT_NE(edit, nullptr);
    edit->performClick();
    settle();
    ASSERT_EQ(frameWindows().size(), 1);
    // The name ends in the address of the model in hexadecimal, so a model at 0x7f10 gives the
    // suffix "7f10". This ties the window to the result's canvas and not to the fixture's
    // document, which a count of windows could not show.
    EXPECT_EQ(frameWindows().first()->objectName(),
              ImageFrameWindow::identifierPrefix + QString::number(quintptr(&canvas.model()), 16));
    // The fixture deletes documents only, so the result is dismissed here.
    shell.app().results().dismissResult(panel);
}

// The same search as in the fixture above, for the tests below that build their own shell and have
// no document to start with.
QList<ImageFrameWindow*> shownFrameWindows() {
    QList<ImageFrameWindow*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<ImageFrameWindow*>(window); frame && frame->isVisible())
            windows.append(frame);
    return windows;
}

void settleWindows() {
    spinUntil([] { return false; }, 30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A display's window writes only while the session shows that display as it did when the window opened:
// once the session is hidden, Apply and Restore defaults do nothing although the display kept its state.
TEST(ImageFrameTasks, ADisplaysWindowStopsWritingOnceTheSessionHides) {
    // The desktop session needs no document, so this test launches a bare shell and takes the
    // canvas from the display that the session shows.
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    settleWindows();
    ASSERT_TRUE(desktop.current());
    CanvasView& canvas = *desktop.current()->canvas;
    shell.app().histories().showImageFrame(canvas.model());
    settleWindows();
    ASSERT_EQ(shownFrameWindows().size(), 1);
    // QPointer makes it possible to check after the session hides that the window is still there,
    // instead of reading a deleted one.
    const QPointer<ImageFrameWindow> window(shownFrameWindows().first());
    EXPECT_TRUE(window->isCurrent());
    window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
    auto* width = window->findChild<QLineEdit*>(QStringLiteral("image-frame-width"));
    // Both controls now differ from the task, so a later Apply or Restore defaults that still
    // worked would leave a visible change.
    width->setText(QStringLiteral("9"));

    desktop.toggleVisibility();
    settleWindows();
    ASSERT_FALSE(desktop.visible());
    // Hiding the session does not close the window. It stays open but may no longer write, which
    // is what the following calls try out.
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isCurrent());
    // If this still worked, the width would go from the typed 9 back to its default.
    window->restoreDefaults();
    EXPECT_EQ(width->text(), "9") << "the controls stay as typed";
    window->apply();
    settleWindows();
    // The model itself never changed, so comparing scenes alone would not have stopped this Apply:
    // the window must also ask whether the session shows the display.
    EXPECT_FALSE(canvas.model().scene().imageFrame.has_value());

    if (window)
        window->close();
    desktop.endSession(true);
    settleWindows();
}

// Opening the window for a task that is no document first takes the annotation text being edited on its
// canvas; text still being composed keeps the window closed and says so.
TEST(ImageFrameTasks, OpeningForACaptureResultTakesItsTextFirst) {
    struct Case {
        const char* name;
        // Empty means that the text is being edited but nothing is composed; otherwise it is the
        // preedit text sent to the canvas.
        QString composing;
        bool opens;
        QStringList toasts;
    };
    const Case cases[] = {
        {"text being edited", QString(), true, {}},
        {"text being composed",
         QStringLiteral("ni"),
         false,
         {QStringLiteral("Confirm the text you are composing first.")}},
    };
    for (const Case& c : cases) {
        // A new shell for each case, so toasts from one cannot be counted in the next.
        ShellFixture shell;
        QImage base(90, 60, QImage::Format_ARGB32_Premultiplied);
        base.fill(Qt::darkGreen);
        shell.app().results().presentResult(CaptureResult{base, Scene(), Size{90, 60}, base, std::nullopt});
        auto* panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
        ASSERT_TRUE(panel && panel->content()) << c.name;
        CanvasView& canvas = panel->content()->canvas();
        canvas.model().selectTool(Tool::text);
        canvas.beginText(Mark(Tool::text, {Point{10, 10}}, QStringLiteral("hi"), canvas.model().style(), 1));
        ASSERT_TRUE(canvas.textSession()) << c.name;
        if (!c.composing.isEmpty()) {
            QInputMethodEvent composing(c.composing, {});
            QCoreApplication::sendEvent(&canvas, &composing);
        }

        shell.app().histories().showImageFrame(canvas.model());
        settleWindows();
        EXPECT_EQ(shownFrameWindows().size(), c.opens ? 1 : 0) << c.name;
        // Both directions matter: the session must end when the window opens, and must survive
        // when it is refused, or the user would lose the unfinished text.
        EXPECT_EQ(canvas.textSession() == nullptr, c.opens) << c.name;
        QStringList toasts;
        for (const auto& shown : shell.toasts.shown)
            toasts.append(shown.text);
        EXPECT_EQ(toasts, c.toasts) << c.name;

        for (ImageFrameWindow* window : shownFrameWindows())
            window->close();
        settleWindows();
        shell.app().results().dismissResult(panel);
        settleWindows();
    }
}

// A width still typed in the task's property bar is taken before the window takes the task's state, so
// the window opens current and its Apply writes to the task.
TEST(ImageFrameTasks, AValueTypedInThePropertyBarIsTakenBeforeTheWindowOpens) {
    enum class Task { document, captureResult };
    // Documents and results reach the window through different hosts, so the same steps run for
    // both. Only finding the canvas and the window that holds the property bar differs.
    for (const Task task : {Task::document, Task::captureResult}) {
        const char* name = task == Task::document ? "document" : "capture result";
        ShellFixture shell;
        QImage base(90, 60, QImage::Format_ARGB32_Premultiplied);
        base.fill(Qt::darkGreen);
        CanvasView* canvas = nullptr;
        QWidget* taskWindow = nullptr;
        CaptureResultPanel* panel = nullptr;
        if (task == Task::document) {
            ImageDocument* document =
                shell.app().openings().openImageDocument(base, QStringLiteral("/tmp/typed-frame.png"));
            ASSERT_TRUE(document) << name;
            document->window()->show();
            canvas = &document->canvas();
            taskWindow = document->window();
        } else {
            shell.app().results().presentResult(
                CaptureResult{base, Scene(), Size{90, 60}, base, std::nullopt});
            panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
            ASSERT_TRUE(panel && panel->content()) << name;
            canvas = &panel->content()->canvas();
            taskWindow = panel->window();
        }
        // The width typed for a selected arrow changes the scene, which is what the window has to show.
        SceneModel& model = canvas->model();
        model.selectTool(Tool::arrow);
        const Mark arrow(Tool::arrow, {Point{10, 10}, Point{60, 40}}, QString(), model.style(), 1);
        Scene scene = model.scene();
        scene.updateMarks([&](MarkList& marks) { marks.append(arrow); });
        // The arrow is selected in the same commit, so the property bar offers a line width that
        // applies to it.
        ASSERT_TRUE(model.commit(scene, QSet<QUuid>{arrow.id})) << name;
        settleWindows();
        // The bar is built anew as the style changes, so its field is looked up each time.
        const auto lineWidth = [taskWindow]() -> StyleValueField* {
            // isVisibleTo() asks whether the field would show if the task window did, so it skips
            // fields in hidden parts without needing the window itself on screen.
            for (StyleValueField* field : taskWindow->findChildren<StyleValueField*>())
                if (field->kind() == StyleValueKind::lineWidth && field->isVisibleTo(taskWindow))
                    return field;
            return nullptr;
        };
        StyleValueField* width = lineWidth();
        ASSERT_TRUE(width) << name;
        // If the width were already 7, taking the typed value would change nothing and the test
        // would prove nothing.
        ASSERT_NE(width->appliedValue(), std::optional<double>(7)) << name;
        width->setFocus();
        // Setting the text does not apply it: the field holds 7 while the arrow keeps its old
        // width, as when a user has typed but not yet confirmed.
        width->setText(QStringLiteral("7"));

        shell.app().histories().showImageFrame(canvas->model());
        // Checked before any events run, so the window has to open within the call. The pointer
        // below then shows that it also survives the changes that follow.
        ASSERT_EQ(shownFrameWindows().size(), 1) << name;
        const QPointer<ImageFrameWindow> window(shownFrameWindows().first());
        settleWindows();
        ASSERT_TRUE(window) << name;
        ASSERT_TRUE(lineWidth()) << name;
        EXPECT_EQ(lineWidth()->appliedValue(), std::optional<double>(7)) << name;
        // This fails if the order is reversed: a width taken after the window opened would change
        // the scene under it, and the window would be out of date from the start.
        EXPECT_TRUE(window->isCurrent()) << name;
        window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
        window->apply();
        settleWindows();
        EXPECT_TRUE(canvas->model().scene().imageFrame.has_value()) << name;

        for (ImageFrameWindow* open : shownFrameWindows())
            open->close();
        settleWindows();
        // Only one of the two kinds of task exists in each round, so one of these steps has
        // nothing to do.
        if (panel)
            shell.app().results().dismissResult(panel);
        for (ImageDocument* open : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete open;
        settleWindows();
    }
}

// Over a region capture the preview is the selected region cut from the frozen screen, framed; the
// final-size line counts the same pixels.
TEST(ImageFrameTasks, TheRegionPreviewShowsTheSelectedRegionFramed) {
    ShellFixture shell;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    // One display at scale 1 whose size in points equals its size in pixels, so the region's
    // coordinates can be used as pixel positions.
    backend->screens = {
        CaptureDisplayState{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    QImage screen(400, 300, QImage::Format_RGB32);
    screen.fill(Qt::white);
    // Paints x from 20 to 139 and y from 30 to 109, which is exactly the 120 by 80 region selected
    // below. The rest of the screen stays white.
    for (int y = 30; y < 110; ++y)
        for (int x = 20; x < 140; ++x)
            screen.setPixelColor(x, y, Qt::darkCyan);
    // The key is the display's number, the same 1 as in the display state above and in the capture
    // call.
    backend->displayImages.insert(1, screen);
    shell.services.captureBackend = backend;
    CaptureFlow& flow = shell.app().captureFlow();
    flow.capture(CaptureKind::region, 1u);
    spinUntil([&] { return flow.selectionPanel() != nullptr; }, 2000);
    RegionCaptureOverlay* overlay = flow.selectionPanel();
    ASSERT_TRUE(overlay);
    overlay->setSelectionRect(Rect(20, 30, 120, 80));
    CanvasView& canvas = overlay->canvas();
    // As the end of the user's drag leaves it: the region chosen, the canvas ready for annotations.
    canvas.setSelectionMode(false);

    shell.app().histories().showImageFrame(canvas.model());
    settleWindows();
    ASSERT_EQ(shownFrameWindows().size(), 1);
    ImageFrameWindow* window = shownFrameWindows().first();
    window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
    // The region of 120 by 80 with the default width of 4 on each side gives 128 by 88. Only the
    // end is compared, as a label comes before it.
    EXPECT_TRUE(window->finalSizeText().endsWith(QStringLiteral(": 128 \u00d7 88 px")))
        << window->finalSizeText().toStdString();
    window->preview();
    ASSERT_TRUE(
        spinUntil([&] { return !window->previewImage().isNull() || !window->errorText().isEmpty(); }));
    EXPECT_EQ(window->errorText(), QString());
    const QImage preview = window->previewImage();
    // A preview of the whole screen would be 408 by 308 with the same frame, so the size alone
    // tells the two apart.
    EXPECT_EQ(preview.size(), QSize(128, 88));
    // The middle of the preview, (64, 44), is (60, 40) inside the frame of 4 and so (80, 70) on
    // the screen, well within the painted area.
    EXPECT_EQ(preview.pixelColor(64, 44).rgb(), QColor(Qt::darkCyan).rgb()) << "the region, not the screen";

    // The window works on the overlay's model, so it is closed before the capture that owns the
    // overlay is cancelled.
    window->close();
    flow.cancelCapture();
    settleWindows();
}

} // namespace
} // namespace zavo::test
