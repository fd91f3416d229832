/*
 * Drives the library window of screenshots and drafts over real files in the support folder of a
 * launched app. A test writes its files first, then shows a library and waits until it is idle,
 * because the listing is read while events are processed. From there it works the window through
 * widgets found by object name and compares them with what the controller reports: visible items,
 * selected paths and the status line. Object names and the order of those steps are therefore part
 * of what the tests rely on.
 */
#include "../Shell/ShellTestSupport.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Library/CaptureLibraryController.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <utime.h>

namespace zavo {
namespace {

using test::spinUntil;

// Launches the app and fills its folders. The shell fixture is a member, so it is complete before
// the constructor body uses it, and it must outlive the controllers that show() returns by
// reference.
struct LibraryFixture {
    // EXPECT and not ASSERT, since a fatal assertion returns from its function with a value, which
    // a constructor cannot do.
    LibraryFixture() { EXPECT_TRUE(fixture.app().applicationDidFinishLaunching()); }
    QString folder(const char* name) { return fixture.app().supportURL() + QLatin1Char('/') + name; }
    // Writes a tiny picture and sets its file time back by the given seconds; the library sorts by
    // that time, newest first. Call it before show(), or reload() afterwards, for the file to be
    // listed. A failed assertion leaves this helper but not the calling test.
    void screenshot(const QString& name, int secondsAgo) {
        QDir().mkpath(folder("History"));
        const QString path = folder("History") + QLatin1Char('/') + name;
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(path, "PNG"));
        const time_t when = time(nullptr) - secondsAgo;
        utimbuf times{when, when};
        ::utime(QFile::encodeName(path).constData(), &times);
    }
    // Shows a library and waits for its listing.
    CaptureLibraryController& show(CaptureLibraryKind kind) {
        if (kind == CaptureLibraryKind::screenshots)
            fixture.app().libraries().showHistory();
        else
            fixture.app().libraries().recoverDrafts();
        // Fetched after the call above, which is what brings the library up. The controller stays
        // with the app; callers get a reference.
        CaptureLibraryController& library = kind == CaptureLibraryKind::screenshots
                                                ? *fixture.app().libraries().screenshotLibrary()
                                                : *fixture.app().libraries().draftLibrary();
        EXPECT_TRUE(spinUntil([&] { return library.isIdle(); }));
        return library;
    }
    static QStringList names(const QList<CaptureLibraryItem>& items) {
        QStringList names;
        for (const CaptureLibraryItem& item : items)
            names.append(item.fileName());
        return names;
    }
    test::ShellFixture fixture;
};

TEST(CaptureLibraryController, SearchChecksAndTheStatusLineAgree) {
    LibraryFixture library;
    library.screenshot(QStringLiteral("beach.png"), 30);
    library.screenshot(QStringLiteral("bill.png"), 20);
    library.screenshot(QStringLiteral("cat.png"), 10);
    CaptureLibraryController& window = library.show(CaptureLibraryKind::screenshots);
    // The ages of 30, 20 and 10 seconds put the last written file on top: cat, bill, beach.
    EXPECT_EQ(
        LibraryFixture::names(window.visibleItems()),
        (QStringList{QStringLiteral("cat.png"), QStringLiteral("bill.png"), QStringLiteral("beach.png")}));
    // Listed records come first, then all records. The second number stays at 3 when a search
    // narrows the list to one.
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("3 / 3 · ")));
    EXPECT_TRUE(window.statusText().endsWith(QStringLiteral("Selected: 0")));

    auto* check = window.findChild<QCheckBox*>(QStringLiteral("capture-library-check-bill.png"));
    ASSERT_NE(check, nullptr);
    check->click();
    EXPECT_EQ(window.selectedPaths().size(), 1);
    // Ticking a box also makes its record the inspected one and selects its table row, here row 1,
    // so the three never point at different records.
    EXPECT_EQ(window.inspected(), window.visibleItems()[1].path);
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("capture-library-records"));
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 1);

    // A filter that hides the checked record unchecks it.
    window.findChild<QLineEdit*>(QStringLiteral("capture-library-search"))->setText(QStringLiteral("  CA "));
    // The search ignores case and the spaces around the words: "  CA " finds "cat.png" and neither
    // of the others.
    EXPECT_EQ(LibraryFixture::names(window.visibleItems()), QStringList{QStringLiteral("cat.png")});
    EXPECT_TRUE(window.selectedPaths().isEmpty());
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("1 / 3 · ")));
    // The preview arrives later than the filtered list, so this one is waited for.
    EXPECT_TRUE(spinUntil([&] { return window.hasPreviewImage(); }));
}

