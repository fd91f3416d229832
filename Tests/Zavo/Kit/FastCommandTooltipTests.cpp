/*
 * Drives the shared tooltip through enter, exit, explain and cancel on a manual clock, so that
 * each delay can be checked just before and just after it runs out. The tests expect a hover delay
 * of 0.18 seconds, cut to 0.03 for a short while after a visible caption was left, and 2.5 seconds
 * for an explanation. Two caption sources in one window act as the controls, and their text and
 * permission are changed by the tests. Input and window changes are sent as real Qt events, since
 * the tooltip has to notice those by itself. Placement is checked separately as pure arithmetic.
 */
#include "Kit/ActionButton.h"
#include "Kit/FastCommandTooltip.h"
#include "KitTestSupport.h"

#include <QScreen>
#include <QTest>

namespace zavo {
namespace {

using test::KitTest;

// A control that always wants its caption, with a text the test sets.
class CaptionSource : public QWidget, public FastCommandTooltipSource {
public:
    // The parameter hides the member of the same name: inside the initializer, std::move(text)
    // refers to the parameter.
    explicit CaptionSource(QString text, QWidget* parent = nullptr) : QWidget(parent), text(std::move(text)) {
        resize(36, 34);
    }
    std::optional<QString> fastCommandTooltipText() const override { return text; }
    bool fastCommandTooltipAllowsPresentation() const override { return allows; }
    // Counts the calls, so a test can tell that an interaction was reported once and not twice.
    void fastCommandTooltipInteractionBegan() override { ++interactions; }

    QString text;
    bool allows = true;
    int interactions = 0;
};

class FastCommandTooltipTest : public KitTest {
protected:
    // Both sources are children of the window, which owns and deletes them; the raw pointers are
    // valid as long as it lives.
    FastCommandTooltipTest() : window(std::make_unique<QWidget>()) {
        first = new CaptionSource(QStringLiteral("Copy"), window.get());
        second = new CaptionSource(QStringLiteral("Save"), window.get());
        // The sources cover x from 20 to 56 and 80 to 116, so the point (250, 100) used for clicks
        // lies on the bare window.
        first->move(20, 20);
        second->move(80, 20);
        window->setGeometry(100, 100, 300, 120);
        window->show();
    }

    // Script helpers on the manual clock.
    void advance(double seconds) { clock.advance(seconds); }
    // The cast is needed because tooltip() cannot be called on a const fixture; nothing is changed
    // through it.
    bool showing() const { return const_cast<FastCommandTooltipTest*>(this)->tooltip().isShowing(); }

