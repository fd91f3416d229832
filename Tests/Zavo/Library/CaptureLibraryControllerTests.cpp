#include "../Shell/ShellTestSupport.h"
#include "Kit/ActionButton.h"
#include "Library/CaptureLibraryController.h"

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

struct LibraryFixture {
    LibraryFixture() { EXPECT_TRUE(fixture.app().applicationDidFinishLaunching()); }
    QString folder(const char* name) { return fixture.app().supportURL() + QLatin1Char('/') + name; }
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
    EXPECT_EQ(
        LibraryFixture::names(window.visibleItems()),
        (QStringList{QStringLiteral("cat.png"), QStringLiteral("bill.png"), QStringLiteral("beach.png")}));
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("3 / 3 · ")));
    EXPECT_TRUE(window.statusText().endsWith(QStringLiteral("Selected: 0")));

    auto* check = window.findChild<QCheckBox*>(QStringLiteral("capture-library-check-bill.png"));
    ASSERT_NE(check, nullptr);
    check->click();
    EXPECT_EQ(window.selectedPaths().size(), 1);
    EXPECT_EQ(window.inspected(), window.visibleItems()[1].path);
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("capture-library-records"));
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 1);

    // A filter that hides the checked record unchecks it.
    window.findChild<QLineEdit*>(QStringLiteral("capture-library-search"))->setText(QStringLiteral("  CA "));
    EXPECT_EQ(LibraryFixture::names(window.visibleItems()), QStringList{QStringLiteral("cat.png")});
    EXPECT_TRUE(window.selectedPaths().isEmpty());
    EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("1 / 3 · ")));
    EXPECT_TRUE(spinUntil([&] { return window.hasPreviewImage(); }));
}

TEST(CaptureLibraryController, AnEmptyLibrarySaysSoAndOffersNothing) {
    LibraryFixture library;
    CaptureLibraryController& window = library.show(CaptureLibraryKind::drafts);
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
    EXPECT_TRUE(informative.endsWith(QStringLiteral("\n1")));
    // The list was read again behind the sheet: its answer belongs to the old listing.
    window.reload();
    ASSERT_TRUE(spinUntil([&] { return window.isIdle(); }));
    answers[0](true);
    EXPECT_TRUE(QFile::exists(library.folder("History") + QStringLiteral("/a.png")));

    // The check survived the new listing.
    ASSERT_EQ(window.selectedPaths().size(), 1);
    window.confirmDeleteSelected();
    ASSERT_EQ(answers.size(), 2u);
    answers[1](true);
    ASSERT_TRUE(spinUntil([&] { return window.isIdle() && window.items().size() == 1; }));
    EXPECT_FALSE(QFile::exists(library.folder("History") + QStringLiteral("/a.png")));
    EXPECT_EQ(LibraryFixture::names(window.items()), QStringList{QStringLiteral("b.png")});
}

// A long history builds the widgets of the rows in view only; the rows further down get theirs when
// scrolled to, and the ones scrolled away from give theirs up (deleted later, as the view deletes them).
TEST(CaptureLibraryController, ALongHistoryBuildsRowWidgetsAsTheyComeIntoView) {
    LibraryFixture library;
    for (int index = 0; index < 200; ++index)
        library.screenshot(QStringLiteral("shot-%1.png").arg(index, 3, 10, QLatin1Char('0')), 1000 - index);
    CaptureLibraryController& window = library.show(CaptureLibraryKind::screenshots);
    ASSERT_EQ(window.visibleItems().size(), 200);
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("capture-library-records"));
    const auto checkOf = [&](int row) {
        return window.findChild<QCheckBox*>(QStringLiteral("capture-library-check-") +
                                            window.visibleItems()[row].fileName());
    };
    EXPECT_NE(checkOf(0), nullptr);
    EXPECT_EQ(checkOf(199), nullptr);

    table->scrollToBottom();
    EXPECT_NE(checkOf(199), nullptr);
    EXPECT_EQ(table->cellWidget(0, 0), nullptr);
    checkOf(199)->click();
    EXPECT_EQ(window.selectedPaths(), QSet<QString>{window.visibleItems()[199].path});
    EXPECT_NE(checkOf(199), nullptr);
    EXPECT_TRUE(checkOf(199)->isChecked());
}

} // namespace
} // namespace zavo
