#include "Canvas/CanvasEditActions.h"
#include "Canvas/CanvasPasteboard.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "ImageSamples.h"
#include "Kit/OperationProgress.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/CaptureSelectionDefaults.h"
#include "Shell/AppLongCapture.h"
#include "Shell/CaptureResults.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// Every task that shows a canvas without carrying the main menu: the capture result panel, the region
// overlay, a desktop display and the long screenshot's output, each made by the real application object
// over a fake 400 × 300 display.
enum class Host { resultPanel, regionOverlay, desktopDisplay, longOutput };
constexpr Host hosts[] = {Host::resultPanel, Host::regionOverlay, Host::desktopDisplay, Host::longOutput};

const char* nameOf(Host host) {
    switch (host) {
    case Host::resultPanel:
        return "result panel";
    case Host::regionOverlay:
        return "region overlay";
    case Host::desktopDisplay:
        return "desktop display";
    case Host::longOutput:
        return "long screenshot output";
    }
    return "";
}

struct TaskHost {
    explicit TaskHost(Host host) : host(host) {
        QGuiApplication::clipboard()->clear();
        backend->screens = {
            CaptureDisplayState{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        QImage frame(400, 300, QImage::Format_RGB32);
        frame.fill(Qt::white);
        backend->displayImages.insert(1, frame);
        shell.services.captureBackend = backend;
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        switch (host) {
        case Host::resultPanel: {
            QImage base(300, 200, QImage::Format_ARGB32_Premultiplied);
            base.fill(Qt::white);
            app().results().presentResult(CaptureResult{base, Scene(), Size{300, 200}, base, std::nullopt});
            auto* panel = qobject_cast<CaptureResultPanel*>(app().results().resultPanel());
            if (panel && panel->content()) {
                canvas = &panel->content()->canvas();
                keyTarget = canvas;
            }
            break;
        }
        case Host::regionOverlay: {
            // A remembered selection size opens the overlay on its region, ready to annotate.
            const CaptureSelectionDefaults remembered{120, 80, std::nullopt};
            shell.defaults->set(CaptureSelectionDefaults::key, json::dumpBytes(remembered.toJson()));
            app().captureFlow().capture(CaptureKind::region, 1u);
            spinUntil([this] { return app().captureFlow().selectionPanel() != nullptr; }, 2000);
            if (RegionCaptureOverlay* overlay = app().captureFlow().selectionPanel()) {
                canvas = &overlay->canvas();
                // Under the overlay's keyboard grab the window system hands every key to the overlay.
                keyTarget = overlay;
            }
            break;
        }
        case Host::desktopDisplay: {
            auto* desktop = dynamic_cast<DesktopController*>(app().sessions().desktop.get());
            if (desktop && desktop->show(std::nullopt) && desktop->current()) {
                canvas = desktop->current()->canvas;
                keyTarget = canvas;
            }
            break;
        }
        case Host::longOutput: {
            auto* session = dynamic_cast<AppLongCapture*>(app().sessions().longCapture.get());
            if (!session)
                break;
            LongCaptureController& controller = session->controller();
            app().menus().runCommand("capture-scrolling");
            if (!spinUntil([&] { return controller.selectionPanel() != nullptr; }))
                break;
            controller.selectionPanel()->findChild<CanvasView*>()->onSelection(Rect(10, 10, 100, 80));
            if (!spinUntil(
                    [&] { return controller.finishButton() && controller.finishButton()->isEnabled(); }))
                break;
            controller.complete();
            if (!spinUntil([&] { return controller.outputCanvas() != nullptr; }))
                break;
            canvas = controller.outputCanvas();
            // The output lives in no window: its keys are those of the long screenshot's window.
            keyTarget = controller.window();
            break;
        }
        }
        if (canvas)
            bringForward();
        shell.alerts.clear();
        shell.toasts.shown.clear();
    }
    ~TaskHost() {
        app().captureFlow().cancelCapture();
        if (QWidget* panel = app().results().resultPanel())
            app().results().dismissResult(panel);
        if (auto* session = dynamic_cast<AppLongCapture*>(app().sessions().longCapture.get()))
            session->controller().cancel();
        if (auto* desktop = dynamic_cast<DesktopController*>(app().sessions().desktop.get()))
            desktop->endSession(false);
        for (ImageDocument* document : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete document;
        QGuiApplication::clipboard()->clear();
        QCoreApplication::processEvents();
    }

    // Makes the task the one the keys go to, as the user's click would: a desktop display takes the
    // keyboard through its session, in Annotate mode.
    void bringForward() {
        if (host == Host::desktopDisplay)
            dynamic_cast<DesktopController&>(*app().sessions().desktop).setMode(true);
        QWidget* window = keyTarget->window();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        if (canvas->isVisible())
            canvas->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(QApplication::activeWindow(), window);
    }
    AppController& app() { return shell.app(); }
    SceneModel& model() { return canvas->model(); }
    const Scene& scene() { return model().scene(); }
    // The undo steps the task's history holds: a desktop display's are the session's.
    qsizetype steps() {
        if (host == Host::desktopDisplay)
            return dynamic_cast<DesktopController&>(*app().sessions().desktop).sceneHistory().cursor();
        return dynamic_cast<CanvasSceneHistory&>(model().history()).canvas().undoCursor();
    }
    // Ctrl and `key`, as the user presses them over the task.
    void press(Qt::Key key) { QTest::keyClick(keyTarget, key, Qt::ControlModifier); }
    // The paste's work, if any, has ended: images are decoded in the background.
    bool settle() {
        spinUntil([] { return false; }, 200);
        const bool ended = spinUntil([this] { return app().operations().isEmpty(); }, 10000);
        spinUntil([] { return false; }, 30);
        return ended;
    }
    QStringList toasts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }

    Host host;
    ShellFixture shell;
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    CanvasView* canvas = nullptr;
    QWidget* keyTarget = nullptr;
};

void offer(const QMap<QString, QByteArray>& contents) {
    auto* data = new QMimeData;
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        data->setData(it.key(), it.value());
    QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray clipboardData(const QString& type) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(type) ? data->data(type) : QByteArray();
}

const Mark* onlyMark(const Scene& scene) {
    return scene.marks().size() == 1 ? &scene.marks().first() : nullptr;
}

// A rectangle selected in an image document goes out with the document's Ctrl+C (its Edit menu) and
// comes into every other task with that task's own Ctrl+V: 16 points right of and below where it was,
// selected, as one undoable step. Ctrl+A there selects it with whatever else the task holds, and Ctrl+X
// takes the selection out again onto the clipboard.
TEST(CanvasEditKeys, ARectangleCopiedInADocumentArrivesWithCtrlVOnEveryTask) {
    for (const Host host : hosts) {
        SCOPED_TRACE(nameOf(host));
        TaskHost task(host);
        ASSERT_TRUE(task.canvas);
        QImage image(240, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument* document =
            task.app().openings().openImageDocument(image, QStringLiteral("/tmp/a.png"));
        ASSERT_TRUE(document);
        const Mark rectangle(Tool::rectangle, {Point{10, 10}, Point{40, 30}}, QString(), plainStyle(), 1);
        ASSERT_TRUE(document->model().commit(adding(document->model().scene(), rectangle),
                                             QSet<QUuid>{rectangle.id}));
        QWidget* documentWindow = document->canvas().window();
        documentWindow->show();
        documentWindow->activateWindow();
        QApplication::setActiveWindow(documentWindow);
        document->canvas().setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&document->canvas(), Qt::Key_C, Qt::ControlModifier);
        ASSERT_FALSE(clipboardData(CanvasPasteboard::objectType).isEmpty());

        // The document steps aside, as when the user turns to the task.
        documentWindow->hide();
        task.bringForward();
        const qsizetype before = task.steps();
        task.press(Qt::Key_V);
        ASSERT_TRUE(task.settle());
        ASSERT_TRUE(onlyMark(task.scene()));
        const Mark pasted = *onlyMark(task.scene());
        EXPECT_NE(pasted.id, rectangle.id);
        EXPECT_EQ(pasted.points, (QList<Point>{Point{26, 26}, Point{56, 46}}));
        EXPECT_EQ(task.model().selected(), QSet<QUuid>{pasted.id});
        EXPECT_EQ(task.steps(), before + 1);
        EXPECT_EQ(document->model().scene().marks().size(), 1);

        task.model().setSelected({});
        task.press(Qt::Key_A);
        QGuiApplication::clipboard()->clear();
        task.press(Qt::Key_X);
        EXPECT_TRUE(task.scene().marks().isEmpty());
        const Scene cut =
            CanvasPasteboard::decodedSelection(clipboardData(CanvasPasteboard::objectType), Size{400, 300});
        EXPECT_EQ(cut.marks().size(), 1);
        EXPECT_EQ(task.steps(), before + 2);
        EXPECT_TRUE(task.shell.alerts.empty());
    }
}

// Ctrl+C with nothing selected hands the copy to the task (its picture, or its region), never the
// objects; with a selection it copies only the objects.
TEST(CanvasEditKeys, CtrlCCopiesTheSelectionElseWhatTheTaskCopies) {
    TaskHost task(Host::resultPanel);
    ASSERT_TRUE(task.canvas);
    const Mark box(Tool::rectangle, {Point{20, 20}, Point{60, 50}}, QString(), plainStyle(), 1);
    ASSERT_TRUE(task.model().commit(adding(task.scene(), box), QSet<QUuid>{box.id}));
    task.press(Qt::Key_C);
    EXPECT_FALSE(clipboardData(CanvasPasteboard::objectType).isEmpty());
    EXPECT_TRUE(clipboardData(QStringLiteral("image/png")).isEmpty());

    task.model().setSelected({});
    task.press(Qt::Key_C);
    EXPECT_TRUE(spinUntil([] { return !clipboardData(QStringLiteral("image/png")).isEmpty(); }, 10000));
    EXPECT_TRUE(clipboardData(CanvasPasteboard::objectType).isEmpty());
}

// What the clipboard may hold when Ctrl+V is pressed over a task. Images and text are the task's to take
// (as a sticker, a new image document, or the text tool's next text); the program's own objects are the
// canvas's, rescaled from the pixels of the canvas they were copied on; broken images are reported and
// change nothing. Whatever comes in comes in once, as one undoable step.
TEST(CanvasEditKeys, CtrlVOnEachTaskTakesWhatTheClipboardHolds) {
    QImage wide(40'000, 1, QImage::Format_Mono);
    wide.fill(0);
    const QByteArray picture = encoded(tracedImage(40, 30));
    // Copied on a canvas of two image pixels per point: a rectangle from (10, 10) to (40, 30), 4 wide.
    Mark copied(Tool::rectangle, {Point{10, 10}, Point{40, 30}}, QString(), plainStyle(), 1);
    copied.style.width = 4;
    const QByteArray objects = CanvasPasteboard::encodedSelection(adding(Scene(), copied).pixelScaled(2));

    enum class Outcome { sticker, document, pendingText, objects, alert, noImageToast, nothing };
    struct Case {
        const char* name;
        QMap<QString, QByteArray> contents;
        // What the image and text cases give; objects are the canvas's own on every task.
        Outcome capturePanel;
        Outcome desktop;
        Outcome longOutput;
        const char* alert = nullptr;
    };
    const std::vector<Case> cases{
        {"PNG", {{"image/png", picture}}, Outcome::sticker, Outcome::document, Outcome::nothing},
        {"damaged PNG",
         {{"image/png", picture.left(60)}},
         Outcome::alert,
         Outcome::alert,
         Outcome::nothing,
         "could not be decoded"},
        {"0-byte PNG",
         {{"image/png", QByteArray()}},
         Outcome::alert,
         Outcome::alert,
         Outcome::nothing,
         "could not be decoded"},
        {"huge image",
         {{"image/png", encoded(wide)}},
         Outcome::alert,
         Outcome::alert,
         Outcome::nothing,
         "exceeds the safety limit"},
        {"text only",
         {{"text/plain", "pasted words"}},
         Outcome::pendingText,
         Outcome::noImageToast,
         Outcome::nothing},
        {"objects of a canvas at twice the pixels",
         {{CanvasPasteboard::objectType, objects}},
         Outcome::objects,
         Outcome::objects,
         Outcome::objects},
    };
    for (const Host host : hosts)
        for (const Case& c : cases) {
            SCOPED_TRACE(nameOf(host));
            SCOPED_TRACE(c.name);
            TaskHost task(host);
            ASSERT_TRUE(task.canvas);
            const Outcome expected = host == Host::desktopDisplay ? c.desktop
                                     : host == Host::longOutput   ? c.longOutput
                                                                  : c.capturePanel;
            const Scene before = task.scene();
            const qsizetype steps = task.steps();
            const std::size_t documents = task.app().documentRegistry().documents().size();
            offer(c.contents);
            task.press(Qt::Key_V);
            ASSERT_TRUE(task.settle());
            // The picture is decoded away from the window's thread, which a busy machine may reach only
            // after the operations were seen to be empty.
            if (expected == Outcome::document)
                spinUntil([&] { return task.app().documentRegistry().documents().size() > documents; },
                          10000);

            const bool changes = expected == Outcome::sticker || expected == Outcome::objects;
            EXPECT_EQ(task.steps(), steps + (changes ? 1 : 0));
            EXPECT_EQ(task.scene().stickers().size(), expected == Outcome::sticker ? 1 : 0);
            EXPECT_EQ(task.scene().marks().size(), expected == Outcome::objects ? 1 : 0);
            EXPECT_EQ(task.app().documentRegistry().documents().size(),
                      documents + (expected == Outcome::document ? 1 : 0));
            EXPECT_EQ(task.model().tool() == Tool::text, expected == Outcome::pendingText);
            EXPECT_EQ(task.toasts(), expected == Outcome::noImageToast
                                         ? QStringList{QStringLiteral("No image on clipboard")}
                                         : QStringList());
            if (expected == Outcome::alert) {
                ASSERT_EQ(task.shell.alerts.size(), 1u);
                EXPECT_TRUE(task.shell.alerts[0].second.contains(QString::fromLatin1(c.alert)))
                    << task.shell.alerts[0].second.toStdString();
            } else {
                EXPECT_TRUE(task.shell.alerts.empty());
            }
            if (expected == Outcome::objects) {
                const Mark* pasted = onlyMark(task.scene());
                ASSERT_TRUE(pasted);
                // The same image pixels, in this canvas's points, moved by 16 points.
                const double scale = task.model().stylePixelScale();
                EXPECT_EQ(pasted->points, (QList<Point>{Point{20 / scale + 16, 20 / scale + 16},
                                                        Point{80 / scale + 16, 60 / scale + 16}}));
                EXPECT_EQ(pasted->style.width, 8 / scale);
            }
            if (expected == Outcome::sticker) {
                EXPECT_EQ(task.model().selected(), QSet<QUuid>{task.scene().stickers().first().id});
            }
            if (changes) {
                task.model().undo();
                EXPECT_EQ(task.scene().marks().size(), before.marks().size());
                EXPECT_EQ(task.scene().stickers().size(), before.stickers().size());
            }
        }
}

} // namespace
} // namespace zavo::test
