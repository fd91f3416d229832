/*
 * Exercises how an auxiliary window is tied to an owner window: when the tie is refused, which
 * level the window takes, which other windows count as the owner's, and what hides or closes it. A
 * test presents a window through the static present call, then fetches the binding that call left
 * behind and questions or drives it directly. Owner changes such as minimising are followed by a
 * manual refresh of the shared monitor. Hiding and detaching are kept apart: a hidden window can
 * still have its binding, and presenting it again shows it.
 */
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Desktop/WindowLevel.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace zavo::test {
namespace {

using platform::WindowLevel;

struct AuxiliaryFixture : ::testing::Test {
    AuxiliaryFixture() {
        ensureWidgetApplication();
        owner->resize(800, 600);
        owner->show();
        auxiliary->resize(200, 150);
    }
    // Three passes, so that events posted while handling an earlier pass are handled too.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Declared before the auxiliary: members are destroyed in reverse order, so the auxiliary goes
    // while its owner still exists.
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> auxiliary = std::make_unique<QWidget>();
};

// The three refused owners are the window itself, one that was never shown and one that is
// minimised. A null binding afterwards shows that a refused call registers nothing.
TEST_F(AuxiliaryFixture, RefusedPresentsLeaveTheWindowUntouched) {
    QWidget hidden;
    QWidget minimised;
    minimised.showMinimized();
    for (QWidget* target : {auxiliary.get(), &hidden, &minimised}) {
        EXPECT_FALSE(EditingAuxiliaryPresentation::present(auxiliary.get(), target, nullptr, false));
        EXPECT_FALSE(auxiliary->isVisible());
        EXPECT_EQ(EditingAuxiliaryPresentation::binding(auxiliary.get()), nullptr);
    }
}

// The level is not simply the owner's plus one: an owner at 0 gives 3, so 3 acts as a floor. Above
// it the highest visible window counts: a companion at 101 gives 102, an owner at 26 gives 27.
TEST_F(AuxiliaryFixture, StaysOneLevelAboveTheTaskAndItsVisibleCompanions) {
    struct Case {
        int ownerLevel;
        std::optional<int> companionLevel;
        int expected;
    };
    for (const Case& c : {Case{0, std::nullopt, 3}, Case{0, 101, 102}, Case{26, std::nullopt, 27}}) {
        QWidget window;
        QWidget companion;
        WindowLevel::set(owner.get(), c.ownerLevel);
        if (c.companionLevel) {
            WindowLevel::set(&companion, *c.companionLevel);
            companion.show();
        }
        ASSERT_TRUE(EditingAuxiliaryPresentation::present(&window, owner.get(), nullptr, false,
                                                          [&] { return QList<QWidget*>{&companion}; }));
        EXPECT_EQ(WindowLevel::of(&window), c.expected) << c.ownerLevel;
        EXPECT_EQ(window.windowHandle()->transientParent(), owner->windowHandle());
    }
}

TEST_F(AuxiliaryFixture, PresentingAgainKeepsThePositionAndAnotherOwnerReplaces) {
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(auxiliary.get(), owner.get(), nullptr, true));
    auto* first = EditingAuxiliaryPresentation::binding(auxiliary.get());
    // A position no default placement is likely to pick, so a second present that placed the
    // window anew would show up below.
    auxiliary->move(7, 9);
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(auxiliary.get(), owner.get(), nullptr, true));
    EXPECT_EQ(EditingAuxiliaryPresentation::binding(auxiliary.get()), first);
    EXPECT_EQ(auxiliary->pos(), QPoint(7, 9));
    QWidget other;
    other.show();
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(auxiliary.get(), &other, nullptr, true));
    EXPECT_NE(EditingAuxiliaryPresentation::binding(auxiliary.get()), first);
    EXPECT_EQ(EditingAuxiliaryPresentation::binding(auxiliary.get())->owner(), &other);
}

