/*
 * Runs the pixel inspector command inside a whole application fixture and checks which image it
 * opens on and when it opens nothing. The picture is prepared asynchronously, so the tests that
 * start a preparation wait for the operations list to become empty before they judge the result.
 * That result is read from the inspector, whose window and workspace are null when nothing was
 * opened, and from the recorded toasts. What a test does between the command and the end of that
 * wait decides whether the picture is still valid or is dropped as stale.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureResult.h"
#include "Desktop/DesktopControl.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Inspectors/ImageInspectorController.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Settings/SettingsController.h"
#include "Shell/CaptureResults.h"
#include "Shell/SettingsSession.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QLineEdit>
#include <QTest>

namespace zavo {
namespace {

// With no image at all the command says so, rather than asking to finish a composition that is not
// there.
TEST(PixelInspectionHosting, WithoutAnImageSaysNoImageIsOpen) {
    test::ShellFixture fixture;
    AppController& app = fixture.app();
    EXPECT_EQ(app.inspectors().inspectorCanvas(), nullptr);
    app.inspectors().inspectCurrentCanvasPixels();
    ASSERT_EQ(fixture.toasts.shown.size(), 1u);
    EXPECT_EQ(fixture.toasts.shown[0].text, "No image open");
    EXPECT_EQ(fixture.toasts.shown[0].kind, TransientToastContent::Kind::warning);
    // No operation was started either: the command gave up before any preparation.
    EXPECT_TRUE(app.operations().isEmpty());
}

// Opens a one-colour 40 x 30 document and makes it the active one, which gives the inspector a
// canvas to work on. It keeps a reference to the fixture's application, so the fixture has to be
// declared before it and outlive it.
struct InspectionDocument {
    explicit InspectionDocument(test::ShellFixture& fixture) : app(fixture.app()) {
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        // An opaque colour reads back unchanged from premultiplied pixels: 10, 200, 171 is 0A, C8,
        // AB, the "#0AC8AB" expected below.
        image.fill(QColor(10, 200, 171));
        document = app.openings().openImageDocument(image, QStringLiteral("/tmp/inspected.png"));
        // Has to be set before show(): Qt then treats the window as visible without putting it on
        // the display.
        document->window()->setAttribute(Qt::WA_DontShowOnScreen);
        document->window()->show();
        // Activated by hand, so that no test depends on an activation event from the window
        // system.
        app.documentRegistry().setActive(document);
    }
    AppController& app;
    ImageDocument* document = nullptr;
};

TEST(PixelInspectionHosting, OpensTheInspectorOnTheRenderedDocument) {
    test::ShellFixture fixture;
    InspectionDocument open(fixture);
    AppController& app = open.app;
    ASSERT_EQ(app.inspectors().inspectorCanvas(), &open.document->canvas());
    app.inspectors().inspectCurrentCanvasPixels();
    EXPECT_TRUE(fixture.toasts.shown.empty());
    // The workspace appears only once the event loop has run, so it is polled for. The assertion
    // also guards the dereference that follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.inspectors().inspector().workspace() != nullptr; }, 10000));
    PixelInspectorWorkspace& workspace = *app.inspectors().inspector().workspace();
    EXPECT_EQ(workspace.canvas().image().size(), QSize(40, 30));
    // A sample is there without any pointer movement. Since all pixels have the same colour, the
    // text does not depend on which one was chosen.
    ASSERT_TRUE(workspace.sample());
    EXPECT_EQ(workspace.sample()->hex, "#0AC8AB");
    // The end of the operation is waited for separately, as the workspace alone does not prove
    // that the operation has left the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.operations().isEmpty(); }, 5000));
    app.inspectors().inspector().window()->close();
}

// A change of the canvas while the picture is prepared makes the picture stale: it is dropped.
TEST(PixelInspectionHosting, AChangeWhilePreparingDropsThePicture) {
    test::ShellFixture fixture;
    InspectionDocument open(fixture);
    AppController& app = open.app;
    app.inspectors().inspectCurrentCanvasPixels();
    SceneModel& model = open.document->model();
    // Works on a copy of the scene, which reaches the document only through commit(). The test
    // does not go back to the event loop between the command and that commit, so the change falls
    // into the preparation.
    Scene changed = model.scene();
    changed.updateMarks([](MarkList& marks) {
        marks.append(Mark(Tool::rectangle, {Point{1, 1}, Point{9, 9}}, QString(),
                          InkStyle(InkColor(1, 0, 0, 1), 2, 16, false, QStringLiteral("Helvetica")), 1));
    });
    ASSERT_TRUE(model.commit(changed));
    // Only when no operation is left does a null window mean that the picture was dropped; earlier
    // it could simply be unfinished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.operations().isEmpty(); }, 10000));
    EXPECT_EQ(app.inspectors().inspector().window(), nullptr);
}

// A value still being typed in a property field of the task window is committed before the picture is
// prepared, so the inspected image follows it and the command goes ahead.
TEST(PixelInspectionHosting, CommitsAFieldBeingTypedInBeforePreparing) {
    int committed = 0; // outlives the field
    test::ShellFixture fixture;
    InspectionDocument open(fixture);
    AppController& app = open.app;
    // Being a child of the document's window makes it a field of the task window, and that window
    // deletes it.
    auto* field = new QLineEdit(open.document->window());
    field->show();
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++committed; });
    field->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    // sendEvent delivers the key before it returns, so the uncommitted text can be checked on the
    // next line.
    QCoreApplication::sendEvent(field, &typed);
    ASSERT_TRUE(open.document->canvas().hasPendingPropertyField());

    app.inspectors().inspectCurrentCanvasPixels();
    // Checked before any event loop runs: the commit happens inside the command itself, and
    // exactly once.
    EXPECT_EQ(committed, 1);
    EXPECT_TRUE(fixture.toasts.shown.empty());
    EXPECT_FALSE(app.operations().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.operations().isEmpty(); }, 10000));
    ASSERT_NE(app.inspectors().inspector().window(), nullptr);
    app.inspectors().inspector().window()->close();
}

// Typing in a property field of the task window while the picture is prepared makes the picture stale.
TEST(PixelInspectionHosting, TypingInAFieldWhilePreparingDropsThePicture) {
    test::ShellFixture fixture;
    InspectionDocument open(fixture);
    AppController& app = open.app;
    auto* field = new QLineEdit(open.document->window());
    field->show();
    app.inspectors().inspectCurrentCanvasPixels();
    // The reverse order of the test above: the command comes first, then the typing. Nothing is
    // committed to the model here, so the unfinished text alone has to make the picture stale.
    field->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(field, &typed);
    ASSERT_TRUE(open.document->canvas().hasPendingPropertyField());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.operations().isEmpty(); }, 10000));
    EXPECT_EQ(app.inspectors().inspector().window(), nullptr);
    // The picture is dropped silently, without a message.
    EXPECT_TRUE(fixture.toasts.shown.empty());
}

// Settings' "Magnifier and color picker", as a user clicks it.
void clickMagnifier(AppController& app) {
    // The order matters: the section is shown before its controller is asked for, and the category
    // is selected before the button is looked up. An ASSERT in this helper leaves only the helper,
    // and the calling test goes on.
    app.workspace().showSection(ProductNavigationSection::settings);
    auto* session = dynamic_cast<SettingsSession*>(app.sessions().settings.get());
    ASSERT_TRUE(session && session->controller());
    session->controller()->selectCategory(SettingsController::Category::appearance);
    QCoreApplication::processEvents();
    auto* button = app.home()->findChild<ActionButton*>(QStringLiteral("settings-image-inspector"));
    ASSERT_NE(button, nullptr);
    button->performClick();
}

// The command inspects what the user looks at: a capture result over the document behind it, the
// desktop session's display while the session runs, and nothing while the session is hidden.
TEST(PixelInspectionHosting, InspectsTheCaptureResultThenTheDesktopSessionBeforeTheDocument) {
    // An empty inspected size means there is no fixed number to compare with: the display's size
    // is read from the canvas at run time, or nothing is inspected at all.
    const struct {
        const char* name;
        std::function<void(AppController&)> arrange;
        std::optional<QSize> inspected;
    } cases[] = {
        {"document", [](AppController&) {}, QSize(40, 30)},
        {"capture result",
         [](AppController& app) {
             QImage base(50, 20, QImage::Format_ARGB32_Premultiplied);
             base.fill(Qt::darkGreen);
             app.results().presentResult(CaptureResult{base, Scene(), Size{50, 20}, base, std::nullopt});
         },
         QSize(50, 20)},
        {"desktop session",
         [](AppController& app) { ASSERT_TRUE(app.sessions().desktop->show(std::nullopt)); }, std::nullopt},
        {"hidden desktop session",
         [](AppController& app) {
             ASSERT_TRUE(app.sessions().desktop->show(std::nullopt));
             app.sessions().desktop->toggleVisibility();
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellFixture fixture;
        InspectionDocument open(fixture);
        AppController& app = open.app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        // Set again after launching, so that the document is the active one whatever launching has
        // activated.
        app.documentRegistry().setActive(open.document);
        c.arrange(app);
        QCoreApplication::processEvents();
        // Taken before the click, while the arranged state is still untouched by the settings page
        // and the inspector.
        CanvasView* desktopCanvas =
            app.sessions().desktop->visible() ? app.sessions().desktop->currentCanvas() : nullptr;
        clickMagnifier(app);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.operations().isEmpty(); }, 10000));
        QCoreApplication::processEvents();
        PixelInspectorWorkspace* workspace = app.inspectors().inspector().workspace();
        // A hidden session is still active, which tells it apart from the first two cases, where
        // no session was started.
        const bool hidden = app.sessions().desktop->active() && !app.sessions().desktop->visible();
        if (hidden) {
            // Nothing to inspect: the command is off, and the document behind is not inspected.
            EXPECT_EQ(app.inspectors().inspectorCanvas(), nullptr);
            EXPECT_EQ(workspace, nullptr);
        } else {
            ASSERT_NE(workspace, nullptr);
            const QSize expected = c.inspected ? *c.inspected
                                               : QSize(int(desktopCanvas->logicalSize().width),
                                                       int(desktopCanvas->logicalSize().height));
            EXPECT_EQ(workspace->canvas().image().size(), expected);
            app.inspectors().inspector().window()->close();
        }
        // Takes down session and result panel before the fixture of this round is destroyed, so
        // the next case starts without them.
        app.sessions().desktop->end(true);
        if (QWidget* panel = app.results().resultPanel())
            app.results().dismissResult(panel);
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace zavo
