/*
 * Tests the sharing and about page with a configured store, with an unnamed one and with none. The
 * page is built by makePage with services that record opened addresses, copied texts and update
 * checks in the fixture, so clicks can be judged without a browser or a clipboard. The store link
 * comes from the same validating factory the page's data type offers, and the release history is a
 * small sample. Languages are switched while pages are open, so texts, open releases and pictures
 * are checked after a change in place.
 */
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"
#include "Update/AppUpdateRelease.h"
#include "Update/ReleaseHistoryView.h"
#include "Update/SharingAboutView.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QUrlQuery>

namespace zavo::test {
namespace {

// Each entry gets build number 7 and one list of notes per language key. The key for Chinese is
// "zh-Hans", not "zh".
AppReleaseHistory::Entry entry(const std::string& version, const std::string& date,
                               std::vector<std::string> en, std::vector<std::string> zh,
                               std::vector<std::string> th) {
    return {version, 7, date, {{"en", std::move(en)}, {"zh-Hans", std::move(zh)}, {"th", std::move(th)}}};
}

AppReleaseHistory sampleHistory() {
    AppReleaseHistory history;
    // The newest release has two English notes but one in each other language, so the number of
    // notes shown depends on the language.
    history.releases = {
        entry("1.1", "2026-11-02", {"Faster stitching.", "Clipboard search."}, {"拼接更快。"},
              {"ต่อภาพเร็วขึ้น"}),
        entry("1.0", "2026-09-01", {"First release."}, {"首个版本。"}, {"รุ่นแรก"}),
    };
    // An older release with no Thai notes of its own falls back to English.
    history.releases[1].notes.erase("th");
    return history;
}

// Builds the link on the host constant of the release code, so that it passes the validation in
// make. Without a name the page has to fall back on other words.
std::optional<AppStoreDestination> destination(bool demo, std::optional<QString> name = std::nullopt) {
    const Json link = "https://" + std::string(AppUpdateRelease::storeWebHost) + "/apps/zavo.orvik.app";
    return AppStoreDestination::make(&link, name, demo);
}

class SharingAboutViewTest : public KitTest {
protected:
    // The lambdas hold the fixture and read openSucceeds on each call, so a test can change the
    // outcome of an opening after the page is built. The installed version given here, 1.1, is the
    // first release of the sample history.
    std::unique_ptr<SharingAboutView> makePage(std::optional<AppStoreDestination> store,
                                               std::optional<AppReleaseHistory> history = sampleHistory()) {
        SharingAboutView::Services services;
        services.openURL = [this](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        services.copyText = [this](const QString& text) {
            copied.push_back(text);
        };
        services.checkUpdates = [this] {
            ++checks;
        };
        auto page =
            std::make_unique<SharingAboutView>(std::move(store), std::move(history), QStringLiteral("1.1"),
                                               QStringLiteral("1.1 (7)"), std::move(services));
        page->resize(640, 1500);
        page->show();
        QCoreApplication::processEvents();
        return page;
    }
    // Takes the root to search from, so a lookup can be limited to one part of the page such as
    // the history.
    template <class T> static T* find(QWidget* root, const char* name) {
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    static QImage picture(QWidget* page) {
        QCoreApplication::processEvents();
        return page->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    std::vector<QUrl> opened;
    std::vector<QString> copied;
    int checks = 0;
    bool openSucceeds = true;
};

TEST_F(SharingAboutViewTest, StoreCardFollowsTheDestination) {
    struct Row {
        const char* name;
        std::optional<AppStoreDestination> store;
        bool available;
        const char* shareTitle;
        // Null for rows without a destination, whose card has neither a name nor a link to
        // compare.
        const char* title;
    };
    // A link that is a number and not text yields no destination, and the demo flag alone does not
    // change that.
    const Json notText = 5;
    const std::vector<Row> rows = {
        {"none", std::nullopt, false, "Share app", nullptr},
        {"demo flag without a link", AppStoreDestination::make(&notText, std::nullopt, true), false,
         "Share app", nullptr},
        {"named", destination(false, QStringLiteral("Flathub")), true, "Share app", "Store: Flathub"},
        {"demo, unnamed", destination(true), true, "Share demo link", "Store demo: " /* then the host */},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto page = makePage(row.store);
        // The label exists just when there is no destination; it is left out otherwise, not
        // hidden.
        EXPECT_EQ(find<QLabel>(page.get(), "sharing-store-unavailable") != nullptr, !row.available);
        EXPECT_EQ(page->shareButton()->commandEnabled(), row.available);
        EXPECT_EQ(page->upgradeButton()->commandEnabled(), row.available);
        EXPECT_EQ(page->shareButton()->title(), QString::fromLatin1(row.shareTitle));
        if (row.title) {
            EXPECT_TRUE(
                find<QLabel>(page.get(), "sharing-store-name")->text().startsWith(QLatin1String(row.title)));
            EXPECT_EQ(find<QLabel>(page.get(), "sharing-store-url")->text(), row.store->url.toString());
        }
        const QList<QLabel*> labels = page->findChildren<QLabel*>();
        // The store's name stands in the middle of the sentence, so the text before it and the
        // text after it are matched apart.
        const bool demoSentence = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->text().startsWith(QLatin1String("This link to ")) &&
                   label->text().contains(QLatin1String("is a demonstration"));
        });
        // Without a destination the right side is false, so the sentence must be missing there
        // too.
        EXPECT_EQ(demoSentence, row.store && row.store->isDemo);
    }
    // The unnamed demo store is shown by its host, which ends the title that the table could check
    // only up to "Store demo: ".
    EXPECT_TRUE(makePage(destination(true))
                    ->findChild<QLabel*>("sharing-store-name")
                    ->text()
                    .endsWith(QString::fromLatin1(AppUpdateRelease::storeWebHost)));
}

// The texts name the store the build was configured with, or "the store" without a name, in every
// language and again after the language changes; no placeholder is ever shown.
TEST_F(SharingAboutViewTest, TextsNameTheConfiguredStore) {
    // The three pages stay open together through the language changes below, so each must renew
    // its own texts.
    auto named = makePage(destination(false, QStringLiteral("Flathub")));
    auto unnamed = makePage(destination(false));
    auto unavailable = makePage(std::nullopt);
    // Accessible names are gathered with the titles, since a placeholder could be left in a text
    // that is not seen on the screen.
    const auto shown = [](SharingAboutView* page) {
        QStringList texts;
        for (const QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
        for (const ActionButton* button : page->findChildren<ActionButton*>())
            texts << button->title() << button->accessibleName();
        return texts.join(u'\n');
    };
    EXPECT_EQ(named->upgradeButton()->title(), QStringLiteral("Open Flathub"));
    EXPECT_EQ(unnamed->upgradeButton()->title(), QStringLiteral("Open the store"));
    EXPECT_TRUE(
        shown(unavailable.get())
            .contains(QStringLiteral("The page on the store will be available after the app is listed.")));
    EXPECT_TRUE(
        shown(named.get())
            .contains(QStringLiteral(
                "Share a link to this app on Flathub and learn how these local tools handle your work.")));
    // English comes last, so the way back to the first language is tested as well.
    for (const LocaleChoice language : {LocaleChoice::chinese, LocaleChoice::thai, LocaleChoice::english}) {
        localizer().setChoice(language);
        QCoreApplication::processEvents();
        for (SharingAboutView* page : {named.get(), unnamed.get(), unavailable.get()}) {
            const QString texts = shown(page);
            for (const char* foreign : {"{store}", "App Store", "DMG"})
                EXPECT_FALSE(texts.contains(QLatin1String(foreign))) << texts.toStdString();
        }
        EXPECT_TRUE(named->upgradeButton()->title().contains(QStringLiteral("Flathub")));
        // The phrase is translated apart from the sentence and then put into it: in English "Open
        // {store}" and "the store" give "Open the store".
        EXPECT_EQ(unnamed->upgradeButton()->title(),
                  localizer()
                      .string(QStringLiteral("Open {store}"))
                      .replace(QStringLiteral("{store}"), localizer().string(QStringLiteral("the store"))));
    }
}

TEST_F(SharingAboutViewTest, SharesAndOpensOnlyTheStoreLink) {
    auto page = makePage(destination(false));
    const QUrl link = page->storeDestination()->url;
    const QList<QAction*> items = page->shareMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Copy link"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Email link"));
    items[0]->trigger();
    EXPECT_EQ(copied, std::vector<QString>{link.toString()});
    items[1]->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    // The link is percent-encoded inside the mail address, so it is fully decoded before it is
    // compared.
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              link.toString());

