#include "../Shell/ShellTestSupport.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "History/CanvasHistory.h"
#include "Pinning/DesktopPinning.h"
#include "Pinning/PinnedImageDesktop.h"
#include "Pinning/PinnedImageWindow.h"
#include "Shell/DesktopPins.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

struct DocumentPinningTest : ::testing::Test {
    DocumentPinningTest() {
        desktop = std::make_shared<PinnedImageDesktop>([] { return QGuiApplication::primaryScreen(); });
        shell.app().pins().setPinningDesktop(desktop);
    }
    ~DocumentPinningTest() override {
        // A deleted document leaves the list: delete from a copy.
        const QList<ImageDocument*> documents = shell.app().documentRegistry().imageDocuments();
        for (ImageDocument* document : documents)
            delete document;
        desktop->end();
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
    std::shared_ptr<PinnedImageDesktop> desktop;
};

TEST_F(DocumentPinningTest, PinsTheFinishedImageAndLeavesTheDocumentAsItIs) {
    ImageDocument& document = open();
    const qsizetype actions = document.history().journal().actions().size();
    const QUuid revision = document.currentRevision();
    document.pinToDesktop();
    ASSERT_TRUE(settled(document));
    ASSERT_EQ(desktop->windows().size(), 1);
    PinnedImageWindow* window = desktop->windows()[0];
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->geometry(), QRect(screen.x() + 50, screen.y() + 120, 200, 100));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->grab().toImage().pixelColor(100, 50), QColor(Qt::blue));
    EXPECT_EQ(document.history().journal().actions().size(), actions);
    EXPECT_EQ(document.currentRevision(), revision);
    EXPECT_TRUE(toastTexts().isEmpty());
}

// The desktop changed while the image was prepared: the prepared sticker is dropped with a message.
TEST_F(DocumentPinningTest, ADesktopChangedDuringPreparationRefusesThePin) {
    ImageDocument& document = open();
    document.pinToDesktop();
    ASSERT_TRUE(settled(document));
    ASSERT_EQ(desktop->windows().size(), 1);
    PinnedImageWindow* first = desktop->windows()[0];
    shell.app().pins().pinValidated = [first] {
        first->zoomBy(0.5, first->geometry().topLeft());
    };
    document.pinToDesktop();
    ASSERT_TRUE(settled(document));
    EXPECT_EQ(desktop->windows().size(), 1);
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
    EXPECT_TRUE(desktop->windows().isEmpty());
    EXPECT_TRUE(toastTexts().isEmpty());
    EXPECT_EQ(committed, 0);

    canvas.markedFieldTextQuery = nullptr;
    document.pinToDesktop();
    EXPECT_EQ(committed, 1);
    EXPECT_FALSE(canvas.hasPendingPropertyField());
    ASSERT_TRUE(settled(document));
    EXPECT_EQ(desktop->windows().size(), 1);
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
    EXPECT_TRUE(desktop->windows().isEmpty());
    ASSERT_FALSE(toastTexts().isEmpty());
    EXPECT_TRUE(shell.toasts.shown.back().text.startsWith("Desktop changed."));
}

TEST_F(DocumentPinningTest, ClosingTheDocumentWhilePreparingPinsNothing) {
    ImageDocument& document = open({2000, 1500});
    document.pinToDesktop();
    document.closeDirectly();
    spinUntil([] { return false; }, 500);
    EXPECT_TRUE(desktop->windows().isEmpty());
    EXPECT_TRUE(toastTexts().isEmpty());
}

} // namespace
} // namespace zavo::test
