#include "../Shell/ShellTestSupport.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureFlow.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopController.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Pinning/DesktopPinning.h"
#include "Region/RegionCaptureOverlay.h"
#include "Region/RegionCommandBar.h"
#include "Shell/DesktopPins.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// Pins go to the application's own desktop session, as stickers of its current display.
struct DocumentPinningTest : ::testing::Test {
    ~DocumentPinningTest() override {
        // A deleted document leaves the list: delete from a copy.
        const QList<ImageDocument*> documents = shell.app().documentRegistry().imageDocuments();
        for (ImageDocument* document : documents)
            delete document;
        desktop().endSession(true);
    }
    DesktopController& desktop() { return dynamic_cast<DesktopController&>(*shell.app().sessions().desktop); }
    QList<Sticker> stickers() {
        DesktopScreen* current = desktop().current();
        return current ? current->model->scene().stickers() : QList<Sticker>();
    }
    ImageDocument& open(QSize size = {200, 100}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        return *shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/pinned.png"));
    }
    // Waits until the document has no operation running.
    static bool settled(ImageDocument& document) {
        return spinUntil([&] { return document.operations().empty(); });
    }
    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts.append(shown.text);
        return texts;
    }

    ShellFixture shell;
};

TEST_F(DocumentPinningTest, PinsTheFinishedImageAndLeavesTheDocumentAsItIs) {
    ImageDocument& document = open();
    const qsizetype actions = document.history().journal().actions().size();
    const QUuid revision = document.currentRevision();
    document.pinToDesktop();
    ASSERT_TRUE(settled(document));
    ASSERT_EQ(stickers().size(), 1);
    EXPECT_EQ(stickers()[0].frame, Rect(50, 120, 200, 100));
    // The session shows it, selected, with the select tool.
    EXPECT_TRUE(desktop().active());
    EXPECT_EQ(desktop().selectedTool(), Tool::select);
    EXPECT_EQ(desktop().current()->model->selected(), QSet<QUuid>{stickers()[0].id});
    EXPECT_EQ(desktop().current()->canvas->renderedImage().pixelColor(150, 170), QColor(Qt::blue));
    EXPECT_EQ(document.history().journal().actions().size(), actions);
    EXPECT_EQ(document.currentRevision(), revision);
    EXPECT_TRUE(toastTexts().isEmpty());
}

// The desktop changed while the image was prepared: the prepared sticker is dropped with a message.
TEST_F(DocumentPinningTest, ADesktopChangedDuringPreparationRefusesThePin) {
    ImageDocument& document = open();
    document.pinToDesktop();
    ASSERT_TRUE(settled(document));
    ASSERT_EQ(stickers().size(), 1);
    SceneModel& model = *desktop().current()->model;
    shell.app().pins().pinValidated = [&model] {
        Scene moved = model.scene();
        moved.updateStickers([](QList<Sticker>& all) { all[0].frame.origin.x += 10; });
        model.commit(moved);
    };
    document.pinToDesktop();
    ASSERT_TRUE(settled(document));
    EXPECT_EQ(stickers().size(), 1);
    ASSERT_FALSE(toastTexts().isEmpty());
    // The toast table's short text for the message.
    EXPECT_TRUE(shell.toasts.shown.back().text.startsWith("Desktop changed."));
}

// A value typed in a field of the document window is committed before the image is taken; while an
// input method composes in such a field, nothing starts and nothing is said.
TEST_F(DocumentPinningTest, PendingFieldInputIsFinishedFirst) {
    ImageDocument& document = open();
    CanvasView& canvas = document.canvas();
    auto* field = new QLineEdit(canvas.window());
    int committed = 0;
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++committed; });
    field->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(field, &typed);
    ASSERT_TRUE(canvas.hasPendingPropertyField());

    canvas.markedFieldTextQuery = [] {
        return true;
    };
    document.pinToDesktop();
    EXPECT_TRUE(document.operations().empty());
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(stickers().isEmpty());
    EXPECT_TRUE(toastTexts().isEmpty());
    EXPECT_EQ(committed, 0);

    canvas.markedFieldTextQuery = nullptr;
    document.pinToDesktop();
    EXPECT_EQ(committed, 1);
    EXPECT_FALSE(canvas.hasPendingPropertyField());
    ASSERT_TRUE(settled(document));
    EXPECT_EQ(stickers().size(), 1);
    EXPECT_TRUE(toastTexts().isEmpty());
}