    // The browser gets the validated web link; a failure is said until an opening succeeds.
    QLabel* failure = page->openFailure();
    openSucceeds = false;
    page->upgradeButton()->performClick();
    // The mail link is already in the list, so the latest address is the one to look at.
    EXPECT_EQ(opened.back(), link);
    EXPECT_FALSE(failure->isHidden());
    openSucceeds = true;
    page->upgradeButton()->performClick();
    EXPECT_TRUE(failure->isHidden());

    find<ActionButton>(page.get(), "sharing-check-updates")->performClick();
    EXPECT_EQ(checks, 1);
}

TEST_F(SharingAboutViewTest, HistoryOpensTheInstalledVersionAndKeepsFocusAndOpenReleases) {
    auto page = makePage(std::nullopt);
    auto* history = find<ReleaseHistoryView>(page.get(), "release-history");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->expanded(), std::set<std::string>{"1.1"});
    // Note labels are named by version and a position counted from 0, so this is the second note
    // of 1.1.
    EXPECT_NE(find<QLabel>(history, "release-note-1.1-1"), nullptr);
    // A closed release has no note labels at all, so null is the sign that it is closed.
    EXPECT_EQ(find<QLabel>(history, "release-note-1.0-0"), nullptr);

    // Keyboard focus is given only within an active window; without this the application would
    // have no focus widget to check.
    page->activateWindow();
    auto* toggle = find<ActionButton>(history, "release-toggle-1.0");
    toggle->setFocus();
    toggle->performClick();
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Compared by object name, so the check holds whether or not the view made a new button when
    // the release was opened.
    EXPECT_EQ(page->focusWidget()->objectName(), QStringLiteral("release-toggle-1.0"));
    EXPECT_EQ(find<QLabel>(history, "release-note-1.0-0")->text(), QStringLiteral("• First release."));

