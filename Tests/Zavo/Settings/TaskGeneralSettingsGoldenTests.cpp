/*
 * Compares the task settings window with reference pictures in three languages and checks that its
 * rows fit at the minimum size. One parameterised test starts the app on a fake display, opens an
 * image document and a region capture, and takes four shots of the window over their two canvases.
 * A shot opens the window on a tab, waits for the preview, compares the picture, shrinks the
 * window and deletes it. The kit's shared services are switched to the fixture's localizer for the
 * test and put back when it ends.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Document/ImageDocument.h"
#include "GoldenImage.h"
#include "Kit/KitServices.h"
#include "Region/RegionCaptureOverlay.h"
#include "Settings/TaskGeneralSettingsController.h"

#include <QApplication>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace zavo {
namespace {

struct Language {
    LocaleChoice choice;
    // Becomes the last part of the reference name, as in task-settings-frame-en.
    const char* name;
};

class TaskSettingsGoldenTest : public ::testing::TestWithParam<Language> {};

// The window at its opening size, once its preview has rendered.
QImage picture(TaskGeneralSettingsController& controller) {
    controller.window()->resize(800, 700);
    // The preview renders while events are processed, so the picture is taken after that work has
    // ended. A grab made earlier could differ from run to run.
    test::spinUntil([&] { return controller.preview() && !controller.preview()->rendering(); }, 5000);
    QCoreApplication::processEvents();
    return controller.window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_P(TaskSettingsGoldenTest, TheThreePagesMatchTheirReferences) {
    test::ShellFixture shell;
    shell.services.showsWindows = true;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    // The fake display is set before the launch, so the app sees it from the start.
    backend->screens = {
        CaptureDisplayState{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    shell.services.captureBackend = backend;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    shell.localizer.setChoice(GetParam().choice);
    // The controls translate through the kit's services: they take the fixture's language for this test.
    const KitServices kit = KitServices::current();
    KitServices translated = kit;
    translated.localizer = &shell.localizer;
    KitServices::install(translated);
    // A destructor does the restoring, because a failed ASSERT returns early from the test. It
    // runs before the fixture is destroyed, so the kit never keeps a pointer to a dead localizer.
    struct Restore {
        KitServices kit;
        ~Restore() { KitServices::install(kit); }
    } restore{kit};
    QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 120, 200));
    ImageDocument* document =
        shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/golden.png"));
    ASSERT_TRUE(document);
    shell.app().capture(CaptureKind::region, 1u);
    // The selection panel appears some turns of the event loop after capture() returns, so the
    // test has to wait before it uses the canvas.
    ASSERT_TRUE(test::spinUntil([&] { return shell.app().captureFlow().selectionPanel() != nullptr; }, 2000));
    CanvasView& region = shell.app().captureFlow().selectionPanel()->canvas();
    region.setSelectionRect(Rect(100, 100, 160, 90));

    // An ASSERT in here leaves just this shot; the remaining ones still run.
    const auto shot = [&](CanvasView& canvas, int tab, const char* what) {
        shell.app().showTaskSettings(canvas, tab);
        TaskGeneralSettingsController* controller =
            TaskGeneralSettingsController::of(TaskGeneralSettingsController::windowOf(&canvas));
        ASSERT_TRUE(controller) << what;
        test::expectMatchesGolden(picture(*controller),
                                  QStringLiteral("Settings/task-settings-%1-%2")
                                      .arg(QString::fromLatin1(what), QString::fromLatin1(GetParam().name)));
        // At its minimum size the page scrolls, and no row reaches past its right edge.
        QWidget* window = controller->window();
        window->resize(window->minimumSize());
        // Nested layouts and the scroll area settle over several rounds of events, so a single
        // round could measure old positions.
        for (int turn = 0; turn < 6; ++turn)
            QCoreApplication::processEvents();
        auto* scroll = window->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll) << what;
        for (QWidget* part : scroll->widget()->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(scroll->widget()))
                continue;
            // The right edge is mapped into the scrolled page's coordinates, so nested widgets
            // compare directly with the viewport's width.
            const int right = part->mapTo(scroll->widget(), QPoint(part->width(), 0)).x();
            EXPECT_LE(right, scroll->viewport()->width())
                << what << " " << part->metaObject()->className() << " " << part->objectName().toStdString();
        }
        // Three shots share the document's canvas. Deleting the window makes the next one open
        // afresh at its own size instead of reusing the shrunken one.
        delete controller->window();
    };
    // The selection page is shot twice, for a region capture and for a document, because its
    // content depends on the kind of task.
    shot(region, 0, "selection");
    shot(document->canvas(), 1, "frame");
    shot(document->canvas(), 2, "output");
    shot(document->canvas(), 0, "document-selection");
    shell.app().cancelCapture();
    delete document;
}

INSTANTIATE_TEST_SUITE_P(Languages, TaskSettingsGoldenTest,
                         ::testing::Values(Language{LocaleChoice::english, "en"},
                                           Language{LocaleChoice::chinese, "zh"},
                                           Language{LocaleChoice::thai, "th"}));

} // namespace
} // namespace zavo