    std::unique_ptr<QWidget> window;
    CaptionSource* first;
    CaptionSource* second;
};

TEST_F(FastCommandTooltipTest, HoverShowsTheCaptionAfterTheDelayCentredSixPointsBelow) {
    tooltip().enter(first);
    advance(0.17);
    EXPECT_FALSE(showing());
    // Brings the total to 0.181, just past the delay.
    advance(0.011);
    ASSERT_TRUE(showing());
    EXPECT_EQ(tooltip().captionText(), QStringLiteral("Copy"));
    const QRect anchor(first->mapToGlobal(QPoint(0, 0)), first->size());
    const QRect panel = tooltip().panel()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first row
    // below it, then the gap of 6.
    EXPECT_EQ(panel.top(), anchor.bottom() + 1 + 6);
    // Centres of whole-pixel rectangles are rounded, so odd and even widths may differ by one.
    EXPECT_LE(std::abs(panel.center().x() - anchor.center().x()), 1);
    EXPECT_EQ(tooltip().panel()->objectName(), QStringLiteral("fast-command-tooltip"));
    // The caption must not take the pointer or the focus from the control it describes.
    EXPECT_TRUE(tooltip().panel()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(tooltip().panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(FastCommandTooltipTest, MovingOnWithinTheQuickWindowShortensTheDelay) {
    struct Step {
        double afterExit; // time between leaving the first control and entering the second
        bool firstShown;  // whether the first caption was visible when the pointer left
        double delay;     // the delay the second control gets
    };
    // The quick window ends between 0.29 and 0.31 seconds after the exit. In the last step the
    // first caption never appeared, so even an immediate move to the next control waits the full
    // delay.
    const Step steps[] = {{0.1, true, 0.03}, {0.29, true, 0.03}, {0.31, true, 0.18}, {0.0, false, 0.18}};
    for (const Step& step : steps) {
        // Also has to close the quick window. Otherwise the last step, starting right after a
        // visible caption, would show the first caption within its 0.1 seconds and fail the
        // assertion below.
        tooltip().cancel();
        tooltip().enter(first);
        advance(step.firstShown ? 0.2 : 0.1);
        ASSERT_EQ(showing(), step.firstShown);
        tooltip().exit(first);
        EXPECT_FALSE(showing());
        advance(step.afterExit);
        tooltip().enter(second);
        // Brackets the delay by 5 milliseconds on each side: a delay of 0.03 is checked at 0.025
        // and at 0.035.
        advance(step.delay - 0.005);
        EXPECT_FALSE(showing()) << step.afterExit;
        advance(0.01);
        EXPECT_TRUE(showing()) << step.afterExit;
        EXPECT_EQ(tooltip().captionText(), QStringLiteral("Save"));
    }
}

TEST_F(FastCommandTooltipTest, EnteringAnotherControlWhileACaptionShowsReplacesItQuickly) {
    tooltip().enter(first);
    advance(0.2);
    // There is no exit before this. The old caption must go at once, and the new one still waits
    // the short delay.
    tooltip().enter(second);
    EXPECT_FALSE(showing());
    advance(0.031);
    EXPECT_TRUE(showing());
    EXPECT_EQ(tooltip().owner(), second);
}

TEST_F(FastCommandTooltipTest, NothingIsScheduledWhileNoCaptionWaitsOrShows) {
    EXPECT_EQ(clock.pendingCount(), 0);
    tooltip().enter(first);
    // The single pending entry is the hover delay; once the caption is up, the watch takes its
    // place.
    EXPECT_EQ(clock.pendingCount(), 1);
    advance(0.2);
    EXPECT_EQ(clock.pendingCount(), 1) << "only the visibility watch";
    // Long enough for the watch to run many times without taking down a caption whose control is
    // still there.
    advance(1.0);
    EXPECT_TRUE(showing()) << "the watch keeps a presentable caption up";
    tooltip().exit(first);
    EXPECT_EQ(clock.pendingCount(), 0);
    tooltip().explain(QStringLiteral("Why"), first);
    EXPECT_EQ(clock.pendingCount(), 1);
    // An explanation ends by itself: still up at 2.49 seconds, gone at 2.51.
    advance(2.49);
    EXPECT_TRUE(showing());
    advance(0.02);
    EXPECT_FALSE(showing());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(FastCommandTooltipTest, AnyInteractionHidesTheCaptionCancelsTheWaitAndClosesTheQuickWindow) {
    // None of these events is aimed at the caption's owner, so input elsewhere in the window must
    // count. A modifier key pressed alone counts too.
    const std::function<void()> interactions[] = {
        [&] { QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(250, 100)); },
        [&] { QTest::keyPress(window.get(), Qt::Key_A); },
        [&] { QTest::keyPress(window.get(), Qt::Key_Shift); },
        [&] {
            QWheelEvent wheel(QPointF(5, 5), QPointF(105, 105), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(window.get(), &wheel);
        },
    };
    for (const auto& interact : interactions) {
        tooltip().enter(first);
        advance(0.2);
        ASSERT_TRUE(showing());
        // The counter carries over from one round to the next, so the difference is compared.
        const int before = first->interactions;
        interact();
        EXPECT_FALSE(showing());
        EXPECT_EQ(first->interactions, before + 1);
        // Second half of the round: the interaction now arrives before the delay has run out, and
        // 0.5 seconds later there must still be no caption.
        tooltip().enter(first);
        interact();
        advance(0.5);
        EXPECT_FALSE(showing()) << "a waiting caption is cancelled too";
        // Pairs with the mouse press of the first round, so that no button stays down for the
        // next.
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(250, 100));
    }
    // After an interaction the next control waits the full delay.
    tooltip().enter(first);
    advance(0.2);
    tooltip().exit(first);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(250, 100));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(250, 100));
    tooltip().enter(second);
    // Past the short delay of 0.03 but before the full 0.18, so a caption here would mean that the
    // press had not closed the quick window.
    advance(0.05);
    EXPECT_FALSE(showing());
}

TEST_F(FastCommandTooltipTest, TheOwnersWindowChangingHidesTheCaptionButAnotherWindowDoesNot) {
    QWidget other;
    other.setGeometry(500, 400, 100, 100);
    other.show();
    // Delivers the events of showing the second window now, so they cannot be mistaken for a
    // change while the caption is up.
    QCoreApplication::processEvents();
    tooltip().enter(first);
    advance(0.2);
    other.move(520, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(showing());
    window->move(110, 100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(showing());
    tooltip().enter(first);
    advance(0.2);
    ASSERT_TRUE(showing());
    window->resize(310, 120);
    QCoreApplication::processEvents();
    EXPECT_FALSE(showing());
}

TEST_F(FastCommandTooltipTest, ALanguageChangeHidesTheCaption) {
    tooltip().enter(first);
    advance(0.2);
    // No events are processed afterwards, so the caption has to go during the call itself.
    localizer().setChoice(LocaleChoice::thai);
    EXPECT_FALSE(showing());
}

TEST_F(FastCommandTooltipTest, ACaptionWhoseControlDisappearsGoesWithinOneWatch) {
    tooltip().enter(first);
    advance(0.2);
    // No exit is sent for a control that is hidden, so the periodic watch has to find out; 0.061
    // seconds must be enough for one run.
    first->hide();
    advance(0.061);
    EXPECT_FALSE(showing());
    EXPECT_EQ(tooltip().owner(), nullptr);
}

TEST_F(FastCommandTooltipTest, AControlWithoutTextOrPermissionNeverShowsAndCancelsTheCurrentCaption) {
    tooltip().enter(first);
    advance(0.2);
    // The source still returns a filled optional, now with an empty string, and that must count as
    // having no caption.
    second->text.clear();
    tooltip().enter(second);
    EXPECT_FALSE(showing());
    second->text = QStringLiteral("Save");
    second->allows = false;
    tooltip().enter(second);
    advance(1);
    EXPECT_FALSE(showing());
    // A refused control must not leave a delay running either.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(FastCommandTooltipTest, WhileInactiveOnlyControlsOfNonActivatingPanelsGetCaptions) {
    active = false;
    tooltip().enter(first);
    advance(0.5);
    EXPECT_FALSE(showing());
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // Together with the Tool flag this marks a panel that appears without activating the program;
    // the fixture's window has neither.
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    auto* inPanel = new CaptionSource(QStringLiteral("Pin"), &panel);
    panel.setGeometry(300, 300, 100, 60);
    panel.show();
    tooltip().enter(inPanel);
    advance(0.2);
    EXPECT_TRUE(showing());
    // The panel and its source are destroyed at the end of this test, so the tooltip has to let go
    // of them first.
    tooltip().cancel();
}

TEST_F(FastCommandTooltipTest, AnExplanationNeedsOnlyAVisibleButtonAndLeavingItHidesIt) {
    active = false;
    first->allows = false;
    // Shows at once with no time passing, although the program is inactive and the source refuses
    // captions. Visibility is the one condition left, as the hidden control below confirms.
    tooltip().explain(QStringLiteral("Not now"), first);
    EXPECT_TRUE(showing());
    EXPECT_EQ(tooltip().captionText(), QStringLiteral("Not now"));
    tooltip().exit(first);
    EXPECT_FALSE(showing());
    first->hide();
    tooltip().explain(QStringLiteral("Not now"), first);
    EXPECT_FALSE(showing());
}

TEST(FastCommandTooltipPlacementTest, CaptionsStayInsideTheVisibleAreaBelowOrAboveTheControl) {
    struct Case {
        QRectF anchor;
        QRectF area;
        qreal textWidth, textHeight;
        QRectF frame;
    };
    const QRectF screen(8, 8, 784, 584); // an 800 x 600 screen inset by 8
    // The frame is the text plus 20 across and 12 down, so 40 by 15 becomes 60 by 27. First case:
    // the control's centre is 118, so the left edge is 118 - 30 = 88, and the top is 134 + 6 =
    // 140. Second: 600 + 27 would pass the area's end at 592, so the frame goes above, at 560 - 6
    // - 27 = 527.
    const Case cases[] = {
        {{100, 100, 36, 34}, screen, 40, 15, {88, 140, 60, 27}},      // centred, 6 below
        {{100, 560, 36, 34}, screen, 40, 15, {88, 527, 60, 27}},      // no room below: 6 above
        {{0, 100, 36, 34}, screen, 80, 15, {8, 140, 100, 27}},        // kept 8 inside on the left
        {{780, 100, 20, 34}, screen, 80, 15, {692, 140, 100, 27}},    // and on the right
        {{100, 100, 36, 34}, {8, 8, 50, 20}, 80, 15, {8, 8, 50, 20}}, // never larger than the area
    };
    for (const Case& c : cases)
        EXPECT_EQ(FastCommandTooltip::panelFrame(c.anchor, c.area, c.textWidth, c.textHeight), c.frame)
            << c.anchor.x() << "," << c.anchor.y();
    // Text gets the area's width less 20, at most 340 and at least 1: 784 is capped at 340, 344
    // gives 324, and 10 would be negative and gives 1.
    EXPECT_EQ(FastCommandTooltip::maximumTextWidth(784), 340);
    EXPECT_EQ(FastCommandTooltip::maximumTextWidth(360 - 16), 360 - 36);
    EXPECT_EQ(FastCommandTooltip::maximumTextWidth(10), 1);
    EXPECT_EQ(FastCommandTooltip::visibleArea(QRectF(0, 0, 800, 600)), screen);
}

TEST_F(FastCommandTooltipTest, LongCaptionsWrapAtThreeHundredFortyPoints) {
    // The spaces give the text places to break.
    first->text = QString(QStringLiteral("wrap ")).repeated(40);
    tooltip().enter(first);
    advance(0.2);
    ASSERT_TRUE(showing());
    EXPECT_EQ(tooltip().panel()->width(), 340 + 20);
    // A single line of 15 makes a panel of 27, so more than 40 shows that the text really wrapped.
    EXPECT_GT(tooltip().panel()->height(), 40);
}

} // namespace
} // namespace zavo