    localizer().setChoice(LocaleChoice::thai);
    QCoreApplication::processEvents();
    // Both releases must still be open: the one opened at the start and the one the click added.
    EXPECT_EQ(history->expanded(), (std::set<std::string>{"1.0", "1.1"}));
    EXPECT_EQ(find<QLabel>(history, "release-note-1.1-0")->text(), QStringLiteral("• ต่อภาพเร็วขึ้น"));
    // The release without Thai notes keeps its English text while its neighbour above turns Thai.
    EXPECT_EQ(find<QLabel>(history, "release-note-1.0-0")->text(), QStringLiteral("• First release."));
    EXPECT_EQ(find<QLabel>(page.get(), "sharing-about-heading")->text(),
              localizer().string(QStringLiteral("Share and about")));
    // Together with the check before, this proves a real translation: a lookup that handed back
    // the English key would satisfy the first comparison but not this one.
    EXPECT_NE(find<QLabel>(page.get(), "sharing-about-heading")->text(), QStringLiteral("Share and about"));
}

TEST_F(SharingAboutViewTest, LooksInEveryLanguage) {
    const std::vector<std::pair<LocaleChoice, const char*>> languages = {
        {LocaleChoice::english, "en"}, {LocaleChoice::chinese, "zh"}, {LocaleChoice::thai, "th"}};
    auto withStore = makePage(destination(true, QStringLiteral("Flathub")));
    // Neither store nor history, so the pictures also cover the page with its optional parts
    // missing.
    auto without = makePage(std::nullopt, std::nullopt);
    // The same two pages are used for all pictures, so a text left in the previous language would
    // show up as a difference.
    for (const auto& [choice, code] : languages) {
        localizer().setChoice(choice);
        expectMatchesGolden(picture(withStore.get()),
                            QStringLiteral("Update/sharing-store-%1").arg(QString::fromLatin1(code)));
        expectMatchesGolden(picture(without.get()),
                            QStringLiteral("Update/sharing-nostore-%1").arg(QString::fromLatin1(code)));
    }
}

} // namespace
} // namespace zavo::test
