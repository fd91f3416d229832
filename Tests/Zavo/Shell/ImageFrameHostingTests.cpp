#include "Canvas/CanvasView.h"
#include "Capture/CaptureResult.h"
#include "Capture/CaptureResultPanel.h"
#include "Document/ImageDocument.h"
#include "Document/ImageFrameStyle.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Properties/ImageFrameWindow.h"
#include "Shell/CaptureResults.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// One shown document of the program as it starts, whose image frame window is opened from its
// command menu as a user opens it.
struct ImageFrameHosting : ::testing::Test {
    ImageFrameHosting() {
        QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document = shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/framed.png"));
        document->window()->show();
    }
    ~ImageFrameHosting() override {
        // The task's other windows go before the task does, as they go when its window closes.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != document->window())
                window->close();
        settle();
        for (ImageDocument* open : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete open;
    }

    void chooseImageFrame() {
        std::unique_ptr<QMenu> menu(document->makeCommandMenu());
        for (QAction* item : menu->actions())
            if (item->text() == QLatin1String("Image frame"))
                return item->trigger();
        ADD_FAILURE() << "no Image frame command";
    }
    static QList<ImageFrameWindow*> frameWindows() {
        QList<ImageFrameWindow*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<ImageFrameWindow*>(window); frame && frame->isVisible())
                windows.append(frame);
        return windows;
    }
    static void settle() {
        spinUntil([] { return false; }, 30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }

    ShellFixture shell;
    ImageDocument* document = nullptr;
};

TEST_F(ImageFrameHosting, OpeningAgainBringsBackTheSameWindowUntilTheTaskChanges) {
    chooseImageFrame();
    ASSERT_EQ(frameWindows().size(), 1);
    ImageFrameWindow* first = frameWindows().first();
    auto* width = first->findChild<QLineEdit*>(QStringLiteral("image-frame-width"));
    width->setText(QStringLiteral("12"));
    chooseImageFrame();
    settle();
    ASSERT_EQ(frameWindows(), QList<ImageFrameWindow*>{first});
    EXPECT_EQ(width->text(), "12") << "the typed width is kept";

    // Once the task moved on, the window shows the task as it is now.
    Scene scene = document->model().scene();
    scene.nextNumber = 7;
    ASSERT_TRUE(document->model().commit(scene));
    chooseImageFrame();
    settle();
    ASSERT_EQ(frameWindows().size(), 1);
    EXPECT_EQ(frameWindows().first()->findChild<QLineEdit*>(QStringLiteral("image-frame-width"))->text(),
              "4.0");
}

TEST_F(ImageFrameHosting, TextBeingComposedInTheCanvasKeepsTheWindowClosedAndSaysSo) {
    document->model().selectTool(Tool::text);
    document->canvas().beginText(Mark(Tool::text, {Point{10, 10}}, QString(), document->model().style(), 1));
    ASSERT_TRUE(document->canvas().textSession());
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&document->canvas(), &composing);
    chooseImageFrame();
    EXPECT_TRUE(frameWindows().isEmpty());
    // The toast table's words for "Finish composing text first".
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Confirm the text you are composing first.")});
}

TEST_F(ImageFrameHosting, ApplyWithNothingChangedLeavesTheWindowOpen) {
    chooseImageFrame();
    ASSERT_EQ(frameWindows().size(), 1);
    ImageFrameWindow* window = frameWindows().first();
    const qsizetype before = document->history().records().size();
    window->apply();
    settle();
    EXPECT_EQ(frameWindows(), QList<ImageFrameWindow*>{window});
    EXPECT_EQ(document->history().records().size(), before);
    window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
    window->apply();
    settle();
    EXPECT_TRUE(frameWindows().isEmpty());
    EXPECT_TRUE(document->model().scene().imageFrame.has_value());
}

// The preview is prepared in the background as an operation the user sees and can cancel.
TEST_F(ImageFrameHosting, ThePreviewIsPreparedInTheBackgroundAndCanBeCancelled) {
    chooseImageFrame();
    ASSERT_EQ(frameWindows().size(), 1);
    ImageFrameWindow* window = frameWindows().first();
    window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
    window->preview();
    ASSERT_EQ(shell.app().operations().operations().size(), 1u);
    EXPECT_EQ(shell.app().operations().operations()[0]->title(), "Preparing image…");
    ASSERT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    EXPECT_EQ(window->previewImage().size(), QSize(128, 88));

    window->restoreDefaults();
    window->findChild<QCheckBox*>(QStringLiteral("image-frame-enabled"))->setChecked(true);
    window->preview();
    ASSERT_EQ(shell.app().operations().operations().size(), 1u);
    shell.app().operations().operations()[0]->cancellation()->cancel();
    ASSERT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    EXPECT_TRUE(window->previewImage().isNull());
}

// Editing a past change of the frame from the editing history goes on in the image frame window.
TEST_F(ImageFrameHosting, EditingAPastFrameChangeFromTheHistoryOpensTheWindow) {
    Scene scene = document->model().scene();
    scene.imageFrame =
        ImageFrameStyle(InkColor::blue(), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    ASSERT_TRUE(document->model().commit(scene));
    shell.app().histories().showEditingHistory(document->canvas());
    settle();
    ActionButton* edit = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (ActionButton* button : window->findChildren<ActionButton*>())
            if (button->objectName().startsWith(QLatin1String("history-edit-")) && button->isEnabled())
                edit = button;
    ASSERT_NE(edit, nullptr);
    edit->performClick();
    settle();
    EXPECT_EQ(frameWindows().size(), 1);
}

// A capture result has no document, and its past frame change is edited in an image frame window of its
// own, over the result's canvas.
TEST_F(ImageFrameHosting, EditingAPastFrameChangeOfACaptureResultOpensItsWindow) {
    QImage base(90, 60, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::darkGreen);
    shell.app().results().presentResult(CaptureResult{base, Scene(), Size{90, 60}, base, std::nullopt});
    auto* panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
    ASSERT_TRUE(panel && panel->content());
    CanvasView& canvas = panel->content()->canvas();
    Scene scene = canvas.model().scene();
    scene.imageFrame =
        ImageFrameStyle(InkColor::blue(), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    ASSERT_TRUE(canvas.model().commit(scene));
    shell.app().histories().showEditingHistory(canvas);
    settle();
    ActionButton* edit = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (ActionButton* button : window->findChildren<ActionButton*>())
            if (button->objectName().startsWith(QLatin1String("history-edit-")) && button->isEnabled())
                edit = button;
    ASSERT_NE(edit, nullptr);
    edit->performClick();
    settle();
    ASSERT_EQ(frameWindows().size(), 1);
    EXPECT_EQ(frameWindows().first()->objectName(),
              ImageFrameWindow::identifierPrefix + QString::number(quintptr(&canvas.model()), 16));
    shell.app().results().dismissResult(panel);
}

} // namespace
} // namespace zavo::test
