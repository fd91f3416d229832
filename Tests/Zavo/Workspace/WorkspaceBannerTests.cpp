/*
 * Checks what the workspace does around its pages: the order in which it notifies the
 * advertisement hooks, where a banner goes in the shell's layout, and how the stored appearance
 * becomes the application's palette. The advertisement tests install hooks that write to a string
 * list, so one comparison covers both the calls and their order. The appearance tests change the
 * defaults, then either read the choice back directly or apply the preferences and look at the
 * resulting palette.
 */
#include "Kit/ProductPalette.h"
#include "Workspace/CapturePause.h"
#include "Workspace/InterfaceAppearance.h"
#include "Workspace/ProductNavigation.h"
#include "WorkspaceTestSupport.h"

#include <QApplication>
#include <QLayout>
#include <QScopeGuard>

namespace zavo::test {
namespace {

using Section = ProductNavigationSection;

// Records what the workspace tells the notice, and gives a banner of known height.
void recordAdvertisements(WorkspaceActions& actions, QStringList& log) {
    // The hooks keep a reference to the log, so it must outlive their last call. A page is logged
    // by its section's raw value, as in "presented window 0", where "window" means that a non-null
    // window was passed.
    actions.dismissAdvertisementPopup = [&log] {
        log.append(QStringLiteral("dismiss"));
    };
    actions.advertisementWorkspacePresented = [&log](QWidget* window, Section section) {
        log.append(QStringLiteral("presented %1 %2")
                       .arg(window ? QStringLiteral("window") : QStringLiteral("none"))
                       .arg(ProductNavigationInfo::raw(section)));
    };
    actions.suppressStartupAdvertisement = [&log] {
        log.append(QStringLiteral("suppress"));
    };
    // Makes a new widget without a parent on each call and leaves it to the caller. The object
    // name is how a test recognises it in the layout.
    actions.makeAdvertisementBanner = [] {
        auto* banner = new QWidget;
        banner->setObjectName(QStringLiteral("test-banner"));
        banner->setFixedHeight(40);
        return banner;
    };
}

class WorkspaceBannerTest : public WorkspaceTest {};

TEST_F(WorkspaceBannerTest, WithoutABannerThePageKeepsItsLayout) {
    workspace->showCaptureHub();
    auto* shell = find<ProductWorkspaceShellView>(QStringLiteral("product-workspace-shell"));
    ASSERT_NE(shell, nullptr);
    // The menu row comes first: no banner slot takes room.
    QWidget* first = shell->layout()->itemAt(0)->widget();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->findChild<QWidget*>(QStringLiteral("product-menu-file")), nullptr);
}

TEST_F(WorkspaceBannerTest, EveryPageDismissesThePopupFirstAndReportsItsSectionAfter) {
    QStringList log;
    // Installed before the first page is shown, so the log starts with that page's own pair of
    // entries.
    recordAdvertisements(workspace->actions(), log);
    workspace->showHome();
    workspace->showCaptureHub();
    workspace->showImageWorkspace();
    EXPECT_EQ(log, (QStringList{"dismiss", "presented window 0", "dismiss", "presented window 1", "dismiss",
                                "presented window 4"}));
    auto* shell = find<ProductWorkspaceShellView>(QStringLiteral("product-workspace-shell"));
    ASSERT_NE(shell, nullptr);
    // With a banner, position 0 is the banner's, ahead of the menu row.
    EXPECT_EQ(shell->layout()->itemAt(0)->widget()->objectName(), "test-banner");
}

// A capture that starts silences the startup popup; one that ends (or the same value again) does not.
TEST_F(WorkspaceBannerTest, StartingACaptureSuppressesTheStartupPopup) {
    QStringList log;
    recordAdvertisements(workspace->actions(), log);
    const QUuid id = QUuid::createUuid();
    // The arguments are the ID before and the ID after. None to none and a capture ending log
    // nothing; none to an ID is a start and logs "suppress"; the same ID twice adds no second
    // entry.
    workspace->captureIDChanged(std::nullopt, std::nullopt);
    workspace->captureIDChanged(id, std::nullopt);
    EXPECT_TRUE(log.isEmpty());
    workspace->captureIDChanged(std::nullopt, id);
    EXPECT_EQ(log, QStringList{"suppress"});
    workspace->captureIDChanged(id, id);
    EXPECT_EQ(log, QStringList{"suppress"});
}

TEST_F(WorkspaceBannerTest, StoredAppearanceIsLightDarkOrTheSystems) {
    // The stored text must match exactly: "Dark" with a capital falls back to the system's
    // appearance, and so does a value that is not text.
    const std::vector<std::pair<std::optional<DefaultsValue>, InterfaceAppearance>> cases{
        {std::nullopt, InterfaceAppearance::system},
        {DefaultsValue(QStringLiteral("light")), InterfaceAppearance::light},
        {DefaultsValue(QStringLiteral("dark")), InterfaceAppearance::dark},
        {DefaultsValue(QStringLiteral("Dark")), InterfaceAppearance::system},
        {DefaultsValue(QStringLiteral("system")), InterfaceAppearance::system},
        {DefaultsValue(true), InterfaceAppearance::system},
    };
    for (const auto& [value, expected] : cases) {
        // Each case starts with nothing stored, so the first one really tests a missing value.
        defaults.values.erase(QStringLiteral("interfaceAppearance"));
        if (value)
            defaults.set(QStringLiteral("interfaceAppearance"), *value);
        EXPECT_EQ(interfaceAppearance::stored(defaults), expected);
    }
}

// Applying the product preferences gives the workspace the stored appearance, and "system" brings back
// the palette the program started with.
TEST_F(WorkspaceBannerTest, ProductPreferencesApplyTheStoredAppearance) {
    // Applied first so that the palette saved next is the starting one, whatever ran before.
    interfaceAppearance::apply(InterfaceAppearance::system);
    const QPalette system = QApplication::palette();
    // The palette belongs to the whole application, so it is put back however the test ends;
    // otherwise a dark palette could reach later tests.
    const auto restore = qScopeGuard([] { interfaceAppearance::apply(InterfaceAppearance::system); });
    workspace->showHome();
    // Each choice differs from the one before, so a preference that had no effect would be
    // noticed. The unknown word comes straight after "dark" and must bring back the starting
    // palette.
    for (const char* choice : {"dark", "light", "dark", "anything"}) {
        SCOPED_TRACE(choice);
        defaults.set(QStringLiteral("interfaceAppearance"), DefaultsValue(QString::fromLatin1(choice)));
        workspace->applyProductPreferences();
        const QString name = QString::fromLatin1(choice);
        if (name == QStringLiteral("anything"))
            EXPECT_EQ(QApplication::palette(), system);
        else
            EXPECT_EQ(ProductPalette::dark(homeView()), name == QStringLiteral("dark"));
    }
}

} // namespace
} // namespace zavo::test
