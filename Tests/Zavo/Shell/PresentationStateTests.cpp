#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "ShellTestSupport.h"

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

} // namespace
} // namespace zavo
