/*
 * Renders the workspace window off screen and compares the grabbed picture with a stored reference
 * named after the page, language and appearance. The three parameterized suites share one row type
 * and differ in window size: a fixed one, the window's minimum, and the size a new window starts
 * with. Each test sets language and fixture state before it shows the page, then applies the
 * appearance, sizes the window and lets it settle before measuring or grabbing. The two suites at
 * special sizes also check widget geometry, so cut text is reported by widget and not only as a
 * differing picture.
 */
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/ProductPalette.h"
#include "Workspace/WorkspaceWindow.h"
#include "WorkspaceTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>

namespace zavo::test {
namespace {

// The suites read different parts of a row. Only the first uses hub, and the default-size suite
// ignores dark as well. The narrow suite applies dark but leaves it out of the picture name, so a
// dark row there would be compared with the same reference as the light one.
struct PageCase {
    LocaleChoice language;
    const char* languageName;
    bool dark;
    bool hub;
};

class WorkspaceGoldenTest : public WorkspaceTest, public ::testing::WithParamInterface<PageCase> {};

// The whole workspace page (menu row, sidebar, home page, footer) as the window shows it.
TEST_P(WorkspaceGoldenTest, PageMatchesItsReference) {
    const PageCase& c = GetParam();
    localizer().setChoice(c.language);
    // Set before the page is shown, so that the page starts from this known state.
    screens = {QStringLiteral("Display 1")};
    lastRegion = true;
    if (c.hub)
        workspace->showCaptureHub();
    else
        workspace->showHome();
    WorkspaceWindow* window = workspace->home();
    ProductPalette::applyAppearance(window, c.dark);
    // Must come before show(): the window is then laid out and can be grabbed without appearing on
    // a display.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(960, 760);
    window->show();
    settle();
    // One fixed pixel format keeps the comparison independent of the format the platform's pixmap
    // converts to.
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The hub in Chinese and dark, for example, is compared with "workspace/hub-zh-dark".
    expectMatchesGolden(picture, QStringLiteral("workspace/%1-%2-%3")
                                     .arg(c.hub ? QStringLiteral("hub") : QStringLiteral("start"),
                                          QString::fromLatin1(c.languageName),
                                          c.dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

// Three languages, two appearances and two pages give 3 × 2 × 2 = 12 rows, each with its own
// picture name.
INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, WorkspaceGoldenTest,
                         ::testing::Values(PageCase{LocaleChoice::english, "en", false, false},
                                           PageCase{LocaleChoice::english, "en", true, false},
                                           PageCase{LocaleChoice::chinese, "zh", false, false},
                                           PageCase{LocaleChoice::chinese, "zh", true, false},
                                           PageCase{LocaleChoice::thai, "th", false, false},
                                           PageCase{LocaleChoice::thai, "th", true, false},
                                           PageCase{LocaleChoice::english, "en", false, true},
                                           PageCase{LocaleChoice::english, "en", true, true},
                                           PageCase{LocaleChoice::chinese, "zh", false, true},
                                           PageCase{LocaleChoice::chinese, "zh", true, true},
                                           PageCase{LocaleChoice::thai, "th", false, true},
                                           PageCase{LocaleChoice::thai, "th", true, true}));

// A suite of its own, because a value table runs every parameterized test of the suite it is given
// to.
class NarrowStartPageTest : public WorkspaceTest, public ::testing::WithParamInterface<PageCase> {};

// The start page at the window's least size, with the launch-at-login warning (the widest line of its
// heading): the warning wraps inside the heading rather than being cut off or scrolled sideways.
TEST_P(NarrowStartPageTest, ShowsTheLoginWarningWholeAtTheLeastWidth) {
    const PageCase& c = GetParam();
    localizer().setChoice(c.language);
    screens = {QStringLiteral("Display 1")};
    // Answered before the page is shown, so that the heading includes the warning this test
    // measures.
    workspace->actions().loginItemNeedsApproval = [] {
        return true;
    };
    workspace->showHome();
    WorkspaceWindow* window = workspace->home();
    ProductPalette::applyAppearance(window, c.dark);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    window->resize(window->minimumSize());
    settle();
    // Wrapped text takes its height from its width, so the width set in one round of layout can
    // call for another round.
    settle();
    auto* login = find<ActionButton>(QStringLiteral("home-login-permission"));
    auto* body = find<QScrollArea>(QStringLiteral("home-body"));
    ASSERT_NE(login, nullptr);
    ASSERT_NE(body, nullptr);
    // Every line of the page lies within the width the page shows (it never scrolls sideways), and the
    // warning is tall enough for all its wrapped lines.
    const QRect page = body->viewport()->rect();
    for (QWidget* line : body->widget()->findChildren<QWidget*>(QStringLiteral("home-page-heading"))) {
        // Mapped into the viewport because a widget's own position is relative to its parent.
        // QRect::right() is left + width - 1 on both sides of the check, so a line exactly as wide
        // as the page still passes.
        const QRect shown(line->mapTo(body->viewport(), QPoint()), line->size());
        EXPECT_GE(shown.left(), page.left());
        EXPECT_LE(shown.right(), page.right());
    }
    const QRect warning(login->mapTo(body->viewport(), QPoint()), login->size());
    EXPECT_LE(warning.right(), page.right()) << warning.right() << " > " << page.right();
    // Asks for the height needed at the width the button really got; a button left at one line's
    // height would fall short once its text wraps.
    EXPECT_GE(login->height(), login->heightForWidth(login->width()));
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, QStringLiteral("workspace/start-narrowest-%1").arg(c.languageName));
}

INSTANTIATE_TEST_SUITE_P(Languages, NarrowStartPageTest,
                         ::testing::Values(PageCase{LocaleChoice::english, "en", false, false},
                                           PageCase{LocaleChoice::chinese, "zh", false, false},
                                           PageCase{LocaleChoice::thai, "th", false, false}));

class DefaultSizeHubTest : public WorkspaceTest, public ::testing::WithParamInterface<PageCase> {};

// The capture hub in a window of the size it first opens at, scrolled down to its task commands: every
// command shows its whole title, neither cut by the page nor by the row it sits in.
TEST_P(DefaultSizeHubTest, ShowsEveryTaskCommandWhole) {
    const PageCase& c = GetParam();
    localizer().setChoice(c.language);
    screens = {QStringLiteral("Display 1")};
    lastRegion = true;
    workspace->showCaptureHub();
    WorkspaceWindow* window = workspace->home();
    ProductPalette::applyAppearance(window, false);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    // A temporary window is built only to read its initial size, so the test follows a change of
    // that default.
    window->resize(WorkspaceWindow().size());
    window->show();
    settle();
    settle();
    auto* body = find<QScrollArea>(QStringLiteral("home-body"));
    ASSERT_NE(body, nullptr);
    // The scroll range is known only after layout, hence the settling before this. The checks
    // below are horizontal and do not depend on the scroll position, but the picture does.
    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
    settle();
    for (const char* name : {"capture-hub-repeat-region", "capture-hub-repeat-window", "capture-hub-continue",
                             "capture-hub-cancel"}) {
        SCOPED_TRACE(name);
        auto* command = find<ActionButton>(QString::fromLatin1(name));
        ASSERT_NE(command, nullptr);
        EXPECT_GE(command->width(), command->sizeHint().width());
        // Across, inside every view that holds it, up to the page's visible width.
        for (QWidget* holder = command->parentWidget(); holder && holder != body;
             holder = holder->parentWidget()) {
            // The walk stops before the scroll area itself, so its viewport is the last holder
            // checked. The right edge is exclusive here: a command at 10 that is 90 wide ends at
            // 100 and fits a holder 100 wide.
            const int left = command->mapTo(holder, QPoint()).x();
            EXPECT_GE(left, 0) << holder->metaObject()->className();
            EXPECT_LE(left + command->width(), holder->width()) << holder->metaObject()->className();
        }
    }
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, QStringLiteral("workspace/hub-default-size-%1").arg(c.languageName));
}

INSTANTIATE_TEST_SUITE_P(Languages, DefaultSizeHubTest,
                         ::testing::Values(PageCase{LocaleChoice::english, "en", false, true},
                                           PageCase{LocaleChoice::chinese, "zh", false, true},
                                           PageCase{LocaleChoice::thai, "th", false, true}));

} // namespace
} // namespace zavo::test
