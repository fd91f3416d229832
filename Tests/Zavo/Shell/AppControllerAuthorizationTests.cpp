/*
 * Tests when a launched application registers itself as a login item, and when it is ready to
 * present an authorization notice. The login item tests set the platform services and stored
 * wishes first, launch afterwards, and read the result from a counter that the registration
 * callback raises. The notice test builds a new application for each row, launches it with a
 * document open and the home window active, applies one interruption, brings the window back in
 * front and then compares the answer with the row's expectation.
 */
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Settings/LoginItemMonitor.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using Status = platform::LoginItemStatus;

// Launches with a login item that is never registered, and counts what the launch made of it.
struct LoginItemLaunch {
    // Both callbacks are set before launch() first asks the fixture for its application. The
    // registration callback keeps a pointer to this object, so a LoginItemLaunch has to stay where
    // it was built and must not be copied or moved.
    explicit LoginItemLaunch(std::optional<bool> installed) {
        fixture.services.installedProgram = installed;
        // The status stays notRegistered even after a registration, so a repeated check meets the
        // same state as the first one.
        fixture.services.loginItemStatus = [] {
            return Status::notRegistered;
        };
        fixture.services.registerLoginItem = [this] {
            ++registrations;
        };
    }
    void launch() {
        EXPECT_TRUE(fixture.app().applicationDidFinishLaunching());
        // The launch queues its first check on the event loop.
        QCoreApplication::processEvents();
    }
    test::ShellFixture fixture;
    int registrations = 0;
};

TEST(AppControllerAuthorization, AnInstalledProgramRegistersItsLoginItemOnceAfterLaunch) {
    LoginItemLaunch run(true);
    run.fixture.app().authorization().checkLoginItemAuthorization(true);
    EXPECT_EQ(run.registrations, 0) << "nothing is checked before launch has finished";
    run.launch();
    EXPECT_EQ(run.registrations, 1);
    // A second check finds the program still unregistered, yet the count stays at 1: one
    // registration is made, not one for each check.
    run.fixture.app().authorization().checkLoginItemAuthorization(true);
    EXPECT_EQ(run.registrations, 1);
    EXPECT_EQ(run.fixture.app().authorization().loginItemMonitor().previousStatus(), Status::notRegistered);
}

TEST(AppControllerAuthorization, ABuildTreeCopyOrAWishTurnedOffRegistersNothing) {
    LoginItemLaunch buildTree(false);
    buildTree.launch();
    EXPECT_EQ(buildTree.registrations, 0);
    // An empty previous status shows that the monitor recorded no status at all here, where the
    // installed program above ends with notRegistered.
    EXPECT_FALSE(buildTree.fixture.app().authorization().loginItemMonitor().previousStatus());

    LoginItemLaunch unwished(true);
    // The wish must be stored before launch(), because the first check already runs inside it.
    // With installed set to true, the wish is the only difference from the test that registers.
    ASSERT_TRUE(unwished.fixture.defaults->set("launchAtLoginDesired", false));
    unwished.launch();
    EXPECT_EQ(unwished.registrations, 0);
    EXPECT_EQ(unwished.fixture.app().authorization().authorizationGuideRequests(), 0);
}

// Reports a running capture and nothing else: it has no windows and no canvas, so that active()
// alone can change the answer. cancel() leaves it active.
struct ActiveLongCapture : LongCaptureControl {
    bool active() const override { return true; }
    QList<QWidget*> presentationWindows() const override { return {}; }
    CanvasView* outputCanvas() const override { return nullptr; }
    void cancel() override {}
};

// A notice opens the guide by itself only while the user idles on the start page of the home window:
// each row interrupts that idle state in one way, with the home window still active in front.
TEST(AppControllerAuthorization, ANoticeWaitsWhileTheUserIsBusy) {
    struct Busy {
        const char* name;
        std::function<void(AppController&, ImageDocument&)> interrupt;
        bool canPresent;
    };
    // Holds the operation beyond the callback that starts it, so that it is still running when the
    // answer is read. It is declared ahead of the table because a row's callback refers to it.
    std::shared_ptr<OperationProgress> kept;
    const Busy cases[] = {
        {"idle on the start page", [](AppController&, ImageDocument&) {}, true},
        {"the program is quitting", [](AppController& app, ImageDocument&) { app.quit().setQuitting(true); },
         false},
        {"a long screenshot runs",
         [](AppController& app, ImageDocument&) {
             app.sessions().longCapture = std::make_unique<ActiveLongCapture>();
         },
         false},
        {"a background operation runs",
         [&kept](AppController& app, ImageDocument&) {
             kept = app.operations().beginOperation(QStringLiteral("Exporting image…"), QString());
         },
         false},
        {"a document's field composes",
         [](AppController&, ImageDocument& document) {
             // The query is replaced to report composing text, which spares the test a real input
             // method.
             document.canvas().markedFieldTextQuery = [] {
                 return true;
             };
         },
         false},
        {"a document's canvas selects a region",
         [](AppController&, ImageDocument& document) { document.canvas().setSelectionMode(true); }, false},
        {"text is typed on the home window",
         [](AppController& app, ImageDocument&) {
             // The home window is the field's parent, so the focus stays within that window and
             // the field is deleted with it.
             auto* field = new QLineEdit(app.home());
             field->show();
             field->setFocus();
         },
         false},
        {"a read-only field has the focus",
         [](AppController& app, ImageDocument&) {
             auto* field = new QLineEdit(app.home());
             // The counterpart of the row above: the focus sits in the same kind of field, but
             // nothing can be typed there, so a notice may still present itself.
             field->setReadOnly(true);
             field->show();
             field->setFocus();
         },
         true},
        {"another page of the home window",
         [](AppController& app, ImageDocument&) {
             app.workspace().showSection(ProductNavigationSection::screenshots);
         },
         false},
    };
    for (const Busy& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each row keeps a quitting flag, a long capture or a focused field
        // from reaching the next row.
        test::ShellFixture fixture;
        // The operation ends with its row, while the application that runs it is still there.
        const auto release = qScopeGuard([&kept] { kept.reset(); });
        AppController& app = fixture.app();
        EXPECT_FALSE(app.authorization().canPresentAuthorizationNotice()) << "before launch";
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/notice.png"));
        ASSERT_NE(document, nullptr);
        WorkspaceWindow* home = app.home();
        ASSERT_NE(home, nullptr);
        home->show();
        home->activateWindow();
        QApplication::setActiveWindow(home);
        // Activation arrives through the event loop, so both the window and the application state
        // are awaited before the interruption is applied.
        ASSERT_TRUE(test::spinUntil([&] {
            return home->isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive;
        }));
        c.interrupt(app, *document);
        // The home window is brought back in front, so that only the interruption tells.
        home->activateWindow();
        QApplication::setActiveWindow(home);
        ASSERT_TRUE(test::spinUntil([&] { return home->isActiveWindow(); }));
        EXPECT_EQ(app.authorization().canPresentAuthorizationNotice(), c.canPresent);
        home->hide();
        // The document is deleted while its application still exists, as the fixture ends only
        // with the iteration.
        delete document;
    }
}

} // namespace
} // namespace zavo
