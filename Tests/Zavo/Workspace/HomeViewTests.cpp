/*
 * Tests the start page and the capture hub, two forms of HomeView, inside the workspace that
 * WorkspaceTest sets up. Tests find cards and buttons by object name, press them, and read what
 * came of it from the fixture's records: captures, calls, loaded, imported and toasts. Settings
 * are written to defaults and reach the page through a posted change or a direct refresh. Several
 * of these changes rebuild the page, so widgets have to be looked up again afterwards instead of
 * being kept.
 */
#include "Kit/ActionButton.h"
#include "Kit/ProductPalette.h"
#include "WorkspaceTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

namespace zavo::test {
namespace {

class HomeViewTest : public WorkspaceTest {
protected:
    // Shows the start page anew on each call, so tests also use it to come back from another
    // section.
    HomeView* start() {
        workspace->showHome();
        return homeView();
    }
    HomeView* hub() {
        workspace->showCaptureHub();
        return homeView();
    }
    // Names come in the order the buttons were created in, which the tests take for the order of
    // the list.
    QStringList recentNames() const {
        QStringList names;
        for (HomeRecentButton* button : workspace->home()->findChildren<HomeRecentButton*>())
            names.append(button->text());
        return names;
    }
    // Gives an empty list when the section does not exist, so a test expecting a note fails
    // without a crash.
    QStringList notes(const char* section) const {
        QStringList texts;
        if (QWidget* root = find(QString::fromLatin1(section)))
            for (QLabel* label : root->findChildren<QLabel*>())
                texts.append(label->text());
        return texts;
    }
};

TEST_F(HomeViewTest, RegionCardStartsARegionCaptureWithTheStoredSettings) {
    start();
    auto* card = find<HomeCardView>(QStringLiteral("home-card-region"));
    ASSERT_NE(card, nullptr);
    // The press alone starts the capture; no release is sent.
    PointerScript(*card).press({100, 100});
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].kind, CaptureKind::region);
    EXPECT_FALSE(captures[0].screen.has_value());
    // No configuration in the request means that the stored settings apply. Captures from the hub
    // carry their own.
    EXPECT_FALSE(captures[0].configuration.has_value());
}

TEST_F(HomeViewTest, CardsActOnTheirWholeSurfaceWhileTheirOwnButtonsActAlone) {
    start();
    auto* image = find<HomeCardView>(QStringLiteral("home-card-image"));
    // A press on the subtitle reaches the card.
    PointerScript(*image->subtitleField()).press({4, 4});
    EXPECT_EQ(workspace->workspaceSection(), ProductNavigationSection::image);

    // The press above moved to the image section, so the page is shown again and the card looked
    // up afresh.
    start();
    image = find<HomeCardView>(QStringLiteral("home-card-image"));
    // The button has no name to search for here, so it is found by its untranslated key.
    ActionButton* open = nullptr;
    for (ActionButton* button : image->findChildren<ActionButton*>())
        if (button->localizationKey() == "Open…")
            open = button;
    ASSERT_NE(open, nullptr);
    PointerScript(*open).press({5, 5});
    PointerScript(*open).release({5, 5});
    EXPECT_EQ(calls, QStringList{"openPanel"});
    // Still on the start page: had the press also reached the card, the section would now be
    // image, as above.
    EXPECT_EQ(workspace->workspaceSection(), ProductNavigationSection::start);
}

TEST_F(HomeViewTest, ReturnAndSpaceRunACardAndOtherKeysDoNot) {
    start();
    auto* clipboard = find<HomeCardView>(QStringLiteral("home-card-clipboard"));
    for (const auto& [key, runs] : std::vector<std::pair<int, bool>>{
             {Qt::Key_Return, true}, {Qt::Key_Space, true}, {Qt::Key_A, false}, {Qt::Key_Escape, false}}) {
        // Each key starts from an empty record, or a call made by Return would count for the keys
        // after it.
        calls.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(clipboard, &press);
        EXPECT_EQ(calls.contains("showClipboardHistory"), runs) << key;
    }
}

TEST_F(HomeViewTest, CardWithoutActionIsInert) {
    // The empty action is what makes the card inert: it takes no focus, press() reports false and
    // no pressed tint is drawn.
    HomeCardView card(QStringLiteral("Clipboard"), QStringLiteral("Paused"), QStringLiteral("photo"), false,
                      {});
    EXPECT_FALSE(card.press());
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);
    PointerScript(card).press({10, 10});
    EXPECT_FALSE(card.drawing().overlay.has_value());
}

