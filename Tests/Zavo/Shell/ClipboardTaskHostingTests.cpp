#include "../Clipboard/ClipboardTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureResultPanel.h"
#include "Desktop/WindowLevel.h"
#include "Document/HideOnDeactivate.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "MemoryDefaults.h"
#include "Shell/CaptureResults.h"
#include "Shell/ClipboardTaskHosting.h"
#include "ShellTestSupport.h"

#include <QLabel>
#include <QTest>

namespace zavo::test {
namespace {

// A canvas with its own scene and no document, window or session behind it. The order of the
// fields matters: each is built from those above it, and destruction runs backwards, so the view
// goes before its model and the model before the notification center.
struct LooseCanvas {
    MemoryDefaults defaults;
    NotificationCenter center;
    CanvasSceneHistory* owned = new CanvasSceneHistory(std::make_unique<CanvasHistory>(Scene()), center);
    // The model takes ownership of the history here; `owned` stays behind as a plain pointer and
    // must not be deleted.
    SceneModel model{std::unique_ptr<SceneHistory>(owned), defaults, center};
    CanvasView canvas{model, Size{120, 80}, std::nullopt, center};
};

// A running desktop session that shows one canvas on display 7 while `connected`.
struct DisplayDesktop : DesktopControl {
    CanvasView* canvas = nullptr;
    bool connected = true, isPaused = false, annotate = false;
    // Stands for one uninterrupted run of the session. A new value means it was suspended in
    // between, even if all else looks the same afterwards.
    QUuid epoch = QUuid::createUuid();
    bool active() const override { return true; }
    bool paused() const override { return isPaused; }
    bool visible() const override { return true; }
    QUuid suspensionEpoch() const override { return epoch; }
    CanvasView* currentCanvas() const override { return canvas; }
    // Without a canvas this gives a list holding one null pointer, not an empty list.
    QList<QWidget*> overlayPanels() const override { return {canvas ? canvas->window() : nullptr}; }
    std::optional<std::uint32_t> displayOf(const CanvasView& c) const override {
        // Compares addresses, so a canvas other than the shown one has no display even while
        // `connected` is true.
        return connected && &c == canvas ? std::optional<std::uint32_t>(7) : std::nullopt;
    }
    void setMode(bool on) override { annotate = on; }
};

// The one pointer decides both answers: clearing `output` ends the session and takes its canvas
// away in the same step.
struct ScrollingOutput : LongCaptureControl {
    CanvasView* output = nullptr;
    bool active() const override { return output != nullptr; }
    QList<QWidget*> presentationWindows() const override { return {}; }
    CanvasView* outputCanvas() const override { return output; }
    void cancel() override {}
};

// The peers the application object hands its own hosting.
ClipboardTaskHosting::Peers hostingPeers(AppController& app) {
    // The values fill the struct by position, so their order has to follow the declaration of
    // `Peers`.
    return {app,
            app.documentRegistry(),
            app.sessions(),
            app.localizer(),
            Peer(app.presentation()),
            Peer(app.menus()),
            Peer(app.histories()),
            Peer(app.auxiliaries()),
            Peer(app.files()),
            Peer(app.workspace()),
            Peer(app.captureSession())};
}

// Adds a whole application to the clipboard window tests. The destructor body runs while `shell`
// still exists, which is why the cleanup sits there and not in the base class.
class ClipboardTaskHostingTest : public ClipboardWindowTest {
protected:
    ~ClipboardTaskHostingTest() override {
        // The controllers are inherited and would otherwise outlive `shell`, a member of this
        // class. They go first, while the application and the documents they may point to are
        // still there.
        controllers.clear();
        // Loops over a copy of the list, since deleting a document may change the registry's own.
        // Documents a test has deleted itself must have left the registry by now, or they would be
        // deleted twice.
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }
    ImageDocument& openShown() {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument& document =
            *shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/task.png"));
        document.window()->show();
        return document;
    }
    ShellFixture shell;
};

// Takes a target for each kind of task, changes that task, and expects the same target to be
// refused afterwards.
TEST_F(ClipboardTaskHostingTest, TheTargetHoldsOnlyWhileItsTaskIsTheSame) {
    ClipboardTaskHosting hosting(hostingPeers(shell.app()), &shell.app());
    auto desktop = std::make_unique<DisplayDesktop>();
    // The reference stays valid after the move below, because moving a unique_ptr hands over the
    // pointer and leaves the object where it is.
    DisplayDesktop& display = *desktop;
    shell.app().sessions().desktop = std::move(desktop);
    auto scrolling = std::make_unique<ScrollingOutput>();
    ScrollingOutput& longCapture = *scrolling;
    shell.app().sessions().longCapture = std::move(scrolling);
    LooseCanvas output, overlay;
    longCapture.output = &output.canvas;
    display.canvas = &overlay.canvas;

    struct Case {
        const char* name;
        // A function and not a pointer, so the canvas is looked up when its case runs. The result
        // panel, for one, is only presented at that moment.
        std::function<CanvasView*()> canvas;
        std::function<void()> change;
        std::function<void()> undo;
    };
    ImageDocument* document = &openShown();
    // A capture result in its panel; presenting the next one replaces it.
    const auto presentResult = [&]() -> CanvasView* {
        QImage base(120, 80, QImage::Format_ARGB32_Premultiplied);
        base.fill(Qt::darkGreen);
        shell.app().results().presentResult(CaptureResult{base, Scene(), Size{120, 80}, base, std::nullopt});
        auto* panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
        // Null when no panel came up or it has no content; the assertion in the loop then stops
        // the test.
        return panel && panel->content() ? &panel->content()->canvas() : nullptr;
    };
    const Case cases[] = {
        {"result panel replaced", presentResult, [&] { presentResult(); },
         [] {
         }},
        {"document closed", [&] { return &document->canvas(); }, [&] { delete document; },
         [] {
         }},
        {"scrolling output replaced", [&] { return &output.canvas; }, [&] { longCapture.output = nullptr; },
         [&] {
             longCapture.output = &output.canvas;
         }},
        {"desktop paused", [&] { return &overlay.canvas; }, [&] { display.isPaused = true; },
         [&] {
             display.isPaused = false;
         }},
        {"desktop suspended and resumed", [&] { return &overlay.canvas; },
         [&] { display.epoch = QUuid::createUuid(); },
         [] {
         }},
        {"display removed", [&] { return &overlay.canvas; }, [&] { display.connected = false; },
         [&] {
             display.connected = true;
         }},
    };
    // The cases share one application, so `undo` restores what a later case relies on. The new
    // epoch needs no undo: the next case takes a fresh target, which carries the new value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasView* canvas = c.canvas();
        ASSERT_NE(canvas, nullptr);
        const ClipboardImportTarget target = hosting.findTarget(canvas);
        // Checked once before the change as well, so that the null afterwards can only come from
        // the change.
        EXPECT_EQ(hosting.check(target), canvas);
        c.change();
        EXPECT_EQ(hosting.check(target), nullptr);
        c.undo();
    }
    // A canvas of no task at all is taken for a desktop canvas and refused: it is no display's.
    LooseCanvas stray;
    EXPECT_EQ(hosting.check(hosting.findTarget(&stray.canvas)), nullptr);
}

TEST_F(ClipboardTaskHostingTest, ThePickerInsertsIntoItsDocumentAndRefusesOnceItIsGone) {
    ClipboardTaskHosting hosting(hostingPeers(shell.app()), &shell.app());
    addText("first");
    addText("second");
    ImageDocument* document = &openShown();
    ClipboardHistoryController& picker = makeController(nullptr, true);
    // Lets the window count as shown, with isVisible() true, without appearing on the screen.
    picker.window()->setAttribute(Qt::WA_DontShowOnScreen);
    hosting.show(picker, &document->canvas());
    settle();
    ASSERT_TRUE(picker.window()->isVisible()) << "presented above the document";
    EXPECT_TRUE(picker.selectedIDs().isEmpty()) << "nothing checked on a new presentation";
    ASSERT_TRUE(picker.onImportSelection && picker.onInsertText);

    picker.onInsertText(QStringLiteral("hello"));
    EXPECT_EQ(document->canvas().model().tool(), Tool::text) << "the text tool holds it";
    EXPECT_TRUE(picker.isWindowClosed()) << "an insertion into the task closes the picker";

    // Shown again because the insertion above closed the picker.
    hosting.show(picker, &document->canvas());
    settle();
    // Copied while the document exists, so the late call is the one prepared for it, whatever
    // becomes of the picker's own member.
    const auto insert = picker.onInsertText;
    delete document;
    insert(QStringLiteral("late"));
    ASSERT_FALSE(shell.toasts.shown.empty());
    EXPECT_EQ(shell.toasts.shown.back().text,
              shell.app().localizer().string(QStringLiteral("Document changed. Try the action again.")));

    // An import into the gone task reports that nothing was applied.
    std::optional<bool> applied;
    picker.onImportSelection({ClipboardTaskItem::makeText(QStringLiteral("x"))},
                             OperationCancellation::make(),
                             [&](AsyncResult<bool> result) { applied = result.get(); });
    // There is no waiting here: the answer has to arrive during the call. Had it not, `applied`
    // would be empty, which does not equal false, and the test would fail.
    EXPECT_EQ(applied, false);
}

// The page without a task: the frontmost document is its target (a successful insert brings the document
// back); over a running desktop session it targets the current display's canvas, floats above its panels
// and hides when the program is left, until the panels have gone.
TEST_F(ClipboardTaskHostingTest, ThePageTargetsTheDocumentOrTheShownDesktop) {
    ClipboardTaskHosting hosting(hostingPeers(shell.app()), &shell.app());
    ClipboardHistoryController& page = makeController();
    page.window()->setAttribute(Qt::WA_DontShowOnScreen);
    ImageDocument& document = openShown();
    shell.app().documentRegistry().setActive(&document);
    hosting.show(page, nullptr);
    settle();
    EXPECT_EQ(platform::WindowLevel::of(page.window()), platform::WindowLevel::normal);
    EXPECT_FALSE(HideOnDeactivate::of(page.window()));
    ASSERT_TRUE(page.onInsertText);
    page.onInsertText(QStringLiteral("to the document"));
    EXPECT_EQ(document.canvas().model().tool(), Tool::text);
    EXPECT_FALSE(page.isWindowClosed()) << "the page stays; the document comes back";

    LooseCanvas overlay;
    overlay.canvas.setAttribute(Qt::WA_DontShowOnScreen);
    // The canvas has to be visible, as it is also the session's only overlay panel; hiding it
    // further down is what makes the panels go.
    overlay.canvas.show();
    auto desktop = std::make_unique<DisplayDesktop>();
    desktop->canvas = &overlay.canvas;
    DisplayDesktop& display = *desktop;
    shell.app().sessions().desktop = std::move(desktop);
    // With the document deleted, the display's canvas is what remains to be targeted.
    delete &document;
    hosting.show(page, nullptr);
    settle();
    EXPECT_EQ(platform::WindowLevel::of(page.window()), platform::WindowLevel::aboveCapturePanel);
    EXPECT_TRUE(HideOnDeactivate::of(page.window()));
    page.onInsertText(QStringLiteral("to the desktop"));
    EXPECT_TRUE(display.annotate) << "a desktop insert switches the session to Annotate";
    EXPECT_EQ(overlay.canvas.model().tool(), Tool::text);

    // The session ends: the page stays, an ordinary window.
    overlay.canvas.hide();
    // The session still answers active() with true, so the page's return to normal has to come
    // from the hidden panel. It may happen later in the event loop, hence the polling.
    EXPECT_TRUE(spinUntil([&] {
        return platform::WindowLevel::of(page.window()) == platform::WindowLevel::normal &&
               !HideOnDeactivate::of(page.window());
    }));
}

// A reminder that can be switched, with a topic once enabled.
struct SwitchedReminder : ReadingReminderControl {
    // The two flags are independent: switching off leaves `held` as it was, and setPaused() works
    // while off. A stray call from the card therefore shows up in `held`.
    bool on = false, held = false;
    int configured = 0;
    void resetCurrentEvent() override {}
    void closeSettingsWindow() override {}
    bool available() const override { return true; }
    QString statusCaption() const override {
        return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
    }
    bool enabled() const override { return on; }
    bool paused() const override { return held; }
    bool hasCurrentMatch() const override { return on; }
    void setEnabled(bool value) override { on = value; }
    void setPaused(bool value) override { held = value; }
    void showConfiguration(QWidget*) override { ++configured; }
};

TEST_F(ClipboardTaskHostingTest, ThePageCarriesTheNavigationAndTheReadingCard) {
    ClipboardTaskHosting hosting(hostingPeers(shell.app()), &shell.app());
    ClipboardHistoryController& page = makeController();
    page.window()->setAttribute(Qt::WA_DontShowOnScreen);
    ClipboardHistoryController& picker = makeController(nullptr, true);
    picker.window()->setAttribute(Qt::WA_DontShowOnScreen);
    hosting.show(page, nullptr);
    settle();
    ASSERT_TRUE(page.navigationContainer()->isVisibleTo(page.window()));
    EXPECT_TRUE(
        page.navigationContainer()->findChild<ActionButton*>(QStringLiteral("clipboard-return-home")));
    EXPECT_FALSE(picker.navigationContainer()) << "the picker has no navigation";
    EXPECT_FALSE(picker.readingCard());

    // The program's reminders start switched off; the configuration opens their settings window.
    ASSERT_TRUE(page.readingCard()->isVisibleTo(page.window()));
    EXPECT_EQ(page.readingStatus()->text(), "Disabled");
    EXPECT_FALSE(page.readingPause()->commandEnabled());
    page.readingCard()->findChild<ActionButton*>(QStringLiteral("clipboard-reading-configure"))->click();
    QWidget* settings = nullptr;
    // Found by object name among the top-level windows; the visibility check skips one of that
    // name that exists but is not open.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "personal-reading-settings" && window->isVisible())
            settings = window;
    ASSERT_TRUE(settings);
    // Stays above the page, also when asked again from the settings window itself.
    ASSERT_TRUE(EditingAuxiliaryPresentation::binding(settings));
    EXPECT_EQ(EditingAuxiliaryPresentation::binding(settings)->owner(), page.window());
    // Passes the settings window itself as the parent, which must not make it its own owner.
    shell.app().sessions().readingReminder->showConfiguration(settings);
    EXPECT_EQ(EditingAuxiliaryPresentation::binding(settings)->owner(), page.window());
    shell.app().sessions().readingReminder->closeSettingsWindow();
    // Reads the window after closing it, so closing has to hide it and not delete it at once.
    EXPECT_FALSE(settings->isVisible());

    auto reminder = std::make_unique<SwitchedReminder>();
    SwitchedReminder& reading = *reminder;
    // Replaces the application's own reminder, which is destroyed here, so the checks that use it
    // come before.
    shell.app().sessions().readingReminder = std::move(reminder);
    page.readingToggle()->click();
    EXPECT_TRUE(reading.on);
    EXPECT_EQ(page.readingStatus()->text(), "Enabled");
    EXPECT_EQ(page.readingToggle()->text(), "Disable");
    EXPECT_TRUE(page.readingPause()->commandEnabled());
    EXPECT_TRUE(page.readingCurrent()->commandEnabled());
    page.readingPause()->click();
    EXPECT_TRUE(reading.held);
    EXPECT_EQ(page.readingPause()->text(), "Resume");
    page.readingCard()->findChild<ActionButton*>(QStringLiteral("clipboard-reading-configure"))->click();
    EXPECT_EQ(reading.configured, 1);

    // The card follows the reminders' change notices, from them alone, once the page is shown again.
    hosting.show(page, nullptr);
    settle();
    const QString changed = QString::fromLatin1(ReadingReminderControl::didChangeNotification);
    reading.on = false;
    center.post(changed, &page);
    // `on` is already false, so a card that listened to any sender would say "Disabled" here.
    EXPECT_EQ(page.readingStatus()->text(), "Enabled") << "another sender's notice";
    center.post(changed, &reading);
    EXPECT_EQ(page.readingStatus()->text(), "Disabled");
    EXPECT_EQ(page.readingToggle()->text(), "Enable");

    // Reminders that went off unannounced are not resumed by the card's stale "Resume".
    reading.on = true;
    // `held` is still true from the earlier pause, so this notice brings the card back to enabled
    // and paused, where its button offers "Resume".
    center.post(changed, &reading);
    reading.on = false;
    page.readingPause()->click();
    // A resume would have called setPaused(false). `held` staying true shows that the click looked
    // at the current state, now off, and not at the button's text.
    EXPECT_TRUE(reading.held);
}

} // namespace
} // namespace zavo::test
