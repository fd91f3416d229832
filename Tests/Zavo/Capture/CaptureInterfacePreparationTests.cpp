/*
 * Checks that the capture interface is prepared one item per event-loop turn, and that the resize
 * handles of a selection get fitting cursors. The first test hooks an observer into the
 * preparation, starts the chain at index 0 and turns the event loop until every index has been
 * reported. Observer and chain are reached through static calls and outlive a single test, so the
 * test drains earlier work before it listens and removes its observer at the end.
 */
#include "AsyncTestSupport.h"
#include "Region/CaptureInterfacePreparation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(CaptureInterfacePreparation, PreparesEachItemOnItsOwnTurnInOrder) {
    test::ensureApplication();
    // The tools in the order of the command bars, then the capture commands.
    const QStringList expected{"hand.draw.fill",
                               "arrow.up.right",
                               "rectangle",
                               "circle",
                               "line.diagonal",
                               "pencil.tip",
                               "highlighter",
                               "number.circle",
                               "zavo.text-tool",
                               "zavo.mosaic-tool",
                               "zavo.cover-tool",
                               "display",
                               "macwindow",
                               "viewfinder",
                               "square.and.arrow.down",
                               "doc.on.clipboard",
                               "doc.on.doc",
                               "text.viewfinder",
                               "xmark",
                               "slider.horizontal.3",
                               "ellipsis.circle",
                               "zavo.reset-initial",
                               "arrow.uturn.backward",
                               "arrow.uturn.forward",
                               "clock.arrow.circlepath"};
    // List equality includes the order, so adding, removing or moving a symbol means editing the
    // list above too.
    EXPECT_EQ(CaptureInterfacePreparation::symbols(), expected);

    // A chain that an earlier launch in this process started is let finish first: one item per turn.
    for (int turn = 0; turn < 2 * CaptureInterfacePreparation::itemCount; ++turn)
        QCoreApplication::processEvents();
    std::vector<int> prepared;
    CaptureInterfacePreparation::setObserver([&](int index) { prepared.push_back(index); });
    CaptureInterfacePreparation::prepareNext(0);
    EXPECT_TRUE(prepared.empty()) << "nothing may be prepared before the event loop turns";
    QCoreApplication::processEvents();
    // Zero is accepted as well as one, since a single pass need not have reached the first item
    // yet; two would fail.
    EXPECT_LE(prepared.size(), 1u) << "one turn prepared several items";
    // Fatal on a timeout, because the loop below indexes the vector up to itemCount - 1.
    ASSERT_TRUE(test::spinUntil(
        [&] { return prepared.size() == std::size_t(CaptureInterfacePreparation::itemCount); }));
    for (int i = 0; i < CaptureInterfacePreparation::itemCount; ++i)
        EXPECT_EQ(prepared[std::size_t(i)], i);
    // One past the last valid index: the call must report nothing, so the count stays as it was.
    CaptureInterfacePreparation::prepareNext(CaptureInterfacePreparation::itemCount);
    QCoreApplication::processEvents();
    EXPECT_EQ(prepared.size(), std::size_t(CaptureInterfacePreparation::itemCount));
    // The observer holds a reference to the local vector, which dies when this test returns.
    CaptureInterfacePreparation::setObserver({});
}

TEST(CaptureSelectionCursor, EachHandleKeepsOneCursorOfItsDirection) {
    test::ensureApplication();
    const QCursor& left = CaptureSelectionCursor::resize(CaptureResizeHandle::left);
    // Compares addresses, not shapes: a repeated request must return the same cursor object.
    EXPECT_EQ(&left, &CaptureSelectionCursor::resize(CaptureResizeHandle::left));
    EXPECT_EQ(left.shape(), Qt::SizeHorCursor);
    // Opposite corners resize along the same diagonal, so they share a shape; the other diagonal
    // is checked below.
    EXPECT_EQ(CaptureSelectionCursor::resize(CaptureResizeHandle::topLeft).shape(),
              CaptureSelectionCursor::resize(CaptureResizeHandle::bottomRight).shape());
    EXPECT_EQ(CaptureSelectionCursor::resize(CaptureResizeHandle::topRight).shape(), Qt::SizeBDiagCursor);
}

} // namespace
} // namespace zavo