TEST_F(HomeViewTest, StatusRowIsRebuiltOnlyWhenItsKeyChanges) {
    HomeCardView card(QStringLiteral("Capture region"), QStringLiteral("Select"),
                      QStringLiteral("viewfinder"), false, [] {});
    // The name comes first, because the status row's button derives its own from it:
    // "home-card-region" becomes "home-card-region-permission".
    card.setObjectName(QStringLiteral("home-card-region"));
    card.updateStatus(QStringLiteral("Paused"), {});
    // Becomes null when the row is destroyed, so it can tell a kept row from a replaced one.
    QPointer<QWidget> row = card.statusRow();
    ASSERT_TRUE(row);
    auto* button = row->findChild<ActionButton*>(QStringLiteral("home-card-region-permission"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->symbol(), "pause.circle");
    EXPECT_EQ(button->commandColors().content, ProductColors::forAppearance(false).secondaryLabel);

    card.updateStatus(QStringLiteral("Paused"), {});
    // The same key keeps the very same widget, so a periodic refresh does not take away a button
    // in use.
    EXPECT_EQ(card.statusRow(), row.data());

    card.updateStatus(QStringLiteral("Not authorized"), {});
    // No events have run since the update, so the old row must be deleted at once and not through
    // deleteLater.
    EXPECT_FALSE(row);
    button = card.statusRow()->findChild<ActionButton*>(QStringLiteral("home-card-region-permission"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->symbol(), "exclamationmark.shield");
    // A missing permission warns in orange.
    EXPECT_EQ(button->commandColors().content, HomeSurfaceStyle::warningColor(false));

    // No key means no row at all, not an empty one.
    card.updateStatus(std::nullopt, {});
    EXPECT_EQ(card.statusRow(), nullptr);
    EXPECT_FALSE(card.statusKey().has_value());
}

TEST_F(HomeViewTest, HoverTintsOnlyCardsThatAreNotFeatured) {
    start();
    auto* region = find<HomeCardView>(QStringLiteral("home-card-region"));
    auto* window = find<HomeCardView>(QStringLiteral("home-card-window"));
    // The drawings are taken before the hover, since only a comparison shows that the featured
    // card stays as it was.
    const auto featuredBefore = region->drawing();
    const auto plainBefore = window->drawing();
    EXPECT_TRUE(featuredBefore.accentBar);
    EXPECT_FALSE(plainBefore.overlay.has_value());
    QEnterEvent enter({5, 5}, {5, 5}, {5, 5});
    QCoreApplication::sendEvent(region, &enter);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_EQ(region->drawing().overlay, featuredBefore.overlay);
    EXPECT_EQ(region->drawing().stroke, featuredBefore.stroke);
    ASSERT_TRUE(window->drawing().overlay.has_value());
    // Under the pointer, a plain card takes on the stroke that a featured card has all the time.
    EXPECT_EQ(window->drawing().stroke, featuredBefore.stroke);
}

TEST_F(HomeViewTest, PermissionRowsFollowScreenRecordingAndTheClipboardSettings) {
    screenRecording = false;
    start();
    for (const char* id : {"home-card-region-permission", "home-card-window-permission"})
        EXPECT_NE(find(QString::fromLatin1(id)), nullptr) << id;
    // Missing screen recording concerns the capture cards only; the clipboard card depends on its
    // own settings, tried below.
    EXPECT_EQ(find(QStringLiteral("home-card-clipboard-permission")), nullptr);
    find<ActionButton>(QStringLiteral("home-card-region-permission"))->performClick();
    EXPECT_EQ(calls, QStringList{"showAuthorizationGuide"});
    // Coming back to a window (from the system's settings, say) looks again at once.
    screenRecording = true;
    // Never shown: the signal is emitted by hand, and the window only serves as its argument.
    QWindow other;
    emit qApp->focusWindowChanged(&other);
    EXPECT_EQ(find(QStringLiteral("home-card-region-permission")), nullptr);
    screenRecording = false;
    emit qApp->focusWindowChanged(&other);
    EXPECT_NE(find(QStringLiteral("home-card-region-permission")), nullptr);

    // No value for a setting means that its key is absent, which differs from a stored false.
    struct Case {
        std::optional<bool> recording;
        std::optional<bool> paused;
        std::optional<QString> status;
    };
    screenRecording = true;
    // Being disabled wins over being paused: recording off with the pause on gives "Disabled by
    // you". With neither key stored there is no status, so recording counts as on by default.
    for (const Case& c : {Case{false, std::nullopt, "Disabled by you"}, Case{true, true, "Paused"},
                          Case{false, true, "Disabled by you"},
                          Case{std::nullopt, std::nullopt, std::nullopt}, Case{true, false, std::nullopt}}) {
        // Both keys are cleared first, or a row that leaves one out would inherit it from the row
        // before.
        defaults.values.erase(QStringLiteral("clipboardRecordingEnabled"));
        defaults.values.erase(QStringLiteral("clipboardPrivacyPaused"));
        if (c.recording)
            defaults.set(QStringLiteral("clipboardRecordingEnabled"), DefaultsValue(*c.recording));
        if (c.paused)
            defaults.set(QStringLiteral("clipboardPrivacyPaused"), DefaultsValue(*c.paused));
        homeView()->refreshPermissions();
        EXPECT_EQ(find<HomeCardView>(QStringLiteral("home-card-clipboard"))->statusKey(), c.status);
        // With screen recording granted, the clipboard's status must not bring back a row on the
        // region card.
        EXPECT_EQ(find(QStringLiteral("home-card-region-permission")), nullptr);
    }
}

TEST_F(HomeViewTest, HubCardsAllShowMissingScreenRecording) {
    screenRecording = false;
    hub();
    for (const char* id : {"capture-hub-region-permission", "capture-hub-window-permission",
                           "capture-hub-full-screen-permission", "capture-hub-long-permission"})
        EXPECT_NE(find(QString::fromLatin1(id)), nullptr) << id;
}

TEST_F(HomeViewTest, LoginWarningAppearsAndGoesWithTheLoginItem) {
    bool needsApproval = true;
    // Set before start(), because the page already asks for it while it is built. It is asked
    // again on each refresh, so changing the variable is enough later on.
    workspace->actions().loginItemNeedsApproval = [&] {
        return needsApproval;
    };
    HomeView* view = start();
    EXPECT_EQ(view->loginStatusKey(), "Launch at login · Not enabled");
    EXPECT_NE(find(QStringLiteral("home-login-permission")), nullptr);
    needsApproval = false;
    view->refreshPermissions();
    // Lets a deferred removal happen before the search.
    settle();
    EXPECT_EQ(find(QStringLiteral("home-login-permission")), nullptr);
    // The capture hub never shows it.
    needsApproval = true;
    hub();
    EXPECT_EQ(find(QStringLiteral("home-login-permission")), nullptr);
}

TEST_F(HomeViewTest, RecentFilesListTheNewestFiveOrSayWhyThereAreNone) {
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 1; i <= 7; ++i)
        paths.append(folder.filePath(QStringLiteral("shot-%1.png").arg(i)));
    // Takes the place of shot-2.png, so that the list holds a file of another type.
    paths[1] = folder.filePath(QStringLiteral("notes.zavo"));
    // Only this file is created, so only the first row can have a date and the others read
    // "Unavailable".
    QFile(paths[0]).open(QIODevice::WriteOnly);
    setList("recentFiles", paths);
    start();
    // Seven paths are stored and the first five shown, in their stored order; shot-6.png and
    // shot-7.png are left out.
    EXPECT_EQ(recentNames(),
              (QStringList{"shot-1.png", "notes.zavo", "shot-3.png", "shot-4.png", "shot-5.png"}));
    const auto buttons = workspace->home()->findChildren<HomeRecentButton*>();
    EXPECT_EQ(buttons[0]->property("symbol").toString(), "photo");
    EXPECT_EQ(buttons[1]->property("symbol").toString(), "doc.richtext");
    const auto dates = workspace->home()->findChildren<QLabel*>(QStringLiteral("home-recent-date"));
    ASSERT_EQ(dates.size(), 5);
    EXPECT_NE(dates[0]->text(), "Unavailable");
    EXPECT_EQ(dates[1]->text(), "Unavailable");
    buttons[2]->click();
    // The path is handed on although no such file exists: the button does not check for it.
    EXPECT_EQ(loaded, QStringList{paths[2]});

    defaults.set(QStringLiteral("privacySession"), DefaultsValue(true));
    // Writing to defaults does not tell the page; this notice does.
    center.post(QString::fromLatin1(KitKeys::defaultsDidChange));
    EXPECT_TRUE(recentNames().isEmpty());
    EXPECT_TRUE(notes("home-recent-files").contains("Recent files are hidden in privacy sessions."));

    defaults.set(QStringLiteral("privacySession"), DefaultsValue(false));
    // Also makes the page take up the privacy change above, which has no notice of its own here.
    setList("recentFiles", {});
    EXPECT_TRUE(notes("home-recent-files").contains("No recent files yet."));
}

TEST_F(HomeViewTest, RecentFileChangesRebuildAndKeepTheScrollPositionOtherSettingsDoNot) {
    HomeView* view = start();
    // Small enough for the body to overflow. The assertion below makes sure of it, since a bar
    // with a shorter range would cut the value 40 down.
    workspace->home()->resize(700, 500);
    workspace->home()->show();
    settle();
    QScrollBar* bar = view->bodyScroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    bar->setValue(40);
    QWidget* body = view->bodyScroll()->widget();

    // A setting the page does not show: the notice arrives all the same, but the body must stay
    // the same widget.
    defaults.set(QStringLiteral("largeControls"), DefaultsValue(false));
    center.post(QString::fromLatin1(KitKeys::defaultsDidChange));
    EXPECT_EQ(view->bodyScroll()->widget(), body);

    setList("recentFiles", {QStringLiteral("/tmp/one.png")});
    EXPECT_NE(view->bodyScroll()->widget(), body);
    EXPECT_EQ(recentNames(), QStringList{"one.png"});
    // The new body needs its layout before the bar has a range that can hold 40 again.
    settle();
    EXPECT_EQ(bar->value(), 40);
}

TEST_F(HomeViewTest, CardsAreShorterOnWidePages) {
    HomeView* view = start();
    // The limit is 900 and belongs to the wide pages: 900 gives 132, while 899 gives 164.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{950, 132}, {900, 132}, {899, 164}}) {
        view->resize(width, 600);
        // A widget that is not shown gets its resize event only once it is, so the test sends one
        // itself.
        QResizeEvent resize(QSize(width, 600), QSize());
        QCoreApplication::sendEvent(view, &resize);
        EXPECT_EQ(find<HomeCardView>(QStringLiteral("home-card-desktop"))->minimumHeight(), height) << width;
    }
}

