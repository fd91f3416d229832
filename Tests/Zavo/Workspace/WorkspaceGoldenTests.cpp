#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/ProductPalette.h"
#include "WorkspaceTestSupport.h"

#include <QScrollArea>

namespace zavo::test {
namespace {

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
    screens = {QStringLiteral("Display 1")};
    lastRegion = true;
    if (c.hub)
        workspace->showCaptureHub();
    else
        workspace->showHome();
    WorkspaceWindow* window = workspace->home();
    ProductPalette::applyAppearance(window, c.dark);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(960, 760);
    window->show();
    settle();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, QStringLiteral("workspace/%1-%2-%3")
                                     .arg(c.hub ? QStringLiteral("hub") : QStringLiteral("start"),
                                          QString::fromLatin1(c.languageName),
                                          c.dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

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

class NarrowStartPageTest : public WorkspaceTest, public ::testing::WithParamInterface<PageCase> {};

// The start page at the window's least size, with the launch-at-login warning (the widest line of its
// heading): the warning wraps inside the heading rather than being cut off or scrolled sideways.
TEST_P(NarrowStartPageTest, ShowsTheLoginWarningWholeAtTheLeastWidth) {
    const PageCase& c = GetParam();
    localizer().setChoice(c.language);
    screens = {QStringLiteral("Display 1")};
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
    settle();
    auto* login = find<ActionButton>(QStringLiteral("home-login-permission"));
    auto* body = find<QScrollArea>(QStringLiteral("home-body"));
    ASSERT_NE(login, nullptr);
    ASSERT_NE(body, nullptr);
    // Every line of the page lies within the width the page shows (it never scrolls sideways), and the
    // warning is tall enough for all its wrapped lines.
    const QRect page = body->viewport()->rect();
    for (QWidget* line : body->widget()->findChildren<QWidget*>(QStringLiteral("home-page-heading"))) {
        const QRect shown(line->mapTo(body->viewport(), QPoint()), line->size());
        EXPECT_GE(shown.left(), page.left());
        EXPECT_LE(shown.right(), page.right());
    }
    const QRect warning(login->mapTo(body->viewport(), QPoint()), login->size());
    EXPECT_LE(warning.right(), page.right()) << warning.right() << " > " << page.right();
    EXPECT_GE(login->height(), login->heightForWidth(login->width()));
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, QStringLiteral("workspace/start-narrowest-%1").arg(c.languageName));
}

INSTANTIATE_TEST_SUITE_P(Languages, NarrowStartPageTest,
                         ::testing::Values(PageCase{LocaleChoice::english, "en", false, false},
                                           PageCase{LocaleChoice::chinese, "zh", false, false},
                                           PageCase{LocaleChoice::thai, "th", false, false}));

} // namespace
} // namespace zavo::test
