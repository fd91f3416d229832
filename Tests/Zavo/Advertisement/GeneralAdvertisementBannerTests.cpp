/*
 * Tests the notice banner: when it shows, that it stays unseen until a window holds it, how its
 * text scrolls, how closing one affects the others, and how it follows language and appearance.
 * Banners from makeBanner take the saved notice and are refreshed through the controller, while
 * detached ones are handed a configuration directly. Scrolling is stepped by hand, with the clock
 * advanced before a tick, so offsets can be checked as exact numbers.
 */
#include "AdvertisementTestSupport.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/MonochromePropertyControls.h"
#include "Kit/ProductPalette.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>

namespace zavo::test {
namespace {

using Configuration = GeneralAdvertisementConfiguration;

// The window belongs to this class, so it and the banner inside it are destroyed before the base
// class lets the controller go.
class GeneralAdvertisementBannerTest : public AdvertisementTest {
protected:
    // A live banner 600 points wide in a shown, active window.
    GeneralAdvertisementBannerView* bannerInWindow(const Configuration& notice) {
        // The notice must be saved before the banner is made, since makeBanner is given none.
        store(notice);
        window = shownWindow();
        auto* banner = controller->makeBanner();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(banner);
        // The stretch takes the spare height, so the banner keeps its own at the top.
        layout->addStretch(1);
        window->resize(600, 200);
        // The layout reaches its final size through events. The ticker is refreshed only
        // afterwards, because whether the text overflows depends on that width.
        spinUntil([&] { return banner->width() == 600; }, 2000);
        QCoreApplication::processEvents();
        banner->ticker()->refreshAnimation();
        return banner;
    }
    std::unique_ptr<QWidget> window;
};

// Runs one banner through all cases in turn, so hiding and showing again are covered too. An
// unusable link removes only the link button, not the notice.
TEST_F(GeneralAdvertisementBannerTest, ShowsOnlyANoticeWithContentAndItsBannerOn) {
    auto withLink = [](const char* link) {
        Configuration c = sampleNotice();
        c.link = QString::fromUtf8(link);
        return c;
    };
    Configuration bannerOff = sampleNotice();
    bannerOff.bannerEnabled = false;
    // White space alone does not count as content.
    Configuration blank = sampleNotice();
    blank.title = QStringLiteral("  ");
    blank.body = QStringLiteral("\n");
    const struct {
        const char* name;
        std::optional<Configuration> configuration;
        bool shown;
        bool link;
    } cases[] = {
        {"none", std::nullopt, false, false},
        {"banner switched off", bannerOff, false, false},
        {"no content", blank, false, false},
        {"with a link", sampleNotice(), true, true},
        {"blank link", withLink("   "), true, false},
        {"link of another scheme", withLink("ftp://example.com"), true, false},
    };
    auto banner = std::unique_ptr<GeneralAdvertisementBannerView>(controller->makeDetachedBanner({}, {}));
    banner->resize(600, 50);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        banner->setConfiguration(item.configuration);
        // No window holds this banner, so isVisible() would tell nothing; isHidden() gives the
        // banner's own choice.
        EXPECT_EQ(!banner->isHidden(), item.shown);
        // A hidden banner also shrinks to nothing, so it leaves no gap in a page.
        EXPECT_EQ(banner->height(), item.shown ? 50 : 0);
        // The configuration is read only when the banner should show, so the empty case is not
        // dereferenced.
        EXPECT_EQ(banner->ticker()->text(), item.shown ? item.configuration->bannerText() : QString());
        EXPECT_EQ(!banner->link()->isHidden(), item.link);
        // Screen readers read the whole notice as static text, wherever the scroll stands.
        QAccessibleInterface* ticker = QAccessible::queryAccessibleInterface(banner->ticker());
        ASSERT_NE(ticker, nullptr);
        EXPECT_EQ(ticker->role(), QAccessible::StaticText);
        EXPECT_EQ(ticker->text(QAccessible::Value), banner->ticker()->text());
    }
    // Without a link button the ticker takes its room.
    banner->setConfiguration(sampleNotice());
    // Measured with the link button present, in the same banner of unchanged width, so the 36
    // added below is exactly the room the button gives back.
    const int narrow = banner->ticker()->width();
    banner->setConfiguration(withLink(""));
    EXPECT_EQ(banner->ticker()->width(), narrow + 36);
}

// A banner is made before its page holds it: until then it must not flash up as a window of its own,
// which a window manager could even hand the focus to.
TEST_F(GeneralAdvertisementBannerTest, ABannerShowsOnlyInsideTheWindowThatHoldsIt) {
    store(sampleNotice());
    auto page = shownWindow();
    // Covers both ways a banner can come to show: when it is made, and when a refresh reveals one
    // made while banners were dismissed.
    for (const bool dismissedFirst : {false, true}) {
        SCOPED_TRACE(dismissedFirst);
        controller->bannerDismissed = dismissedFirst;
        GeneralAdvertisementBannerView* banner = controller->makeBanner();
        if (dismissedFirst) {
            controller->bannerDismissed = false;
            controller->refreshBanners();
        }
        EXPECT_FALSE(banner->isVisible());
        // Stricter than being invisible: no native window has been created for the banner either.
        EXPECT_FALSE(banner->testAttribute(Qt::WA_WState_Created));
        auto* layout = new QVBoxLayout(page.get());
        layout->addWidget(banner);
        // A child added to a visible window is shown later, from the event loop.
        spinUntil([&] { return banner->isVisible(); }, 2000);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->height(), 50);
        // A widget accepts only one layout, so this one must go before the next pass can install
        // its own. The page outlives both passes, hence the banner is deleted by hand.
        delete layout;
        delete banner;
    }
}

