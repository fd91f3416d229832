/*
 * Drives the zoom of an open image document through key presses and button clicks and checks that
 * both give the same canvas zoom. The fixture launches the application, opens a small image and
 * focuses its canvas. The test then runs a table of key combinations twice, before and after the
 * document's interface is rebuilt, resetting the zoom ahead of each action.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Shell/DocumentOpenings.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// A failed assertion in SetUp makes GoogleTest skip the test body, so the tests can use document
// without a null check.
struct ImageDocumentZoomKeys : ::testing::Test {
    test::ShellFixture fixture;
    ImageDocument* document = nullptr;

    void SetUp() override {
        fixture.services.showsWindows = true;
        AppController& app = fixture.app();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        QImage image(400, 300, QImage::Format_RGB32);
        // QImage leaves the pixels of a new image uninitialized, so they are filled before use.
        image.fill(Qt::white);
        document = app.openings().openImageDocument(image, QStringLiteral("/tmp/Zoomed.png"));
        ASSERT_TRUE(document);
        QApplication::setActiveWindow(document->window());
        document->canvas().setFocus();
    }
};

// The keys of the zoom commands, as a keyboard sends them with and without Shift, act on the window's
// canvas as its zoom buttons do, also after the bar holding the buttons is built again.
TEST_F(ImageDocumentZoomKeys, ControlEqualsPlusAndMinusZoomAsTheButtonsDo) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool in;
    } cases[] = {
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, true},
        {"Ctrl++", Qt::Key_Plus, Qt::ControlModifier, true},
        {"Ctrl+Shift+=", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, true},
        {"Ctrl+Shift+= read as =", Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, true},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, false},
    };
    // This reference is held across rebuildUI(), so the canvas must outlive a rebuild. The button
    // is looked up again for each case instead.
    CanvasView& canvas = document->canvas();
    for (const bool rebuilt : {false, true}) {
        if (rebuilt)
            document->rebuildUI();
        for (const auto& c : cases) {
            // Without the reset the steps would compound: two zooms in from 1 would give 1.5625,
            // not 1.25.
            document->setZoom(1);
            QTest::keyClick(&canvas, c.key, c.modifiers);
            EXPECT_DOUBLE_EQ(canvas.zoom(), c.in ? 1.25 : 1 / 1.25) << c.name << (rebuilt ? ", rebuilt" : "");
            auto* button = document->window()->findChild<ActionButton*>(
                c.in ? QStringLiteral("image-zoom-in") : QStringLiteral("image-zoom-out"));
            ASSERT_NE(button, nullptr);
            document->setZoom(1);
            button->click();
            EXPECT_DOUBLE_EQ(canvas.zoom(), c.in ? 1.25 : 1 / 1.25) << c.name << " button";
        }
    }
    // Without Control the keys stay the canvas's.
    document->setZoom(1);
    QTest::keyClick(&canvas, Qt::Key_Minus);
    QTest::keyClick(&canvas, Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(canvas.zoom(), 1);
}

} // namespace
} // namespace zavo