TEST_F(HomeViewTest, DropsOpenFilesOrImageDataAndRefuseText) {
    HomeView* view = start();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    QMimeData png;
    png.setData(QStringLiteral("image/png"), QByteArray("png bytes"));
    QMimeData tiff;
    tiff.setData(QStringLiteral("image/tiff"), QByteArray("tiff bytes"));
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_TRUE(HomeView::acceptsDrag(&files));
    EXPECT_TRUE(HomeView::acceptsDrag(&png));
    EXPECT_FALSE(HomeView::acceptsDrag(&text));

    EXPECT_TRUE(view->importDroppedContent(&files));
    // Every local file is passed on in order, the text file included: the view does not choose by
    // extension.
    EXPECT_EQ(loaded, (QStringList{"/tmp/a.png", "/tmp/b.txt"}));
    EXPECT_TRUE(view->importDroppedContent(&png));
    EXPECT_TRUE(view->importDroppedContent(&tiff));
    EXPECT_EQ(imported, (QList<QByteArray>{"png bytes", "tiff bytes"}));
    EXPECT_FALSE(view->importDroppedContent(&text));

    // During a composition the drop is used up and answered with a toast.
    inputsFinish = false;
    EXPECT_TRUE(view->importDroppedContent(&png));
    // Still the two images from before, although the call returned true.
    EXPECT_EQ(imported.size(), 2);
    EXPECT_EQ(toasts, QStringList{"Finish composing text first"});
}