TEST(CaptureLibraryController, AnEmptyLibrarySaysSoAndOffersNothing) {
    LibraryFixture library;
    CaptureLibraryController& window = library.show(CaptureLibraryKind::drafts);
    // With no records the counts give way to a plain sentence.
    EXPECT_EQ(window.statusText(), QStringLiteral("No recoverable drafts"));
    EXPECT_EQ(window.detailText(), QStringLiteral("Select a record to open it."));
    EXPECT_FALSE(
        window.findChild<ActionButton*>(QStringLiteral("capture-library-delete-selected"))->commandEnabled());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zavo · Recover drafts"));
}

TEST(CaptureLibraryController, ADraftListsItsWeightAndFillsThePreviewWithItsSymbol) {
    LibraryFixture library;
    const QString package =
        library.folder("Drafts") + QStringLiteral("/0E420BC9-A5F9-424D-9117-CD6D6B97A3A9.zavo");
    QDir().mkpath(package);
    QFile scene(package + QStringLiteral("/scene.json"));
    ASSERT_TRUE(scene.open(QIODevice::WriteOnly));
    // Blanks are no readable scene, yet the draft is listed with its weight: 3000 bytes read as 3
    // KB, in thousands.
    scene.write(QByteArray(3000, ' '));
    scene.close();
    CaptureLibraryController& window = library.show(CaptureLibraryKind::drafts);
    ASSERT_EQ(window.visibleItems().size(), 1);
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("1 / 1 · 3 KB · ")));
    window.resize(1000, 700);
    auto* preview = window.findChild<QWidget*>(QStringLiteral("capture-library-preview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(window.hasPreviewImage());
    // The symbol is drawn to the pane's size, not at the size of a button's icon.
    const QImage shown = preview->grab().toImage();
    // Grows into the box around all dark pixels. A null rectangle united with a pixel gives that
    // pixel, so no starting value is needed, and the limit of 128 keeps the light background out.
    QRect drawn;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qAlpha(shown.pixel(x, y)) > 0 && qGray(shown.pixel(x, y)) < 128)
                drawn = drawn.united(QRect(x, y, 1, 1));
    EXPECT_GT(drawn.height(), preview->height() / 2) << drawn.height() << " of " << preview->height();
}

TEST(CaptureLibraryController, DeletionAsksFirstAndAnAnswerToAnOldListingDoesNothing) {
    LibraryFixture library;
    library.screenshot(QStringLiteral("a.png"), 20);
    library.screenshot(QStringLiteral("b.png"), 10);
    CaptureLibraryController& window = library.show(CaptureLibraryKind::screenshots);
    // The answers are kept and not given at once, so that the test can change the listing while a
    // question is still open.
    std::vector<std::function<void(bool)>> answers;
    QString informative;
    window.setConfirm(
        [&](const QString&, const QString& text, const QString&, std::function<void(bool)> answer) {
            informative = text;
            answers.push_back(std::move(answer));
        });
    window.findChild<QCheckBox*>(QStringLiteral("capture-library-check-a.png"))->click();
    window.confirmDeleteSelected();
    ASSERT_EQ(answers.size(), 1u);
    // The question ends with the number of records to be deleted.
    EXPECT_TRUE(informative.endsWith(QStringLiteral("\n1")));
    // The list was read again behind the sheet: its answer belongs to the old listing.
    window.reload();
    ASSERT_TRUE(spinUntil([&] { return window.isIdle(); }));
    // A yes that comes too late: the reload made the listing it was asked about obsolete, so the
    // file must stay.
    answers[0](true);
    EXPECT_TRUE(QFile::exists(library.folder("History") + QStringLiteral("/a.png")));

    // The check survived the new listing.
    ASSERT_EQ(window.selectedPaths().size(), 1);
    window.confirmDeleteSelected();
    ASSERT_EQ(answers.size(), 2u);
    answers[1](true);
    // Idle alone is not enough, as the window may be idle before the deletion has begun; the
    // shorter list shows that it is done.
    ASSERT_TRUE(spinUntil([&] { return window.isIdle() && window.items().size() == 1; }));
    EXPECT_FALSE(QFile::exists(library.folder("History") + QStringLiteral("/a.png")));
    EXPECT_EQ(LibraryFixture::names(window.items()), QStringList{QStringLiteral("b.png")});
}