TEST_F(GeneralAdvertisementBannerTest, TickerScrollsOnTheClockPausesWhileInactiveAndWrapsAfterTheGap) {
    GeneralAdvertisementBannerView* banner = bannerInWindow(sampleNotice());
    GeneralAdvertisementTicker* ticker = banner->ticker();
    // The text scrolls only when it is wider than its room, so without this the rest would test
    // nothing.
    ASSERT_GT(ticker->textWidth(), ticker->width() + 1);
    ASSERT_TRUE(ticker->isAnimating());
    clock.advance(0.1);
    ticker->tick();
    // The speed is 28 per second: 0.1 s moves the text by 2.8.
    EXPECT_NEAR(ticker->offset(), 2.8, 1e-9);

    // Deactivated mid-scroll: the text stays; on return it resumes from there without a jump.
    host.active = false;
    ticker->refreshAnimation();
    EXPECT_FALSE(ticker->isAnimating());
    EXPECT_NEAR(ticker->offset(), 2.8, 1e-9);
    // These 30 seconds pass while the program is inactive and must not count: after the return
    // only the next 0.1 s does, giving 2.8 + 2.8 = 5.6.
    clock.advance(30);
    host.active = true;
    ticker->refreshAnimation();
    ASSERT_TRUE(ticker->isAnimating());
    clock.advance(0.1);
    ticker->tick();
    EXPECT_NEAR(ticker->offset(), 5.6, 1e-9);

    // A long stall moves at most 0.2 s worth; the text starts again after its width and the gap.
    const double wrapAt = ticker->textWidth() + 40;
    // Adds up the distance separately, since the offset falls back to 0 at the wrap. A frame of
    // 1/15 s adds about 1.87, and the frame limit ends the loop if no wrap comes.
    double travelled = ticker->offset();
    int frames = 0;
    while (ticker->offset() > 0 && frames < 100000) {
        clock.advance(1.0 / 15);
        ticker->tick();
        travelled += 28.0 / 15;
        ++frames;
    }
    EXPECT_EQ(ticker->offset(), 0);
    // Together these pin the wrap to the first frame that reaches the text's width plus 40: the
    // total is there, and one frame earlier it was not. The small term absorbs rounding.
    EXPECT_GE(travelled + 1e-6, wrapAt);
    EXPECT_LT(travelled - 28.0 / 15, wrapAt);

    // Reduced motion stops the timer and puts the text at its start.
    clock.advance(0.5);
    // Moves the text off its start first; otherwise the return to 0 below would prove nothing.
    ticker->tick();
    ASSERT_GT(ticker->offset(), 0);
    setBool("reducedMotion", true);
    EXPECT_FALSE(ticker->isAnimating());
    EXPECT_EQ(ticker->offset(), 0);
    // Scrolling resumes without a call to refreshAnimation, so the ticker must notice the setting
    // by itself.
    setBool("reducedMotion", false);
    EXPECT_TRUE(ticker->isAnimating());

    // A minimised or hidden window costs nothing.
    window->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ticker->isAnimating());
}