TEST_F(HomeViewTest, HubOptionsApplyToItsCapturesAndSurviveRebuildsButNotANewHub) {
    // Deliberately not among the choices. The box falls back to its first entry, while the
    // configuration keeps the stored 4 until the user picks something.
    defaults.set(QStringLiteral("captureDelay"), DefaultsValue(4));
    hub();
    auto* delay = find<QComboBox>(QStringLiteral("capture-hub-delay"));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->currentIndex(), 0);
    EXPECT_EQ(homeView()->hubConfiguration().delay, 4);

    // The argument is an index, not a delay: entry 4 stands for 5, which is what the capture below
    // carries.
    homeView()->hubDelayChanged(4);
    // Both options are check boxes showing their state.
    auto* pointer = find<QCheckBox>(QStringLiteral("capture-hub-pointer"));
    ASSERT_NE(pointer, nullptr);
    ASSERT_NE(find<QCheckBox>(QStringLiteral("capture-hub-annotations")), nullptr);
    EXPECT_FALSE(pointer->isChecked());
    pointer->click();
    EXPECT_TRUE(pointer->isChecked());
    PointerScript(*find<HomeCardView>(QStringLiteral("capture-hub-region"))).press({50, 50});
    ASSERT_EQ(captures.size(), 1u);
    ASSERT_TRUE(captures[0].configuration.has_value());
    EXPECT_EQ(captures[0].configuration->delay, 5);
    EXPECT_TRUE(captures[0].configuration->includeCursor);
    // The hub's choice applies to its own captures and is not written back to the settings.
    EXPECT_EQ(defaults.object(QStringLiteral("captureDelay"))->toInteger(), 4);

    // A change of language rebuilds the hub, so the controls are looked up again. The box keeps
    // entry 4, and one click clears the pointer option, which shows that it was restored as
    // checked.
    localizer().setChoice(LocaleChoice::chinese);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("capture-hub-delay"))->currentIndex(), 4);
    find<QCheckBox>(QStringLiteral("capture-hub-pointer"))->click();
    EXPECT_FALSE(homeView()->hubConfiguration().includeCursor);

    // Opening the hub again starts from the stored settings: the delay is 4 once more, not the
    // chosen 5.
    hub();
    EXPECT_EQ(homeView()->hubConfiguration().delay, 4);
}

