/*
 * Checks how the workspace moves between its pages and how those pages adapt to width and
 * language. Most tests call the workspace or click a button found by its object name, then read
 * back the section, the page's name, the presentation epoch and the lists in which the fixture
 * records calls and toasts. An accepted switch renews the epoch, while a refused one must leave
 * both section and epoch as they were. Value tables cover the raw-value and width rules without
 * needing a window.
 */
#include "Kit/ActionButton.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceImportView.h"
#include "WorkspaceTestSupport.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

namespace zavo::test {
namespace {

using Section = ProductNavigationSection;

TEST(ProductNavigationSection, RawValuesOutsideTheRangeAreNoSection) {
    // Pins both ends of the range: 0 and 7 are sections, while their neighbours -1 and 8 give an
    // empty optional instead of being cast to a section that does not exist.
    const std::vector<std::pair<int, std::optional<Section>>> cases{
        {-1, std::nullopt},         {0, Section::start}, {2, Section::recording},
        {7, Section::sharingAbout}, {8, std::nullopt},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(ProductNavigationInfo::fromRaw(raw), expected) << raw;
}

TEST(ProductNavigationView, WidthFollowsTheWidestButtonWithinItsBounds) {
    // The expected width is the widest button plus 16, held between 136 and 196. So 150 gives 166,
    // 100 would give 116 and is raised to 136, and 400 is cut to 196. The pair 120 and 121 marks
    // where growth starts, 180 where it ends, and having no button gives the lower bound.
    const std::vector<std::pair<std::optional<int>, int>> cases{
        {std::nullopt, 136}, {100, 136}, {120, 136}, {121, 137}, {150, 166}, {180, 196}, {400, 196},
    };
    for (const auto& [widest, expected] : cases)
        EXPECT_EQ(ProductNavigationView::widthFor(widest), expected) << widest.value_or(-1);
}

class WorkspaceNavigationTest : public WorkspaceTest {};

TEST_F(WorkspaceNavigationTest, SidebarListsEverySectionButScreenRecordingAndMarksOnlyTheSelectedOne) {
    workspace->showCaptureHub();
    auto* sidebar = find<ProductNavigationView>(QStringLiteral("product-sidebar"));
    ASSERT_NE(sidebar, nullptr);
    QStringList names;
    QStringList selected;
    for (ActionButton* button : sidebar->buttons()) {
        names.append(button->objectName());
        if (button->commandSelected())
            selected.append(button->objectName());
    }
    // The number in each name is the section's raw value, so the gap at 2 is the recording
    // section. Comparing whole lists also fixes the order of the buttons.
    EXPECT_EQ(names, (QStringList{"product-navigation-0", "product-navigation-1", "product-navigation-3",
                                  "product-navigation-4", "product-navigation-5", "product-navigation-6",
                                  "product-navigation-7"}));
    EXPECT_EQ(selected, QStringList{"product-navigation-1"});
}

TEST_F(WorkspaceNavigationTest, SidebarButtonsSwitchPagesAndRenewThePresentation) {
    workspace->showHome();
    ASSERT_NE(workspace->home(), nullptr);
    EXPECT_EQ(workspace->home()->page()->objectName(), "product-workspace-0");
    ASSERT_NE(homeView(), nullptr);
    EXPECT_EQ(homeView()->section(), HomeSection::start);

    struct Step {
        const char* button;
        const char* page;
        Section section;
    };
    // The start page comes last, which proves that going back also counts as a switch and leaves
    // the start page up for the checks after the loop.
    for (const Step& step : {Step{"product-navigation-1", "product-workspace-1", Section::screenshots},
                             Step{"product-navigation-4", "product-workspace-4", Section::image},
                             Step{"product-navigation-0", "product-workspace-0", Section::start}}) {
        // Read anew for each step, because the click must replace the epoch left by the step
        // before.
        const QUuid before = workspace->homePresentationEpoch();
        auto* button = find<ActionButton>(QString::fromLatin1(step.button));
        ASSERT_NE(button, nullptr) << step.button;
        button->performClick();
        settle();
        EXPECT_EQ(workspace->home()->page()->objectName(), step.page);
        EXPECT_EQ(workspace->workspaceSection(), step.section);
        EXPECT_NE(workspace->homePresentationEpoch(), before);
    }
    EXPECT_EQ(homeView()->section(), HomeSection::start);

    // Sections with their own windows leave the page alone and call their owner.
    find<ActionButton>(QStringLiteral("product-navigation-3"))->performClick();
    find<ActionButton>(QStringLiteral("product-navigation-6"))->performClick();
    find<ActionButton>(QStringLiteral("product-navigation-7"))->performClick();
    // The list must hold exactly these three calls in click order, so the page switches earlier in
    // the test have recorded none.
    EXPECT_EQ(calls, (QStringList{"showClipboardHistory", "showSettings", "showSharingAbout"}));
    EXPECT_EQ(workspace->home()->page()->objectName(), "product-workspace-0");
}

TEST_F(WorkspaceNavigationTest, ImagePageShowsTheImportPageOnlyWithoutAnOpenDocument) {
    workspace->showImageWorkspace();
    EXPECT_NE(find(QStringLiteral("workspace-image-import")), nullptr);

    bool documentShown = false;
    // The assignment is intended: the stub notes that it was asked and also answers true, meaning
    // that an open document was shown. The workspace then has no need of the import page.
    workspace->actions().showActiveDocument = [&] {
        return documentShown = true;
    };
    // Goes back to the start page first; otherwise the image section left by the first call would
    // hide whether the second one switched pages.
    workspace->showHome();
    workspace->showImageWorkspace();
    EXPECT_TRUE(documentShown);
    EXPECT_EQ(workspace->workspaceSection(), Section::start);
}

TEST_F(WorkspaceNavigationTest, OpenCompositionInTheWindowRefusesTheSwitchWithAToast) {
    workspace->showHome();
    auto* field = new QLineEdit(workspace->home()->page());
    workspace->home()->show();
    field->setFocus();
    // Preedit text without a commit string leaves the field in the middle of a composition, as
    // when pinyin is typed but no character is chosen yet.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &composing);

    find<ActionButton>(QStringLiteral("product-navigation-1"))->performClick();
    EXPECT_EQ(workspace->workspaceSection(), Section::start);
    EXPECT_EQ(toasts, QStringList{"Finish composing text first"});
    // close() returns false when the window ignores the close event, so an open composition holds
    // back closing as well as switching.
    EXPECT_FALSE(workspace->home()->close());

    // An empty preedit together with a commit string ends the composition. The same click that was
    // refused above must now go through.
    QInputMethodEvent committed(QString(), {});
    committed.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(field, &committed);
    find<ActionButton>(QStringLiteral("product-navigation-1"))->performClick();
    EXPECT_EQ(workspace->workspaceSection(), Section::screenshots);
}

TEST_F(WorkspaceNavigationTest, PagesEndEightPointsAboveTheBottomForTheHomePageAndSixteenOtherwise) {
    workspace->showHome();
    // QMargins takes left, top, right and bottom, so only the last value differs between the two
    // pages.
    EXPECT_EQ(workspace->home()->page()->layout()->contentsMargins(), QMargins(16, 16, 16, 8));
    workspace->showImageWorkspace();
    EXPECT_EQ(workspace->home()->page()->layout()->contentsMargins(), QMargins(16, 16, 16, 16));
}

TEST_F(WorkspaceNavigationTest, NarrowShellHostsTheHomeFooterAndGivesItBackAtSevenHundredTwenty) {
    workspace->showHome();
    workspace->home()->show();
    auto* shell = find<ProductWorkspaceShellView>(QStringLiteral("product-workspace-shell"));
    HomeView* home = homeView();
    ASSERT_NE(shell, nullptr);
    struct Case {
        int width;
        bool hosted;
        int inset;
    };
    // 719 and 720 are the two sides of the limit. The order alternates between narrow and wide, so
    // the footer has to move into the shell and back twice, not just start out in the right place.
    for (const Case& c :
         {Case{719, true, 0}, Case{720, false, 16}, Case{500, true, 0}, Case{1000, false, 16}}) {
        // The page keeps 16 points on either side of the shell.
        workspace->home()->resize(c.width + 32, 600);
        settle();
        // Stops the test if the shell has another width, since the checks below would then say
        // nothing about the limit.
        ASSERT_EQ(shell->width(), c.width);
        EXPECT_EQ(shell->hasWorkspaceFooter(), c.hosted) << c.width;
        EXPECT_EQ(home->hostsFooterInWorkspaceShell(), c.hosted) << c.width;
        // The two flags could agree while the widget itself stayed behind, so its real parent is
        // compared too.
        EXPECT_EQ(home->footerView()->parentWidget() == shell->footerSlot(), c.hosted) << c.width;
        EXPECT_EQ(home->footerView()->sideInset(), c.inset) << c.width;
    }
    // Other pages never move a footer.
    workspace->showImageWorkspace();
    // Looked up again because the earlier pointer belongs to the home page that has just been
    // replaced.
    shell = find<ProductWorkspaceShellView>(QStringLiteral("product-workspace-shell"));
    // 632 less the 32 points of margins leaves a shell of 600, narrow enough that the home page
    // would hand over its footer.
    workspace->home()->resize(632, 600);
    settle();
    EXPECT_FALSE(shell->hasWorkspaceFooter());
}

TEST_F(WorkspaceNavigationTest, LocalizedFieldsSkipChangedLabelsAndEditableFields) {
    localizer().setChoice(LocaleChoice::english);
    QWidget root;
    auto* heading = new QLabel(QStringLiteral("Image editor"), &root);
    auto* changed = new QLabel(QStringLiteral("Image editor (2)"), &root);
    auto* editable = new QLineEdit(QStringLiteral("No image open"), &root);
    auto* second = new QLabel(QStringLiteral("No image open"), &root);
    // Only labels whose text equals one of the given keys are collected. The label with "(2)"
    // differs from its key, and the line edit is passed over although its text matches, so neither
    // content that has changed nor user input is overwritten by a translation.
    const auto fields = ProductPageLocalizedField::collect(
        &root, {QStringLiteral("Image editor"), QStringLiteral("No image open")});
    // Asserted rather than expected, because the next lines index into the result.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].field, heading);
    EXPECT_EQ(fields[1].field, second);

    localizer().setChoice(LocaleChoice::chinese);
    ProductPageLocalizedField::apply(fields);
    EXPECT_EQ(heading->text(), localizer().string(QStringLiteral("Image editor")));
    // Without this check the test would also pass if the lookup simply returned the English key.
    EXPECT_NE(heading->text(), "Image editor");
    EXPECT_EQ(changed->text(), "Image editor (2)");
    EXPECT_EQ(editable->text(), "No image open");
}

TEST_F(WorkspaceNavigationTest, ImportCardIsAtMostFourHundredEightyWideAndNeverBelowOne) {
    // The card takes the host's width up to 480 and at least 1: 1200 gives 480, 300 stays 300, and
    // an empty host of 0 still gives 1.
    const std::vector<std::pair<int, int>> cases{{1200, 480}, {480, 480}, {300, 300}, {1, 1}, {0, 1}};
    for (const auto& [host, card] : cases)
        EXPECT_EQ(WorkspaceImportCardHost::cardWidthFor(host), card) << host;
    WorkspaceImportView view(workspace.get());
    view.resize(900, 600);
    view.show();
    settle();
    EXPECT_EQ(view.cardHost()->cardWidth(), 480);
}

TEST_F(WorkspaceNavigationTest, ImportPageFollowsTheInterfaceLanguage) {
    workspace->showImageWorkspace();
    auto* heading = find<QLabel>(QStringLiteral("image-workspace-heading"));
    auto* placeholder = find<QLabel>(QStringLiteral("image-empty-placeholder"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "Image editor");
    localizer().setChoice(LocaleChoice::thai);
    // The label found before the language change is read again, so the page has to renew its texts
    // in place; building a new page would not satisfy this.
    EXPECT_EQ(heading->text(), localizer().string(QStringLiteral("Image editor")));
    EXPECT_EQ(placeholder->accessibleName(), localizer().string(QStringLiteral("No image open")));
    EXPECT_NE(heading->text(), "Image editor");
}

TEST_F(WorkspaceNavigationTest,
       ContinueCurrentScreenshotDoesNothingWithoutACaptureAndShowsProgressInACountdown) {
    workspace->showCurrentCapture();
    EXPECT_TRUE(calls.isEmpty());
    capturing = true;
    workspace->showCurrentCapture();
    // The ways back are tried in order until one reports success. Neither the panel nor the saved
    // task resumes here, so the call falls through to the progress display.
    EXPECT_EQ(calls, (QStringList{"resumeCapturePanel", "resumeSavedImageTask", "showOperations"}));
    calls.clear();
    panelResumes = true;
    workspace->showCurrentCapture();
    // The panel reports success, so the later steps must not be tried.
    EXPECT_EQ(calls, QStringList{"resumeCapturePanel"});
    // A task handed to another program comes back before anything else is tried.
    calls.clear();
    panelResumes = false;
    savedTaskResumes = true;
    workspace->showCurrentCapture();
    EXPECT_EQ(calls, (QStringList{"resumeCapturePanel", "resumeSavedImageTask"}));
    // Something of a capture exists but nothing runs: there is no progress to show.
    calls.clear();
    savedTaskResumes = false;
    // With the countdown over, the last step is dropped even though both earlier ones fail again.
    countingDown = false;
    workspace->showCurrentCapture();
    EXPECT_EQ(calls, (QStringList{"resumeCapturePanel", "resumeSavedImageTask"}));
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

// An unnamed namespace reopened in the same source file is the same namespace, so the fixture
// defined above is still visible here.
TEST_F(WorkspaceNavigationTest, StandaloneImportWindowIsReusedAndReturnsHome) {
    workspace->showEmptyImageWorkspace(true);
    // A QPointer becomes null if the window is destroyed, so the assertion below proves that a
    // live window exists.
    QPointer<QWidget> window = workspace->emptyImageWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->objectName(), "image-import-window");
    EXPECT_EQ(window->windowTitle(), "Image editor");
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("workspace-image-import")), nullptr);
    workspace->showEmptyImageWorkspace(true);
    EXPECT_EQ(workspace->emptyImageWindow(), window.data());
    // After two calls there is still one import view: the second call neither opens another window
    // nor adds a second view to the first. The main window is not created by either call, only by
    // the return button below.
    EXPECT_EQ(window->findChildren<WorkspaceImportView*>().size(), 1);
    EXPECT_EQ(workspace->home(), nullptr);

    window->findChild<ActionButton*>(QStringLiteral("image-return-home"))->performClick();
    ASSERT_NE(workspace->home(), nullptr);
    EXPECT_EQ(workspace->workspaceSection(), Section::start);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WorkspaceNavigationTest, RefusedSwitchBuildsNoPage) {
    workspace->showHome();
    const QUuid epoch = workspace->homePresentationEpoch();
    // Stands in for an open modal dialog, which must block each of the switches below and the
    // closing of the window.
    workspace->actions().isModalUp = [] {
        return true;
    };
    // Created without a parent and handed over to the call. Even a refused call takes ownership
    // and deletes the widget before it returns, which the QPointer shows by turning null; a caller
    // must not use or delete it afterwards.
    auto* content = new QWidget;
    QPointer<QWidget> watch(content);
    EXPECT_FALSE(workspace->presentWorkspace(Section::clipboard, content));
    EXPECT_FALSE(watch);
    workspace->showCaptureHub();
    workspace->showImageWorkspace();
    EXPECT_EQ(workspace->workspaceSection(), Section::start);
    // An unchanged epoch shows that nothing was presented again, which the section alone could not
    // tell.
    EXPECT_EQ(workspace->homePresentationEpoch(), epoch);
    EXPECT_FALSE(workspace->home()->close());
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

TEST_F(WorkspaceNavigationTest, SidebarWidensForLongerTitlesAfterALanguageChange) {
    workspace->showHome();
    auto* sidebar = find<ProductNavigationView>(QStringLiteral("product-sidebar"));
    const int english = sidebar->sidebarWidth();
    localizer().setChoice(LocaleChoice::thai);
    // Not strictly greater, because the width stays the same when the new titles are no longer or
    // a bound already applies.
    EXPECT_GE(sidebar->sidebarWidth(), english);
    EXPECT_LE(sidebar->sidebarWidth(), ProductNavigationView::maximumWidth);
    EXPECT_GE(english, ProductNavigationView::minimumWidth);
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

// At the size the workspace window opens with, the image card's Open… and Paste image stay whole in
// every language: on a narrow card the second goes below the first instead of scrolling out of sight.
TEST_F(WorkspaceNavigationTest, ImageCardCommandsStayWholeAtTheOpeningSize) {
    for (LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        localizer().setChoice(language);
        workspace->showHome();
        WorkspaceWindow* window = workspace->home();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        window->resize(500, 700);
        // Moving the second button below the first changes the card's height, which can start
        // another round of layout, so several rounds are run before measuring.
        for (int turn = 0; turn < 6; ++turn)
            settle();
        auto* commands = find<QWidget>(QStringLiteral("home-image-commands"));
        ASSERT_NE(commands, nullptr);
        QWidget* card = commands->parentWidget();
        for (auto* button : commands->findChildren<ActionButton*>()) {
            // Mapped into the card that holds the command row, so a button that reaches past the
            // card's edge is caught even if it fits its own row.
            const QRect area(button->mapTo(card, QPoint()), button->size());
            EXPECT_TRUE(card->rect().contains(area)) << button->text().toStdString();
            // Lying inside the card is not enough: a button squeezed below its size hint would fit
            // but cut its title.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }
}

} // namespace
} // namespace zavo::test
