/*
 * Tests the update window in three layers: the pure functions that turn a state or release into
 * texts and row layout, the live widgets driven through the controller, and pictures compared with
 * stored goldens. The widget tests find children by object name and move the controller along by
 * answering its fetches and downloads by hand. A download has to be seen in the transport's list
 * before it can be finished, because the request arrives there through the event loop. The
 * languages are switched on the open window, so the texts must follow without a new window.
 */
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandStack.h"
#include "UpdateTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>

namespace zavo::test {
namespace {

using Kind = AppUpdateController::Kind;

// The same message, "Bad.", is given to each state, so the table also proves that a message shows
// up as the detail of the failed state and is ignored by the others.
TEST(AppUpdatePresentationTest, EachStateShowsItsTextsAndCommands) {
    const QString standard = QString::fromLatin1(AppUpdatePresentation::standardDetail);
    struct Row {
        Kind kind;
        const char* status;
        // Empty for the verified state, where the presentation has no sentence of its own; the
        // window shows the path of the saved file there.
        std::optional<QString> detail;
        // The flags in the rows stand in this order. For downloading, "false, false, true, false,
        // true" means no check, no downloads, a cancel button, no verified commands and a progress
        // bar.
        bool check, downloads, cancel, verified, progress;
    };
    const std::vector<Row> table = {
        {Kind::idle, "Ready to check", standard, true, true, false, false, false},
        {Kind::checking, "Checking updates…",
         QStringLiteral("Checking the official website. Your current edits stay open."), false, false, false,
         false, false},
        {Kind::current, "This app matches the published release", standard, true, true, false, false, false},
        {Kind::available, "An update is available", standard, true, true, false, false, false},
        {Kind::olderPublished, "This app is newer than the published release",
         QStringLiteral(
             "The website may have switched to an earlier release. This app will not be downgraded."),
         true, false, false, false, false},
        {Kind::identityUnavailable, "Version matches; contents could not be compared",
         QStringLiteral(
             "The website needs the app content fingerprint to compare builds with the same version. No "
             "installed state is assumed."),
         true, true, false, false, false},
        {Kind::unavailable, "No release is published for this update channel",
         QStringLiteral("Try the other channel or check again after a release is published."), true, false,
         false, false, false},
        {Kind::downloading, "Downloading…", standard, false, false, true, false, true},
        {Kind::verifying, "Verifying download…", standard, false, false, true, false, true},
        {Kind::verified, "Download verified and saved", std::nullopt, true, true, false, true, false},
        {Kind::cancelled, "Download cancelled", standard, true, true, false, false, false},
        {Kind::failed, "Update could not be completed", QStringLiteral("Bad."), true, true, false, false,
         false},
    };
    for (const Row& row : table) {
        const auto shown = AppUpdatePresentation::of({row.kind, QStringLiteral("Bad.")});
        SCOPED_TRACE(row.status);
        EXPECT_EQ(shown.status, QString::fromUtf8(row.status));
        EXPECT_EQ(shown.detail, row.detail);
        // Derived from the kind instead of a table column, since exactly one state counts as
        // failed.
        EXPECT_EQ(shown.failed, row.kind == Kind::failed);
        EXPECT_EQ(shown.checkEnabled, row.check);
        EXPECT_EQ(shown.downloadsAllowed, row.downloads);
        EXPECT_EQ(shown.cancelVisible, row.cancel);
        EXPECT_EQ(shown.verifiedVisible, row.verified);
        EXPECT_EQ(shown.progressVisible, row.progress);
    }
}

TEST(AppUpdatePresentationTest, RowsStackOnlyWhenTheirButtonsDoNotFit) {
    // Content 548 wide leaves 500 after the two margins.
    EXPECT_FALSE(AppUpdateWindow::stacksRow(548, 500));
    // One pixel more than the 500 available is enough to stack; an exact fit stays side by side.
    EXPECT_TRUE(AppUpdateWindow::stacksRow(548, 501));
    // 10 less the margins of 48 is negative, yet a row of 1 fits and a row of 2 does not: the
    // available width is held at no less than 1.
    EXPECT_TRUE(AppUpdateWindow::stacksRow(10, 2));
    EXPECT_FALSE(AppUpdateWindow::stacksRow(10, 1));
}

// A release with neither label nor notes gives an empty text. An empty note keeps its bullet and
// its place, and a label goes in front, parted from the first note by a blank line.
TEST(AppUpdatePresentationTest, NotesListTheLabelThenEachNote) {
    AppUpdateRelease release;
    EXPECT_EQ(AppUpdateWindow::notesText(release), QString());
    release.notes = {"A", "", "B"};
    EXPECT_EQ(AppUpdateWindow::notesText(release), QStringLiteral("• A\n\n• \n\n• B"));
    release.label = "Spring";
    EXPECT_TRUE(AppUpdateWindow::notesText(release).startsWith(QStringLiteral("Spring\n\n• A")));
}

class AppUpdateWindowTest : public AppUpdateControllerTest {
protected:
    // Gives null when no child has both this name and this type. The helpers below use the result
    // directly, so they must be passed names that exist in the window.
    template <class T> T* find(const char* name) {
        return controller->window().findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    // isHidden() tells whether the widget itself was hidden, so this works even while the window
    // has not been shown; isVisible() would be false for all children then.
    bool shown(const char* name) { return !find<QWidget>(name)->isHidden(); }
    bool enabled(const char* name) { return find<ActionButton>(name)->commandEnabled(); }

    void reachVerified() {
        checkAvailable();
        chosenPath = folder.filePath(QStringLiteral("zavo-2.0.0-build5.zip"));
        controller->chooseDownload(QStringLiteral("zip"));
        ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
        finishDownload(downloadedFile());
        ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));
    }
    // Sets the size on each call and lets pending events run before the grab, so the layout and
    // the texts are up to date. The fixed pixel format keeps the comparison independent of what
    // the platform grabs.
    QImage picture() {
        controller->window().resize(620, 660);
        controller->window().show();
        QCoreApplication::processEvents();
        return controller->window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(AppUpdateWindowTest, ShowsVersionsReleaseAndCommandsOfTheState) {
    EXPECT_EQ(text("update-current"), QStringLiteral("Installed version: —"));
    EXPECT_EQ(text("update-release"), QStringLiteral("Published version: —"));
    EXPECT_EQ(text("update-status"), QStringLiteral("Ready to check"));
    // Before a check there is no release to download, although the idle state itself allows
    // downloads.
    EXPECT_FALSE(enabled("update-zip"));
    checkAvailable();
    EXPECT_EQ(text("update-current"), QStringLiteral("Installed version: 1.0.0 · Build 1"));
    EXPECT_EQ(text("update-release"), QStringLiteral("Published version: 2.0.0 · Build 5 · Stable release"));
    // The notes stand 12 pixels from the sides and 10 from the top, also after their text was replaced.
    auto* notes = controller->window().findChild<QTextEdit*>();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->toPlainText().startsWith(QStringLiteral("Spring\n\n• One")));
    // The cursor rectangle at the start of the document shows where the first line really begins,
    // insets included.
    const QRect start = notes->cursorRect(QTextCursor(notes->document()));
    EXPECT_EQ(start.left(), AppUpdateWindow::notesSideInset);
    EXPECT_EQ(start.top(), AppUpdateWindow::notesEndInset);
    EXPECT_TRUE(enabled("update-zip"));
    EXPECT_TRUE(enabled("update-check"));
    // Every command shows its symbol before its title.
    for (const char* command :
         {"update-check", "update-zip", "update-cancel", "update-reveal", "update-open"})
        EXPECT_TRUE(find<ActionButton>(command)->hasImage()) << command;
    EXPECT_FALSE(shown("update-cancel"));
    EXPECT_FALSE(shown("update-open"));

    chosenPath = folder.filePath(QStringLiteral("zavo.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    // Read without spinning: the state changes to downloading within the call, while the request
    // reaches the transport later.
    EXPECT_EQ(text("update-status"), QStringLiteral("Downloading…"));
    EXPECT_TRUE(shown("update-cancel"));
    EXPECT_FALSE(enabled("update-check"));
    EXPECT_FALSE(find<QCheckBox>("update-preview")->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    finishDownload(downloadedFile());
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));
    EXPECT_EQ(text("update-detail"), *chosenPath);
    EXPECT_TRUE(shown("update-open"));
    EXPECT_TRUE(shown("update-reveal"));
    EXPECT_FALSE(shown("update-cancel"));

    // Re-localised on the language notice.
    localizer().setChoice(LocaleChoice::chinese);
    // No events are processed in between, so the new language must reach the labels during
    // setChoice itself.
    EXPECT_EQ(text("update-status"), QStringLiteral("下载已校验并保存"));
    EXPECT_EQ(controller->window().windowTitle(), QStringLiteral("应用更新"));
}

// The window offers this desktop's zip package only and speaks of it, never of the other platform's disk
// image, in every language and state.
TEST_F(AppUpdateWindowTest, OffersTheZipPackageOnly) {
    // Joins the texts of the labels and button titles in the window. Hidden widgets are found as
    // well, so words of commands that the present state does not show are checked too. The release
    // notes are in a QTextEdit and stay out.
    const auto words = [&] {
        QStringList shown;
        for (const QLabel* label : controller->window().findChildren<QLabel*>())
            shown << label->text();
        for (const ActionButton* button : controller->window().findChildren<ActionButton*>())
            shown << button->title();
        return shown.join(u'\n');
    };
    checkAvailable();
    chosenPath = folder.filePath(QStringLiteral("zavo.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    finishDownload(downloadedFile());
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));
    for (const LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        localizer().setChoice(language);
        const QString shown = words();
        // The search is case sensitive, hence both spellings of the first word.
        for (const char* foreign : {"DMG", "dmg", "Finder", "Mac"})
            EXPECT_FALSE(shown.contains(QLatin1String(foreign))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String("ZIP"))) << shown.toStdString();
    }
    const QList<ActionButton*> downloads = controller->window().downloadRow()->findChildren<ActionButton*>();
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(downloads[0]->objectName(), QStringLiteral("update-zip"));
}

// At the window's least size Thai titles stay whole: every command is as wide as its title asks.
TEST_F(AppUpdateWindowTest, ThaiTitlesAreWholeAtTheLeastSize) {
    localizer().setChoice(LocaleChoice::thai);
    checkAvailable();
    auto& window = controller->window();
    window.show();
    // Resized after the language change, because the test is about the minimum size that holds
    // with Thai titles.
    window.resize(window.minimumSize());
    settle();
    for (const ActionButton* button : window.findChildren<ActionButton*>()) {
        // Hidden buttons get no place in the layout, so their width says nothing.
        if (!button->isHidden()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->title().toStdString();
        }
    }
    expectMatchesGolden(window.grab().toImage().convertToFormat(QImage::Format_ARGB32),
                        QStringLiteral("Update/window-least-size-th"));
}

TEST_F(AppUpdateWindowTest, ButtonRowsStackBelowTheirWidthAndReturnSideBySide) {
    auto& window = controller->window();
    // The window's own minimum could stop it from getting narrow enough to stack the row.
    window.setMinimumSize(0, 0);
    window.show();
    CommandStack* row = window.downloadRow();
    int needed = row->spacing();
    for (const auto& view : row->arrangedViews())
        needed += view->sizeHint().width();
    // A shown window may take its new size only after events have run, so this waits up to the
    // limit for the width before it reads the orientation.
    const auto widthAfterResize = [&](int width) {
        window.resize(width, 660);
        spinUntil([&] { return window.width() == width; }, 2000);
        return row->orientation();
    };
    // The row needs its own width plus a margin on both sides. With a margin of 24 and a need of
    // 200, a window 248 wide keeps the row horizontal and one 247 wide stacks it.
    EXPECT_EQ(widthAfterResize(needed + 2 * AppUpdateWindow::margin), Qt::Horizontal);
    EXPECT_EQ(widthAfterResize(needed + 2 * AppUpdateWindow::margin - 1), Qt::Vertical);
    // Going wide again proves that stacking is undone and does not stick after the first narrow
    // layout.
    EXPECT_EQ(widthAfterResize(620), Qt::Horizontal);
}

TEST_F(AppUpdateWindowTest, LooksInEveryLanguage) {
    controller->window().resize(620, 660);
    const std::vector<std::pair<LocaleChoice, const char*>> languages = {
        {LocaleChoice::english, "en"}, {LocaleChoice::chinese, "zh"}, {LocaleChoice::thai, "th"}};
    // Takes one picture per language of whatever state the controller is in. The name joins state
    // and language, such as Update/window-idle-en. The states below build on each other, so their
    // order matters.
    const auto shoot = [&](const char* state) {
        for (const auto& [choice, code] : languages) {
            localizer().setChoice(choice);
            expectMatchesGolden(picture(), QStringLiteral("Update/window-%1-%2")
                                               .arg(QString::fromLatin1(state), QString::fromLatin1(code)));
        }
    };
    shoot("idle");
    checkAvailable();
    shoot("available");
    chosenPath = folder.filePath(QStringLiteral("zavo-2.0.0-build5.zip"));
    controller->chooseDownload(QStringLiteral("zip"));
    ASSERT_TRUE(spinUntil([&] { return transport.downloads.size() == 1; }));
    // Progress is reported by hand, so the bar stands at the same 40 percent in each run.
    transport.downloads[0].request.progress(0.4);
    settle();
    shoot("downloading");
    finishDownload(downloadedFile());
    ASSERT_TRUE(spinUntil([&] { return controller->state().kind == Kind::verified; }));
    // The saved path differs per run; the picture shows a fixed one.
    find<QLabel>("update-detail")->setText(QStringLiteral("/home/user/Downloads/zavo-2.0.0-build5.zip"));
    // This state cannot go through shoot: a language change writes the window's texts again, so
    // the fixed path has to be set after setChoice and before the picture.
    for (const auto& [choice, code] : languages) {
        localizer().setChoice(choice);
        find<QLabel>("update-detail")->setText(QStringLiteral("/home/user/Downloads/zavo-2.0.0-build5.zip"));
        expectMatchesGolden(picture(),
                            QStringLiteral("Update/window-verified-%1").arg(QString::fromLatin1(code)));
    }
    // A second check from the verified state, answered with an HTTP 500 error, leads to the failed
    // state for the last pictures.
    controller->check();
    failFetch(std::make_exception_ptr(AppUpdateError::unexpectedHTTP(500)));
    describeAt(1);
    settle();
    ASSERT_EQ(controller->state().kind, Kind::failed);
    shoot("failed");
}

} // namespace
} // namespace zavo::test
