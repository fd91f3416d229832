/*
 * Checks that a colour well takes the shared colour panel only while its window is shown, follows
 * the well into another window, and gives the panel up when that window closes.
 */
#include "Canvas/EditingColorPanelPresentation.h"
#include "Settings/PreferenceColorWell.h"
#include "WidgetTestSupport.h"

#include <QColorDialog>
#include <gtest/gtest.h>

namespace zavo {
namespace {

bool panelShownFor(const ColorWell* well) {
    return ColorWell::activeWell() == well && EditingColorPanelPresentation::activeWell() == well &&
           ColorWell::sharedPanel().isVisible();
}

// The panel and the active well are shared by the whole process; the destructor releases them even
// when an assertion ends the test early.
struct PanelReset {
    ~PanelReset() {
        if (ColorWell* well = ColorWell::activeWell())
            well->deactivate();
        ColorWell::sharedPanel().hide();
    }
};

TEST(PreferenceColorWell, TakesThePanelOnlyInAShownWindowAndLetsGoWhenItCloses) {
    test::ensureWidgetApplication();
    PanelReset reset;
    QWidget page;
    auto* well = new PreferenceColorWell(&page);
    EXPECT_EQ(well->observedWindow(), &page);

    // A window that is not shown: nothing happens.
    well->click();
    EXPECT_FALSE(panelShownFor(well));
    EXPECT_EQ(EditingColorPanelPresentation::activeWell(), nullptr);

    page.show();
    well->setColor(Qt::blue);
    well->click();
    ASSERT_TRUE(panelShownFor(well));
    EXPECT_EQ(ColorWell::sharedPanel().currentColor(), QColor(Qt::blue));

    // Moved into another window: that one is followed, and the first one's close concerns it no more.
    QWidget other;
    other.show();
    well->setParent(&other);
    // QWidget::setParent hides a widget, so it has to be shown again in its new window.
    well->show();
    EXPECT_EQ(well->observedWindow(), &other);
    page.close();
    EXPECT_TRUE(panelShownFor(well));
    other.close();
    EXPECT_FALSE(panelShownFor(well));
    EXPECT_EQ(EditingColorPanelPresentation::activeWell(), nullptr);
}

} // namespace
} // namespace zavo
