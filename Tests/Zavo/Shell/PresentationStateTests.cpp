#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopControl.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "ImageSamples.h"
#include "Kit/OperationProgress.h"
#include "Shell/AppPresentation.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// A late result may come forward only over the very state it started from: the same current canvas at
// the same revision, with nothing being typed, composed or dragged on any task canvas.
TEST(PresentationState, TheCurrentCanvasAndInputInProgressDecideWhetherASnapshotHolds) {
    test::ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/state.png"));
    ASSERT_NE(document, nullptr);
    app.menus().currentCanvasProvider = [&] {
        return &document->canvas();
    };

    const DocumentPresentationContext before(app.presentation().presentationState(), false);
    EXPECT_TRUE(before.isCurrent(app.presentation().presentationState()));
    ASSERT_TRUE(document->model().commit(
        test::adding(document->model().scene(), test::markAt(Tool::rectangle, 5, 5))));
    EXPECT_FALSE(before.isCurrent(app.presentation().presentationState()));

    const DocumentPresentationContext edited(app.presentation().presentationState(), false);
    bool composing = true;
    document->canvas().markedFieldTextQuery = [&] {
        return composing;
    };
    EXPECT_FALSE(edited.isCurrent(app.presentation().presentationState()));
    composing = false;
    EXPECT_TRUE(edited.isCurrent(app.presentation().presentationState()));

    // Another canvas becoming current is a change too, even back to none.
    app.menus().currentCanvasProvider = nullptr;
    EXPECT_FALSE(edited.isCurrent(app.presentation().presentationState()));
    delete document;
}

// A panel that does not take the keyboard (the progress of an operation, a popup menu) may still become
// the active window; the user is at the document below it all the same, canvas included, so a late
// failure there still gets its alert.
TEST(PresentationState, APanelThatPassesTheKeyboardOnLeavesTheUserAtTheDocumentBelow) {
    test::ShellFixture fixture;
    fixture.services.showsWindows = true;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/below.png"));
    ASSERT_NE(document, nullptr);
    const auto activate = [](QWidget* window) {
        window->show();
        QApplication::setActiveWindow(window);
        return test::spinUntil([window] { return QGuiApplication::focusWindow() == window->windowHandle(); },
                               5000);
    };
    ASSERT_TRUE(activate(document->window()));
    const DocumentPresentationContext before(app.presentation().presentationState(), false);
    ASSERT_EQ(app.presentation().presentationState().model, &document->canvas());

    const struct {
        const char* name;
        Qt::WindowFlags flags;
    } panels[] = {
        {"progress panel", Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus},
        {"popup", Qt::Popup},
    };
    for (const auto& c : panels) {
        SCOPED_TRACE(c.name);
        QWidget panel(nullptr, c.flags);
        panel.resize(100, 40);
        ASSERT_TRUE(activate(&panel));
        const PresentationState now = app.presentation().presentationState();
        EXPECT_EQ(now.model, &document->canvas());
        EXPECT_TRUE(before.isCurrent(now));
        panel.hide();
        ASSERT_TRUE(activate(document->window()));
    }
    delete document;
}

// A file that arrives after the user hid the desktop layer or switched between Annotate and Operate
// opens behind what the user turned to; one that arrives with nothing changed comes forward.
TEST(PresentationState, AChangeOfTheDesktopSessionSendsALateFileToTheBackground) {
    // The toast table's words for the background notice.
    const QString background = QStringLiteral("Opened in the background. Find it in the Window menu.");
    const struct {
        const char* name;
        std::function<void(DesktopControl&)> change;
        bool forward;
    } cases[] = {
        {"nothing", [](DesktopControl&) {}, true},
        {"hide the layer", [](DesktopControl& desktop) { desktop.toggleVisibility(); }, false},
        {"switch to Operate", [](DesktopControl& desktop) { desktop.setMode(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellFixture fixture;
        AppController& app = fixture.app();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        DesktopControl& desktop = *app.sessions().desktop;
        ASSERT_TRUE(desktop.show(std::nullopt));
        test::spinUntil([] { return false; }, 100);
        // Which window the window manager makes active meanwhile is not what this is about.
        app.presentation().presentationProbe = [](PresentationState& state) {
            state.mainWindowNumber.reset();
            state.appIsActive = true;
            state.foregroundPID = state.ownPID;
        };
        const QString path = fixture.folder.filePath("late.png");
        ASSERT_TRUE(test::tracedImage(6, 4).save(path));
        fixture.toasts.shown.clear();
        app.files().loadURLs({path}, false, false);
        c.change(desktop);
        ASSERT_TRUE(test::spinUntil([&] { return app.operations().isEmpty(); }));
        test::spinUntil([] { return false; }, 30);
        EXPECT_EQ(app.documentRegistry().documents().size(), 1u);
        QStringList toasts;
        for (const auto& shown : fixture.toasts.shown)
            toasts.append(shown.text);
        EXPECT_EQ(toasts.contains(background), !c.forward) << toasts.join(", ").toStdString();
        desktop.end(true);
        for (ImageDocument* document : QList<ImageDocument*>(app.documentRegistry().imageDocuments()))
            delete document;
    }
}

} // namespace
} // namespace zavo