TEST_F(AuxiliaryFixture, BelongingFollowsParentsAndStopsAtCycles) {
    QWidget companion;
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(auxiliary.get(), owner.get(), nullptr, false,
                                                      [&] { return QList<QWidget*>{&companion}; }));
    auto* presentation = EditingAuxiliaryPresentation::binding(auxiliary.get());
    QWidget unrelated;
    auto* sheet = new QWidget(owner.get(), Qt::Sheet);
    QWidget transient;
    // winId() forces the native window into being; before that windowHandle() is null and no
    // transient parent can be set.
    transient.winId();
    transient.windowHandle()->setTransientParent(auxiliary->windowHandle());
    QWidget a;
    QWidget b;
    a.winId();
    b.winId();
    // Each is the other's transient parent, so a walk up from either one never reaches a top. The
    // lookup has to notice the repeat and answer false.
    a.windowHandle()->setTransientParent(b.windowHandle());
    b.windowHandle()->setTransientParent(a.windowHandle());
    struct Case {
        const QWidget* candidate;
        bool belongs;
    };
    // The sheet belongs through its widget parent, the transient window through the auxiliary
    // rather than the owner itself, and the companion only because the callback lists it.
    for (const Case& c :
         {Case{nullptr, false}, Case{owner.get(), true}, Case{auxiliary.get(), true}, Case{&companion, true},
          Case{sheet, true}, Case{&transient, true}, Case{&unrelated, false}, Case{&a, false}})
        EXPECT_EQ(presentation->belongsToOwner(c.candidate), c.belongs);
}

TEST_F(AuxiliaryFixture, AnUnrelatedKeyWindowHidesButKeepsTheAssociation) {
    CanvasView* canvas = nullptr;
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(auxiliary.get(), owner.get(), canvas, true));
    auto* presentation = EditingAuxiliaryPresentation::binding(auxiliary.get());
    settle();
    auto* child = new QWidget(owner.get(), Qt::Sheet);
    // A sheet of the owner belongs to it, so its becoming key leaves the auxiliary on screen.
    presentation->keyChanged(child);
    EXPECT_TRUE(auxiliary->isVisible());
    QWidget unrelated;
    presentation->keyChanged(&unrelated);
    EXPECT_FALSE(auxiliary->isVisible());
    EXPECT_FALSE(presentation->presented());
    // Only the presentation ended: input registration and the binding object both outlive the
    // hiding.
    EXPECT_TRUE(presentation->inputRegistered());
    EXPECT_EQ(EditingAuxiliaryPresentation::binding(auxiliary.get()), presentation);
}

TEST_F(AuxiliaryFixture, ClosingTheOwnerClosesItsWindowsAndMinimisingHidesThem) {
    ASSERT_TRUE(EditingAuxiliaryPresentation::present(auxiliary.get(), owner.get(), nullptr, false));
    owner->showMinimized();
    // Refreshed by hand, so the check does not depend on when the monitor would next look at the
    // owner.
    EditingAuxiliaryMonitor::shared().refresh();
    EXPECT_FALSE(auxiliary->isVisible());
    EXPECT_FALSE(EditingAuxiliaryPresentation::binding(auxiliary.get())->presented());
    // Restoring the owner does not bring it back by itself.
    owner->showNormal();
    EditingAuxiliaryMonitor::shared().refresh();
    EXPECT_FALSE(auxiliary->isVisible());

    ASSERT_TRUE(EditingAuxiliaryPresentation::present(auxiliary.get(), owner.get(), nullptr, false));
    EXPECT_TRUE(auxiliary->isVisible());
    owner->close();
    settle();
    EXPECT_FALSE(auxiliary->isVisible());
    EditingAuxiliaryMonitor::shared().refresh();
    // With the owner closed, a further refresh must leave the monitor idle.
    EXPECT_FALSE(EditingAuxiliaryMonitor::shared().ticking());
}

TEST_F(AuxiliaryFixture, APresentDuringAModalRunsAfterItUnlessDetachedMeanwhile) {
    for (bool detachMeanwhile : {false, true}) {
        QWidget window;
        bool result = false;
        ProductNativeModalPresentation::withModal(nullptr, [&] {
            // During the modal, present already returns true and creates a binding, but the window
            // stays hidden; showing it is put off until the modal has ended.
            result = EditingAuxiliaryPresentation::present(&window, owner.get(), nullptr, false);
            EXPECT_FALSE(window.isVisible());
            // Detaching drops the postponed showing as well, so this window must still be hidden
            // after the events have run.
            if (detachMeanwhile)
                EditingAuxiliaryPresentation::binding(&window)->detach(false, false);
            return 0;
        });
        EXPECT_TRUE(result);
        settle();
        EXPECT_EQ(window.isVisible(), !detachMeanwhile);
    }
}

} // namespace
} // namespace zavo::test
