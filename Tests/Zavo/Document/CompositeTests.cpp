/*
 * Checks how an image document flattens its picture, marks, stickers and frame into one image and
 * hands it to a callback. The tests open a document through the fixture, start prepareComposite
 * with a callback that appends to a shared list, and wait for the shell's operations to run out
 * before reading that list. A result counts only for the document state it was started from, so
 * much of the code changes, replaces, cancels or closes something between the start and the wait.
 * Dropping a result because the document changed is reported by a toast; cancelling, closing and
 * replacing stay silent.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/ImageDocument.h"
#include "Document/ImageFrameStyle.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"
#include "Recognition/OCRController.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/OCRSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// One call of the delivery callback. The ticket stays empty unless the composite was prepared for
// recognition.
struct Delivered {
    QImage image;
    QUuid revision;
    std::optional<QUuid> ticket;
};

struct CompositeFixture : ::testing::Test {
    // The documents go while the shell member still exists, because a destructor body runs before
    // the members are destroyed. The loop walks its own copy of the list, so it does not depend on
    // the registry's list while documents are being deleted.
    ~CompositeFixture() override {
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }
    // A picture with a mark and a half-transparent sticker over it.
    ImageDocument& open(std::optional<ImageFrameStyle> frame = std::nullopt) {
        ImageDocument& document = *shell.app().openings().openImageDocument(
            quadrants(120, 80), QStringLiteral("/tmp/composite.png"));
        Scene scene = adding(document.model().scene(), markAt(Tool::rectangle, 30, 20));
        scene.updateStickers([](QList<Sticker>& stickers) {
            stickers.append(Sticker(smallPng(0xff00ffff), Rect(50, 30, 40, 20), 0.5, false, true, true));
        });
        // The frame joins the mark and the sticker in a single commit.
        scene.imageFrame = frame;
        EXPECT_TRUE(document.model().commit(scene));
        return document;
    }
    // The callback holds a pointer to the fixture and appends instead of overwriting, so a second,
    // unwanted delivery shows up in the count.
    ImageDocument::CompositeDelivery collect() {
        return [this](const QImage& image, const QUuid& revision, const std::optional<QUuid>& ticket) {
            delivered.push_back({image, revision, ticket});
        };
    }
    // An empty operation list covers finished, dropped and cancelled work alike. After this wait a
    // missing delivery is really missing and not merely late.
    void settle() {
        EXPECT_TRUE(spinUntil([&] { return shell.app().operations().isEmpty(); }));
    }

    ShellFixture shell;
    std::vector<Delivered> delivered;
};

TEST_F(CompositeFixture, TheCompositeIsWhatTheRendererDrawsFrameIncluded) {
    struct Case {
        const char* name;
        std::optional<ImageFrameStyle> frame;
        QSize size;
    };
    const ImageFrameStyle outside(InkColor(0.1, 0.2, 0.3, 1), 6, 1, InkColor::white(), 2,
                                  ImageFramePlacement::outside);
    const ImageFrameStyle inset(InkColor(0.1, 0.2, 0.3, 1), 6, 1, InkColor::white(), 2,
                                ImageFramePlacement::legacyInset);
    // An outside frame widens the picture on both sides, so a 120 pixel width becomes 120 + 2 *
    // grow. With no growth the last case could not be told from the others by size, hence the
    // check that it is positive.
    const int grow = outside.pixelExpansion();
    ASSERT_GT(grow, 0);
    const Case cases[] = {
        {"no frame", std::nullopt, {120, 80}},
        {"inset frame", inset, {120, 80}},
        {"outside frame", outside, {120 + 2 * grow, 80 + 2 * grow}},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the deliveries of the previous case must go before the
        // count is checked again.
        delivered.clear();
        ImageDocument& document = open(c.frame);
        document.prepareComposite(QStringLiteral("Preparing image…"), false, collect());
        settle();
        ASSERT_EQ(delivered.size(), 1u) << c.name;
        // The expected picture is drawn directly from the document's current base and scene,
        // without going through the operation.
        const QImage expected = SceneRenderer::composite(document.base(), document.model().scene(),
                                                         document.size(), 1, std::nullopt, false, true);
        EXPECT_EQ(delivered[0].image.size(), c.size) << c.name;
        EXPECT_TRUE(delivered[0].image == expected) << c.name;
        EXPECT_EQ(delivered[0].revision, document.currentRevision()) << c.name;
        EXPECT_FALSE(delivered[0].ticket) << c.name;
        // The stitching window's source is the same picture.
        OperationCancellation running;
        EXPECT_TRUE(document.compositePreparation()(running) == expected) << c.name;
        document.closeDirectly();
        // Runs deletions still waiting for an event loop, so that a closed document does not
        // linger into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(shell.toasts.shown.empty());
}

TEST_F(CompositeFixture, AChangedDocumentGetsNoComposite) {
    ImageDocument& document = open();
    document.prepareComposite(QStringLiteral("Preparing image…"), false, collect());
    // The commit falls between the start and the wait, so the pixels being prepared belong to a
    // revision that is no longer current.
    ASSERT_TRUE(document.model().commit(adding(document.model().scene(), markAt(Tool::ellipse, 5, 5))));
    settle();
    EXPECT_TRUE(delivered.empty());
    ASSERT_EQ(shell.toasts.shown.size(), 1u);
    EXPECT_EQ(shell.toasts.shown[0].text, QStringLiteral("Document changed. Try the action again."));
    EXPECT_TRUE(document.operations().empty());
}

TEST_F(CompositeFixture, AHalfTypedPropertyValueIsCommittedIntoTheComposite) {
    ImageDocument& document = open();
    // A property field whose value, once committed, adds a mark to the picture.
    auto* field = new QLineEdit(document.window());
    field->show();
    field->setFocus();
    QObject::connect(field, &QLineEdit::editingFinished, [&document] {
        EXPECT_TRUE(document.model().commit(adding(document.model().scene(), markAt(Tool::ellipse, 70, 10))));
    });
    // A key event counts as typing by the user, whereas setting the text from code would not emit
    // the field's textEdited signal.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(field, &typed);
    ASSERT_TRUE(document.canvas().hasPendingPropertyField());
    // Counted after the typing but before the composite is asked for, so the extra mark below can
    // only come from prepareComposite ending the edit.
    const qsizetype marks = document.model().scene().marks().size();

    document.prepareComposite(QStringLiteral("Preparing image…"), false, collect());
    // Checked before the wait: the field is committed inside the call itself. The composite
    // therefore starts from the new revision and is not dropped as outdated.
    EXPECT_FALSE(document.canvas().hasPendingPropertyField());
    EXPECT_EQ(document.model().scene().marks().size(), marks + 1);
    settle();
    ASSERT_EQ(delivered.size(), 1u);
    const QImage expected = SceneRenderer::composite(document.base(), document.model().scene(),
                                                     document.size(), 1, std::nullopt, false, true);
    EXPECT_TRUE(delivered[0].image == expected);
    EXPECT_EQ(delivered[0].revision, document.currentRevision());
    EXPECT_TRUE(shell.toasts.shown.empty());
}

TEST_F(CompositeFixture, AFieldFocusedWhileTheCompositeIsPreparedDropsIt) {
    ImageDocument& document = open();
    document.prepareComposite(QStringLiteral("Preparing image…"), false, collect());
    // Here the field comes after the start, so nothing commits it first. Focus without any typing
    // is enough to have the result refused.
    auto* field = new QLineEdit(document.window());
    field->show();
    field->setFocus();
    settle();
    EXPECT_TRUE(delivered.empty());
    ASSERT_EQ(shell.toasts.shown.size(), 1u);
    EXPECT_EQ(shell.toasts.shown[0].text, QStringLiteral("Document changed. Try the action again."));
}

TEST_F(CompositeFixture, OnlyTheNewestRecognitionDelivers) {
    ImageDocument& document = open();
    document.prepareComposite(QStringLiteral("Preparing image…"), true, collect());
    // A copy, since the second request replaces the document's ticket.
    const std::optional<QUuid> first = document.ownedOCRTicket();
    document.prepareComposite(QStringLiteral("Preparing image…"), true, collect());
    ASSERT_TRUE(first && document.ownedOCRTicket());
    EXPECT_NE(*first, *document.ownedOCRTicket());
    EXPECT_EQ(document.ownedOCRRevision(), document.currentRevision());
    settle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].ticket, document.ownedOCRTicket());
    // Being replaced by a newer request is not a change of the document, so the older one ends
    // without a toast.
    EXPECT_TRUE(shell.toasts.shown.empty());
}

// The document's recognition ticket is the recognition window's request: ending either ends the other.
TEST_F(CompositeFixture, TheRecognitionRequestFollowsTheDocument) {
    ImageDocument& document = open();
    auto* session = dynamic_cast<OCRSession*>(shell.app().sessions().ocr.get());
    ASSERT_NE(session, nullptr);
    OCRController& recognition = session->controller();

    // Closing the recognition request cancels the preparation still running.
    document.prepareComposite(QStringLiteral("Preparing image…"), true, collect());
    ASSERT_TRUE(document.ownedOCRTicket());
    EXPECT_TRUE(recognition.isCurrent(*document.ownedOCRTicket()));
    // Sharing ownership keeps the cancellation readable after its operation has left the list.
    const std::shared_ptr<OperationCancellation> preparation =
        shell.app().operations().operations()[0]->cancellation();
    recognition.cancel();
    EXPECT_TRUE(preparation->isCancelled());
    settle();
    EXPECT_TRUE(delivered.empty());

    // A change of the document ends its request.
    document.prepareComposite(QStringLiteral("Preparing image…"), true, collect());
    // This time the preparation finishes first: the request stays current after the delivery,
    // until the commit below ends it.
    settle();
    const QUuid ticket = *document.ownedOCRTicket();
    ASSERT_TRUE(recognition.isCurrent(ticket));
    EXPECT_TRUE(document.model().commit(adding(document.model().scene(), markAt(Tool::ellipse, 10, 10))));
    EXPECT_FALSE(recognition.isCurrent(ticket));
    EXPECT_EQ(document.ownedOCRTicket(), std::nullopt);
    EXPECT_TRUE(shell.toasts.shown.empty());
}

TEST_F(CompositeFixture, CancelledPreparationsDeliverNothingAndSayNothing) {
    ImageDocument& document = open();
    OperationCancellation cancelled;
    cancelled.cancel();
    // Called directly, the preparation reports cancellation by throwing, and with a token
    // cancelled beforehand it returns no image.
    EXPECT_THROW(document.compositePreparation()(cancelled), CancellationError);

    document.prepareComposite(QStringLiteral("Preparing image…"), false, collect());
    ASSERT_EQ(shell.app().operations().operations().size(), 1u);
    shell.app().operations().operations()[0]->cancellation()->cancel();
    settle();
    // Closing the window cancels what still runs.
    document.prepareComposite(QStringLiteral("Preparing image…"), false, collect());
    document.closeDirectly();
    settle();
    // Also when the work was done and its result was on its way as the window closed.
    ImageDocument& finished = open();
    finished.prepareComposite(QStringLiteral("Preparing image…"), false, collect());
    QDeadlineTimer deadline(10000);
    // Sleeping instead of spinning keeps this thread from handling events. The worker can finish
    // while its result still waits to be taken up here, and the window is closed at just that
    // point. The wait lasts at most ten seconds.
    while (ImageWorkQueue::shared().jobCount() > 0 && !deadline.hasExpired())
        QThread::msleep(5);
    finished.closeDirectly();
    settle();
    // Nothing was cleared along the way, so these checks cover all three prepared composites at
    // once.
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_TRUE(shell.toasts.shown.empty());
}

} // namespace
} // namespace zavo::test
