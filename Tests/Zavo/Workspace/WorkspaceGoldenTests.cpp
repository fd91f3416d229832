#include "GoldenImage.h"
#include "Kit/ProductPalette.h"
#include "WorkspaceTestSupport.h"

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

} // namespace
} // namespace zavo::test
