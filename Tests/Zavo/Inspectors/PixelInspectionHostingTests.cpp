#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Inspectors/ImageInspectorController.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Shell/TaskInspectors.h"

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
    EXPECT_TRUE(app.operations().isEmpty());
}

struct InspectionDocument {
    explicit InspectionDocument(test::ShellFixture& fixture) : app(fixture.app()) {
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(10, 200, 171));
        document = app.openings().openImageDocument(image, QStringLiteral("/tmp/inspected.png"));
        document->window()->setAttribute(Qt::WA_DontShowOnScreen);
        document->window()->show();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.inspectors().inspector().workspace() != nullptr; }, 10000));
    PixelInspectorWorkspace& workspace = *app.inspectors().inspector().workspace();
    EXPECT_EQ(workspace.canvas().image().size(), QSize(40, 30));
    ASSERT_TRUE(workspace.sample());
    EXPECT_EQ(workspace.sample()->hex, "#0AC8AB");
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
    Scene changed = model.scene();
    changed.updateMarks([](MarkList& marks) {
        marks.append(Mark(Tool::rectangle, {Point{1, 1}, Point{9, 9}}, QString(),
                          InkStyle(InkColor(1, 0, 0, 1), 2, 16, false, QStringLiteral("Helvetica")), 1));
    });
    ASSERT_TRUE(model.commit(changed));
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
    auto* field = new QLineEdit(open.document->window());
    field->show();
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++committed; });
    field->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(field, &typed);
    ASSERT_TRUE(open.document->canvas().hasPendingPropertyField());

    app.inspectors().inspectCurrentCanvasPixels();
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
    field->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(field, &typed);
    ASSERT_TRUE(open.document->canvas().hasPendingPropertyField());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.operations().isEmpty(); }, 10000));
    EXPECT_EQ(app.inspectors().inspector().window(), nullptr);
    EXPECT_TRUE(fixture.toasts.shown.empty());
}

} // namespace
} // namespace zavo
