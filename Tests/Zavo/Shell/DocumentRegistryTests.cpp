/*
 * Runs the application controller with real image documents and checks that DocumentRegistry stays
 * in step with them. Opening a document has to add it to the lists, send one signal and one notice
 * and rebuild the menus once, and closing it has to undo the listing with the same announcements.
 * The first test sends every road through the same checks, and the second looks at the order of
 * the list and at the active document.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "ShellTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Every road by which a document opens goes through the registry: listed once, announced once (menu,
// notice, signal), shown when it comes forward, and gone from every list when its window closes.
TEST(DocumentRegistry, EveryOpeningRoadListsAnnouncesAndForgetsTheSameWay) {
    const QImage image = test::tracedImage(24, 16);
    // asynchronous marks the road whose document arrives in a later turn of the event loop. With
    // the others it is listed by the time the call returns.
    const struct {
        const char* name;
        std::function<void(AppController&)> open;
        bool asynchronous;
    } roads[] = {
        {"pasted image data", [&](AppController& app) { app.files().importImageData(test::encoded(image)); },
         true},
        {"image",
         [&](AppController& app) {
             app.openings().openImageDocument(image, QStringLiteral("/tmp/shot.png"));
         },
         false},
        {"capture",
         [&](AppController& app) {
             app.openings().openCaptureDocument(image, Scene(), std::nullopt, Tool::arrow);
         },
         false},
        {"practice", [](AppController& app) { app.help().openPractice(); }, false},
    };
    for (const auto& road : roads) {
        // A new fixture for each road, so the list starts empty and the expected counts are the
        // same for all.
        test::ShellFixture fixture;
        AppController& app = fixture.app();
        ASSERT_TRUE(app.applicationDidFinishLaunching()) << road.name;
        DocumentRegistry& registry = app.documentRegistry();
        // The spies, the observer and the menu baseline are set up after launching and before the
        // road is taken, so they count this opening alone.
        QSignalSpy changed(&registry, &DocumentRegistry::changed);
        QSignalSpy opened(&registry, &DocumentRegistry::opened);
        int notices = 0;
        const QUuid token = NotificationCenter::defaultCenter().addObserver(
            notices::documentsDidChange, &app, nullptr, [&](const Notification&) { ++notices; });
        const int builds = app.menus().menuBuilds();

        road.open(app);
        if (road.asynchronous) {
            ASSERT_TRUE(test::spinUntil([&] { return app.operations().isEmpty(); })) << road.name;
        }

        ASSERT_EQ(registry.documents().size(), 1u) << road.name;
        ASSERT_EQ(registry.imageDocuments().size(), 1) << road.name;
        ImageDocument* document = registry.imageDocuments().first();
        EXPECT_EQ(DocumentRegistry::imageDocument(*registry.documents().front()), document) << road.name;
        EXPECT_EQ(registry.documentOf(document->canvas()), document) << road.name;
        EXPECT_EQ(changed.count(), 1) << road.name;
        ASSERT_EQ(opened.count(), 1) << road.name;
        // The second argument of the signal is a flag, and it is true on each of these roads.
        EXPECT_TRUE(opened.first().at(1).toBool()) << road.name;
        EXPECT_EQ(notices, 1) << road.name;
        EXPECT_EQ(app.menus().menuBuilds(), builds + 1) << road.name;

        // Calls the close handler directly. The document object has to live on after it, because
        // the checks below still ask it for its canvas.
        document->windowWillClose();
        EXPECT_TRUE(registry.documents().empty()) << road.name;
        EXPECT_TRUE(registry.imageDocuments().isEmpty()) << road.name;
        EXPECT_EQ(registry.documentOf(document->canvas()), nullptr) << road.name;
        // One more than after opening: closing is announced once as well, like the notice and the
        // menu build below.
        EXPECT_EQ(changed.count(), 2) << road.name;
        EXPECT_EQ(notices, 2) << road.name;
        EXPECT_EQ(app.menus().menuBuilds(), builds + 2) << road.name;
        NotificationCenter::defaultCenter().removeObserver(token);
    }
}

// The list keeps the order documents opened in; the active document is whichever window became key
// last, and none once that document has gone.
TEST(DocumentRegistry, KeepsOpeningOrderAndForgetsTheActiveDocumentWithIt) {
    test::ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    DocumentRegistry& registry = app.documentRegistry();
    const QImage image = test::tracedImage(8, 8);
    // The image is handed over ready made, and the path serves for the name, so /tmp/second.png
    // shows as second.
    ImageDocument* first = app.openings().openImageDocument(image, QStringLiteral("/tmp/first.png"));
    ImageDocument* second = app.openings().openImageDocument(image, QStringLiteral("/tmp/second.png"));
    ImageDocument* third = app.openings().openImageDocument(image, QStringLiteral("/tmp/third.png"));
    ASSERT_EQ(registry.imageDocuments(), (QList<ImageDocument*>{first, second, third}));
    ASSERT_EQ(registry.documents().size(), 3u);
    EXPECT_EQ(registry.documents()[1]->displayName(), "second");

    registry.setActive(second);
    EXPECT_EQ(registry.active(), second);
    // Takes the document off the list but leaves the object alive, so the test deletes it itself
    // further down.
    registry.remove(second->id());
    EXPECT_EQ(registry.imageDocuments(), (QList<ImageDocument*>{first, third}));
    // With the middle entry gone, third moves from index 2 to 1 and the order is otherwise kept.
    EXPECT_EQ(registry.documents()[1]->displayName(), "third");
    // The active document was this one. Once the object is destroyed, active() has to give null
    // and not a pointer to what is gone.
    delete second;
    EXPECT_EQ(registry.active(), nullptr);
}

} // namespace
} // namespace zavo
