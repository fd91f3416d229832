#include "AsyncTestSupport.h"
#include "Region/CaptureInterfacePreparation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(CaptureInterfacePreparation, PreparesEachItemOnItsOwnTurnInOrder) {
    test::ensureApplication();
    EXPECT_EQ(CaptureInterfacePreparation::symbols().size(), CaptureInterfacePreparation::symbolCount);
    EXPECT_EQ(CaptureInterfacePreparation::symbols().first(), QStringLiteral("hand.draw.fill"));
    EXPECT_EQ(CaptureInterfacePreparation::symbols().at(10), QStringLiteral("zavo.cover-tool"));
    EXPECT_EQ(CaptureInterfacePreparation::symbols().last(), QStringLiteral("clock.arrow.circlepath"));

    std::vector<int> prepared;
    CaptureInterfacePreparation::setObserver([&](int index) { prepared.push_back(index); });
    CaptureInterfacePreparation::prepareNext(0);
    EXPECT_TRUE(prepared.empty()) << "nothing may be prepared before the event loop turns";
    QCoreApplication::processEvents();
    EXPECT_LE(prepared.size(), 1u) << "one turn prepared several items";
    ASSERT_TRUE(test::spinUntil(
        [&] { return prepared.size() == std::size_t(CaptureInterfacePreparation::itemCount); }));
    for (int i = 0; i < CaptureInterfacePreparation::itemCount; ++i)
        EXPECT_EQ(prepared[std::size_t(i)], i);
    CaptureInterfacePreparation::prepareNext(CaptureInterfacePreparation::itemCount);
    QCoreApplication::processEvents();
    EXPECT_EQ(prepared.size(), std::size_t(CaptureInterfacePreparation::itemCount));
    CaptureInterfacePreparation::setObserver({});
}

TEST(CaptureSelectionCursor, EachHandleKeepsOneCursorOfItsDirection) {
    test::ensureApplication();
    const QCursor& left = CaptureSelectionCursor::resize(CaptureResizeHandle::left);
    EXPECT_EQ(&left, &CaptureSelectionCursor::resize(CaptureResizeHandle::left));
    EXPECT_EQ(left.shape(), Qt::SizeHorCursor);
    EXPECT_EQ(CaptureSelectionCursor::resize(CaptureResizeHandle::topLeft).shape(),
              CaptureSelectionCursor::resize(CaptureResizeHandle::bottomRight).shape());
    EXPECT_EQ(CaptureSelectionCursor::resize(CaptureResizeHandle::topRight).shape(), Qt::SizeBDiagCursor);
}

} // namespace
} // namespace zavo