// A long history builds the widgets of the rows in view only; the rows further down get theirs when
// scrolled to, and the ones scrolled away from give theirs up (deleted later, as the view deletes them).
TEST(CaptureLibraryController, ALongHistoryBuildsRowWidgetsAsTheyComeIntoView) {
    LibraryFixture library;
    // Higher numbers are younger: shot-199 is 801 seconds old and lands in row 0, shot-000 is 1000
    // seconds old and lands in row 199.
    for (int index = 0; index < 200; ++index)
        library.screenshot(QStringLiteral("shot-%1.png").arg(index, 3, 10, QLatin1Char('0')), 1000 - index);
    CaptureLibraryController& window = library.show(CaptureLibraryKind::screenshots);
    ASSERT_EQ(window.visibleItems().size(), 200);
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("capture-library-records"));
    // Null while the row has no widgets. The box is looked up anew on each call, because a row may
    // be rebuilt and leave an older pointer dangling.
    const auto checkOf = [&](int row) {
        return window.findChild<QCheckBox*>(QStringLiteral("capture-library-check-") +
                                            window.visibleItems()[row].fileName());
    };
    EXPECT_NE(checkOf(0), nullptr);
    EXPECT_EQ(checkOf(199), nullptr);

    table->scrollToBottom();
    EXPECT_NE(checkOf(199), nullptr);
    // Asks the table and not checkOf(), which could still find the old box while it waits for its
    // deletion.
    EXPECT_EQ(table->cellWidget(0, 0), nullptr);
    checkOf(199)->click();
    EXPECT_EQ(window.selectedPaths(), QSet<QString>{window.visibleItems()[199].path});
    EXPECT_NE(checkOf(199), nullptr);
    EXPECT_TRUE(checkOf(199)->isChecked());
}

// "Select all" shows a ticked box only while every listed record is ticked, whatever changed the
// selection: it and the count of the status line never disagree.
TEST(CaptureLibraryController, SelectAllIsTickedExactlyWhenEveryListedRecordIs) {
    LibraryFixture library;
    // The files share one age, so their order is open and rows have to be found by name.
    for (const char* name : {"a.png", "b.png", "c.png"})
        library.screenshot(QString::fromLatin1(name), 10);
    CaptureLibraryController& window = library.show(CaptureLibraryKind::screenshots);
    auto* selectAll = window.findChild<ActionButton*>(QStringLiteral("capture-library-select-all"));
    ASSERT_NE(selectAll, nullptr);
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("capture-library-search"));
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("capture-library-records"));
    // The check box the row shows now (a rebuilt row's old one waits for deletion).
    const auto check = [&](const char* name) {
        for (int row = 0; row < window.visibleItems().size(); ++row)
            if (window.visibleItems()[row].fileName() == QLatin1String(name))
                table->cellWidget(row, 0)->findChild<QCheckBox*>()->click();
    };
    // One action and the state it must leave behind.
    struct Step {
        const char* what;
        std::function<void()> act;
        int selected;
        bool ticked;
    };
    // The steps build on each other and must stay in this order. With a.png alone ticked, a search
    // for "a." leaves one listed record, and one of one is all. The search for "c." then hides
    // a.png, which unticks it, and lists c.png unticked.
    const Step steps[] = {
        {"nothing yet", [] {}, 0, false},
        {"select all", [&] { selectAll->click(); }, 3, true},
        {"untick one", [&] { check("b.png"); }, 2, false},
        {"tick it again", [&] { check("b.png"); }, 3, true},
        {"clear",
         [&] { window.findChild<ActionButton*>(QStringLiteral("capture-library-clear-selection"))->click(); },
         0, false},
        {"tick one", [&] { check("a.png"); }, 1, false},
        {"search down to it", [&] { search->setText(QStringLiteral("a.")); }, 1, true},
        {"search it away", [&] { search->setText(QStringLiteral("c.")); }, 0, false},
    };
    for (const Step& step : steps) {
        step.act();
        // Checked right after the action with no events processed between, so the status line and
        // the button must be up to date by the time the action returns.
        EXPECT_TRUE(window.statusText().endsWith(QStringLiteral("Selected: %1").arg(step.selected)))
            << step.what << ": " << window.statusText().toStdString();
        EXPECT_EQ(window.selectAllTicked(), step.ticked) << step.what;
    }
}