TEST_F(HomeViewTest, DelayItemsClampOutOfRangeIndexes) {
    // Indexes outside 0 to 5 go to the nearest end: -3 acts as 0 and gives 0, and 9 acts as 5 and
    // gives 10.
    const std::vector<std::pair<int, std::int64_t>> cases{{-3, 0}, {0, 0}, {3, 3}, {4, 5}, {5, 10}, {9, 10}};
    for (const auto& [index, delay] : cases)
        EXPECT_EQ(HomeView::delayAt(index), delay) << index;
    // A delay that is not offered maps to the first entry; 10 is offered and maps to the last.
    EXPECT_EQ(HomeView::delayIndex(4), 0);
    EXPECT_EQ(HomeView::delayIndex(10), 5);
}

TEST_F(HomeViewTest, HubTaskCommandsReflectTheStateWhenBuilt) {
    // Set before hub(), which makes one full-screen button for each screen and numbers them from
    // 0.
    screens = {QStringLiteral("Left"), QStringLiteral("Right")};
    hub();
    for (const char* id : {"capture-hub-repeat-region", "capture-hub-repeat-window", "capture-hub-continue",
                           "capture-hub-cancel"})
        EXPECT_FALSE(find<ActionButton>(QString::fromLatin1(id))->commandEnabled()) << id;
    QStringList titles;
    for (const char* id : {"capture-hub-display-0", "capture-hub-display-1"})
        titles.append(find<ActionButton>(QString::fromLatin1(id))->title());
    EXPECT_EQ(titles, (QStringList{"Capture full screen · Left", "Capture full screen · Right"}));
    find<ActionButton>(QStringLiteral("capture-hub-display-1"))->performClick();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].kind, CaptureKind::fullScreen);
    // The request carries the screen's position in the list, so 1 is "Right".
    EXPECT_EQ(captures[0].screen, 1);

    lastRegion = true;
    capturing = true;
    // The commands read the state as they are built, so the hub has to be opened again to show the
    // change.
    hub();
    // The window command is left out, because only a last region was set.
    for (const char* id : {"capture-hub-repeat-region", "capture-hub-continue", "capture-hub-cancel"})
        EXPECT_TRUE(find<ActionButton>(QString::fromLatin1(id))->commandEnabled()) << id;
    find<ActionButton>(QStringLiteral("capture-hub-cancel"))->performClick();
    EXPECT_TRUE(calls.contains("cancelCapture"));
    EXPECT_EQ(workspace->workspaceSection(), ProductNavigationSection::screenshots);
}

} // namespace
} // namespace zavo::test