// Closing sets a flag on the controller, which hides the banners that exist and those made later.
TEST_F(GeneralAdvertisementBannerTest, ClosingOneBannerHidesEveryBannerUntilTheNoticeIsSavedAgain) {
    store(sampleNotice());
    std::unique_ptr<GeneralAdvertisementBannerView> first(controller->makeBanner());
    std::unique_ptr<GeneralAdvertisementBannerView> second(controller->makeBanner());
    ASSERT_FALSE(first->isHidden());
    // The second is closed so that the first shows the effect reaching a banner nobody clicked.
    second->closeButton()->click();
    EXPECT_TRUE(controller->bannerDismissed);
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    std::unique_ptr<GeneralAdvertisementBannerView> later(controller->makeBanner());
    EXPECT_TRUE(later->isHidden());
    // A banner gone meanwhile is simply no longer refreshed.
    first.reset();
    // The flag alone changes no banner on view; the refresh applies it.
    controller->bannerDismissed = false;
    controller->refreshBanners();
    EXPECT_FALSE(second->isHidden());
    EXPECT_FALSE(later->isHidden());
    // Three were made and one was destroyed, so the controller must have dropped that one from its
    // list.
    EXPECT_EQ(controller->banners().size(), 2);

    // The link opens the notice's address; a refusal says so.
    later->link()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/sale")));
    // Makes the link callback report failure from here on.
    opens = false;
    later->link()->click();
    // Comparing the whole list also proves that the first, successful click raised no message.
    EXPECT_EQ(host.toasts, QStringList{"Advertisement link could not be opened."});
}

// The configuration is set once, so the texts must change in the existing banner when the language
// does, without it being made anew.
TEST_F(GeneralAdvertisementBannerTest, BadgeAndCloseFollowTheLanguage) {
    std::unique_ptr<GeneralAdvertisementBannerView> banner(controller->makeDetachedBanner({}, {}));
    banner->setConfiguration(sampleNotice());
    localizer().setChoice(LocaleChoice::chinese);
    EXPECT_EQ(banner->badge()->text(), QStringLiteral("广告"));
    EXPECT_EQ(banner->closeButton()->toolTip(), QStringLiteral("关闭广告"));
    localizer().setChoice(LocaleChoice::english);
    EXPECT_EQ(banner->closeButton()->accessibleName(), QStringLiteral("Close advertisement"));
}

// Compares six pictures, two appearances by three languages. Language and appearance are set
// before the banner is made, so this covers a fresh banner rather than a switch.
TEST_F(GeneralAdvertisementBannerTest, LooksInBothAppearancesAndEveryLanguage) {
    setBool("reducedMotion", true); // the text stands at its start
    Configuration notice = sampleNotice();
    for (const bool dark : {false, true}) {
        for (const auto& [choice, code] :
             {std::pair{LocaleChoice::english, "en"}, std::pair{LocaleChoice::chinese, "zh"},
              std::pair{LocaleChoice::thai, "th"}}) {
            localizer().setChoice(choice);
            auto page = std::make_unique<QWidget>();
            ProductPalette::applyAppearance(page.get(), dark);
            // Without this the page would not paint its own background, and the picture would lack
            // the appearance's colour around the banner.
            page->setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(page.get());
            layout->setContentsMargins(16, 16, 16, 8);
            auto* banner = controller->makeDetachedBanner({}, {});
            layout->addWidget(banner);
            banner->setConfiguration(notice);
            // Less the margins this leaves 640 - 32 = 608 by 74 - 24 = 50, the height of a shown
            // banner.
            page->resize(640, 74);
            page->show();
            // Lets the layout and the show take effect before the page is grabbed.
            QCoreApplication::processEvents();
            // The name carries both choices, for example "advertisement/banner-dark-zh".
            expectMatchesGolden(
                page->grab().toImage(),
                QStringLiteral("advertisement/banner-%1-%2")
                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), QString::fromLatin1(code)));
        }
    }
}

} // namespace
} // namespace zavo::test