// Each library is a page of the workspace: its sidebar, with the start page marked, and its menu row
// lead on to the rest of the program, as they do on every other page.
TEST(CaptureLibraryController, EachLibraryCarriesTheWorkspaceSidebarAndMenuRow) {
    LibraryFixture library;
    for (const CaptureLibraryKind kind : {CaptureLibraryKind::screenshots, CaptureLibraryKind::drafts}) {
        CaptureLibraryController& window = library.show(kind);
        ASSERT_NE(window.findChild<QWidget*>(QStringLiteral("product-workspace-shell")), nullptr);
        ASSERT_NE(window.findChild<QWidget*>(QStringLiteral("product-menu-file")), nullptr);
        auto* sidebar = window.findChild<ProductNavigationView*>(QStringLiteral("product-sidebar"));
        ASSERT_NE(sidebar, nullptr);
        // Collects every marked button, so a second mark beside the start page fails as well as a
        // missing one.
        QStringList marked;
        for (ActionButton* button : sidebar->buttons())
            if (button->commandSelected())
                marked.append(button->objectName());
        EXPECT_EQ(marked, QStringList{QStringLiteral("product-navigation-0")});

        auto* image = window.findChild<ActionButton*>(QStringLiteral("product-navigation-4"));
        ASSERT_NE(image, nullptr);
        image->performClick();
        // Lets whatever the click has queued run before the workspace is looked at.
        QCoreApplication::processEvents();
        WorkspaceController& workspace = library.fixture.app().workspace();
        EXPECT_EQ(workspace.workspaceSection(), ProductNavigationSection::image);
        ASSERT_NE(workspace.home(), nullptr);
        EXPECT_EQ(workspace.home()->page()->objectName(), QStringLiteral("product-workspace-4"));
        // Back to the start page for the second library. Left on the image page, its click would
        // prove nothing.
        workspace.showSection(ProductNavigationSection::start);
    }
}

// The drafts window at its smallest size in Thai, the longest of the interface languages: every text
// whole or wrapped, every name whole or shortened in its middle, never cut off at an edge.
TEST(CaptureLibraryController, TheDraftsWindowShowsItsTextsWholeInThai) {
    LibraryFixture library;
    library.fixture.localizer.setChoice(LocaleChoice::thai);
    // The buttons translate through the kit's services: in Thai too.
    const KitServices kit = KitServices::current();
    // A copy in which the localizer alone differs; the other services stay as they were installed.
    KitServices translated = kit;
    translated.localizer = &library.fixture.localizer;
    KitServices::install(translated);
    // Puts the former services back on every way out, a failed assertion included. It is declared
    // after the fixture and so destroyed before it, which means the kit never holds a pointer to a
    // localizer that is gone.
    struct Restore {
        KitServices kit;
        ~Restore() { KitServices::install(kit); }
    } restore{kit};
    int minutes = 0;
    for (const char* id : {"0E420BC9-A5F9-424D-9117-CD6D6B97A3A9", "7D1F5A2B-3C4E-4F60-8A9B-0C1D2E3F4A5B",
                           "F0E1D2C3-B4A5-4968-8776-655443322110"}) {
        const QString package =
            library.folder("Drafts") + QLatin1Char('/') + QLatin1String(id) + QStringLiteral(".zavo");
        QDir().mkpath(package);
        QFile scene(package + QStringLiteral("/scene.json"));
        ASSERT_TRUE(scene.open(QIODevice::WriteOnly));
        // The counter is raised further down, so the drafts weigh 2000, 3000 and 4000 bytes and
        // are dated one, two and three minutes after the fixed time. The heaviest is the newest.
        scene.write(QByteArray(2000 + 1000 * minutes, ' '));
        scene.close();
        // A fixed time, so that the dates read the same on every run.
        const time_t when = 1767261600 + 60 * ++minutes;
        // Set last, on the package folder itself: creating scene.json inside it would move the
        // folder's time to now.
        utimbuf times{when, when};
        ::utime(QFile::encodeName(package).constData(), &times);
    }
    CaptureLibraryController& window = library.show(CaptureLibraryKind::drafts);
    ASSERT_EQ(window.visibleItems().size(), 3);
    // Puts ticked rows and the commands for a selection into the picture.
    window.findChild<ActionButton*>(QStringLiteral("capture-library-select-all"))->click();
    // The window is laid out and painted as a shown one without appearing on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
    // Shown, the sidebar takes the width of its Thai titles; the smallest window is the page at its own
    // smallest beside it and under the menu row.
    window.layout()->invalidate();
    // Computes the layout anew at once, so that the minimum size read next already includes the
    // wider Thai sidebar.
    window.layout()->activate();
    window.resize(window.minimumSize());
    QCoreApplication::processEvents();
    EXPECT_GT(window.width(), 850);
    EXPECT_GT(window.height(), 620);
    // Sizes, dates, language and window size are all fixed above, so the picture can be compared
    // with a stored one.
    test::expectMatchesGolden(window.grab().toImage(), QStringLiteral("library/drafts-th"));
}

} // namespace
} // namespace zavo