// A field of an open document left with an uncommitted value while the image is prepared makes the
// desktop side refuse the sticker.
TEST_F(DocumentPinningTest, AFieldEditStartedDuringPreparationRefusesThePin) {
    ImageDocument& document = open();
    auto* field = new QLineEdit(document.canvas().window());
    shell.app().pins().pinValidated = [field] {
        field->setFocus();
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QCoreApplication::sendEvent(field, &typed);
    };
    document.pinToDesktop();
    ASSERT_TRUE(settled(document));
    EXPECT_TRUE(stickers().isEmpty());
    ASSERT_FALSE(toastTexts().isEmpty());
    EXPECT_TRUE(shell.toasts.shown.back().text.startsWith("Desktop changed."));
}

// A sticker the desktop's history could not record (here: it holds as many steps as it takes) is refused
// by the validation, before the commit: the display and its history stay exactly as they were.
TEST_F(DocumentPinningTest, AHistoryThatCannotTakeTheStickerRefusesItBeforeTheCommit) {
    // The displays' overlays, with the session not started: a sticker refused before its commit starts
    // nothing.
    desktop().syncScreens(true);
    DesktopScreen* current = desktop().current();
    ASSERT_TRUE(current);
    SceneModel& model = *current->model;
    for (int step = 0; step < int(DesktopSceneHistory::maximumGroups); ++step)
        ASSERT_TRUE(model.commit(adding(model.scene(), markAt(Tool::rectangle, 10 + step, 10))));
    ASSERT_TRUE(shell.alerts.empty());
    const QUuid revision = current->canvas->currentRevision();
    const qsizetype marks = model.scene().marks().size();
    const qsizetype states = desktop().sceneHistory().controlUndo().size();

    ImageDocument& document = open();
    document.pinToDesktop();
    ASSERT_TRUE(settled(document));
    EXPECT_TRUE(stickers().isEmpty());
    EXPECT_EQ(current->canvas->currentRevision(), revision);
    EXPECT_EQ(model.scene().marks().size(), marks);
    EXPECT_EQ(desktop().sceneHistory().controlUndo().size(), states);
    EXPECT_FALSE(desktop().active());
    // The refusal is the pin's own, said once.
    EXPECT_EQ(shell.alerts.size(), 1u);
}

// The region capture that pins must still be on screen and in hand when the sticker is ready, not only
// when it was asked for: paused for another program, hidden, or its display gone, it gets no sticker.
TEST_F(DocumentPinningTest, ARegionLeftWhileItsStickerIsMadeGetsNone) {
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    shell.services.captureBackend = backend;
    const struct {
        const char* name;
        std::function<void(RegionCaptureOverlay&)> leave;
        bool pinned;
    } roads[] = {
        {"kept", [](RegionCaptureOverlay&) {}, true},
        {"paused", [](RegionCaptureOverlay& overlay) { overlay.setPaused(true); }, false},
        {"hidden", [](RegionCaptureOverlay& overlay) { overlay.hide(); }, false},
        {"display gone", [&](RegionCaptureOverlay&) { backend->screens.clear(); }, false},
    };
    CaptureFlow& flow = shell.app().captureFlow();
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        shell.toasts.shown.clear();
        const qsizetype before = stickers().size();
        shell.app().capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
        ASSERT_TRUE(spinUntil([&] { return flow.selectionPanel() != nullptr; }));
        QPointer<RegionCaptureOverlay> overlay = flow.selectionPanel();
        overlay->setSelectionRect(Rect(10, 20, 100, 50));
        shell.app().pins().pinValidated = [&] {
            if (overlay)
                road.leave(*overlay);
        };
        overlay->commandBar().actions.pin();
        ASSERT_TRUE(spinUntil([&] { return stickers().size() > before || !toastTexts().isEmpty(); }));
        shell.app().pins().pinValidated = nullptr;
        EXPECT_EQ(stickers().size(), before + (road.pinned ? 1 : 0));
        if (!road.pinned) {
            ASSERT_FALSE(toastTexts().isEmpty());
            EXPECT_TRUE(shell.toasts.shown.back().text.startsWith("Desktop changed."));
        }
        flow.cancelCapture();
        ASSERT_TRUE(spinUntil([&] { return !flow.selectionPanel() && !flow.captureID(); }));
    }
}

TEST_F(DocumentPinningTest, ClosingTheDocumentWhilePreparingPinsNothing) {
    ImageDocument& document = open({2000, 1500});
    document.pinToDesktop();
    document.closeDirectly();
    spinUntil([] { return false; }, 500);
    EXPECT_TRUE(stickers().isEmpty());
    EXPECT_TRUE(toastTexts().isEmpty());
}

} // namespace
} // namespace zavo::test
