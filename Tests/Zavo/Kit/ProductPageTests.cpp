/*
 * Checks the page layout rules twice over: as plain functions of numbers, and on real widgets
 * sized just to either side of a breakpoint. The widget tests put boxes of known minimum size into
 * a container, call layOut, and only then read geometry, because Qt places children while events
 * are being delivered. Raw pointers to the children are kept so that their positions can be read
 * after the container has arranged them.
 */
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"
#include "KitTestSupport.h"

#include <QLabel>
#include <QPushButton>

namespace zavo {
namespace {

using test::KitTest;

class ProductPageTest : public KitTest {};

// The fixed vertical policy holds the box at its minimum height while its width may grow, so spare
// height in a container does not stretch it.
QWidget* box(int width, int height) {
    auto* view = new QWidget;
    view->setMinimumSize(width, height);
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return view;
}

void layOut(QWidget* widget, int width, int height) {
    widget->resize(width, height);
    // Layouts of a hidden widget are not activated, so it has to be shown before its children have
    // real positions.
    widget->show();
    QCoreApplication::processEvents();
    // Delivers what was posted while the first pass ran, such as a layout request from a container
    // that rearranged itself.
    QCoreApplication::sendPostedEvents();
}

TEST(PageLayoutRulesTest, AdaptiveViewsSwitchAtTheirBreakpoints) {
    // The breakpoint itself belongs to the wide arrangement: 699 stacks, 700 does not.
    EXPECT_TRUE(ProductAdaptiveColumns::singleColumn(699, 700));
    EXPECT_FALSE(ProductAdaptiveColumns::singleColumn(700, 700));
    EXPECT_EQ(ProductAdaptiveGrid::columnsFor(699), 1);
    EXPECT_EQ(ProductAdaptiveGrid::columnsFor(700), 2);
    EXPECT_FALSE(ProductAdaptiveRow::prefersVertical(300, 301)) << "one point of slack";
    EXPECT_TRUE(ProductAdaptiveRow::prefersVertical(300, 302));
    struct Rows {
        int cards, columns;
        std::vector<int> sizes;
    };
    // Rows fill from the front and the last takes the remainder, so 3 cards in 2 columns give {2,
    // 1}, and no cards give no rows.
    for (const Rows& r : {Rows{3, 2, {2, 1}}, Rows{3, 1, {1, 1, 1}}, Rows{4, 2, {2, 2}}, Rows{0, 2, {}}})
        EXPECT_EQ(ProductAdaptiveGrid::rowSizes(r.cards, r.columns), r.sizes) << r.cards << "/" << r.columns;
}

TEST(PageLayoutRulesTest, ARegionCanvasReportsItsSelectionInImagePixels) {
    struct Case {
        QSize base;
        QSizeF logical;
        std::optional<QRectF> selection;
        bool region;
        QSize size;
    };
    // Each axis scales by base / logical, here 2, so 100 x 50 becomes 200 x 100. A size of 0.2
    // would round to 0 and is raised to 1; 200.5 and 100.5 round to 201 and 101. With no region,
    // no selection or a zero logical width the whole base is returned. In the last case the width
    // works out at 2e18, beyond an int, and is capped at 1000000000.
    const Case cases[] = {
        {{2000, 1000}, {1000, 500}, QRectF(10, 10, 100, 50), true, {200, 100}},
        {{2000, 1000}, {1000, 500}, QRectF(0, 0, 0.1, 0.1), true, {1, 1}},
        {{2000, 1000}, {1000, 500}, QRectF(0, 0, 100.25, 50.25), true, {201, 101}}, // halves away from zero
        {{2000, 1000}, {1000, 500}, QRectF(10, 10, 100, 50), false, {2000, 1000}},
        {{2000, 1000}, {0, 500}, QRectF(10, 10, 100, 50), true, {2000, 1000}},
        {{2000, 1000}, {1000, 500}, std::nullopt, true, {2000, 1000}},
        {{2000, 1000}, {1e-6, 500}, QRectF(0, 0, 1e9, 50), true, {1000000000, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvasEffectiveNativeSize(c.base, c.logical, c.selection, c.region), c.size);
}

TEST_F(ProductPageTest, ColumnsStackBelowTheBreakpointAndShareTheWidthAtIt) {
    QWidget* left = box(10, 40);
    QWidget* right = box(10, 80);
    ProductAdaptiveColumns columns({left, right}, 14, 700);
    // Holds before the first resize as well.
    EXPECT_TRUE(columns.isSingleColumn());
    layOut(&columns, 699, 300);
    EXPECT_TRUE(columns.isSingleColumn());
    EXPECT_EQ(left->width(), 699);
    EXPECT_EQ(right->width(), 699);
    EXPECT_GT(right->y(), left->y());
    layOut(&columns, 700, 300);
    EXPECT_FALSE(columns.isSingleColumn());
    EXPECT_EQ(left->y(), right->y());
    EXPECT_NEAR(left->width(), right->width(), 1);
    EXPECT_EQ(left->width() + right->width() + 14, 700);
}

TEST_F(ProductPageTest, PanesSideBySideTakeTheFullHeight) {
    // Plain widgets rather than box(), whose fixed height would stop the panes from filling the
    // 300.
    auto* left = new QWidget;
    left->setMinimumSize(10, 40);
    auto* right = new QWidget;
    right->setMinimumSize(10, 80);
    ProductAdaptiveColumns columns({left, right}, 14, 700);
    layOut(&columns, 700, 300);
    ASSERT_FALSE(columns.isSingleColumn());
    // (700 - 14) / 2 = 343 for each pane, and the second starts at 343 + 14 = 357.
    EXPECT_EQ(left->geometry(), QRect(0, 0, 343, 300));
    EXPECT_EQ(right->geometry(), QRect(357, 0, 343, 300));
}

TEST_F(ProductPageTest, AGridOfThreeCardsUsesTwoRowsFromSevenHundredPoints) {
    QList<QWidget*> cards{box(10, 30), box(10, 30), box(10, 30)};
    ProductAdaptiveGrid grid(cards);
    // The grid starts with one column, hence one row for each card.
    EXPECT_EQ(grid.rows().size(), 3);
    layOut(&grid, 700, 400);
    ASSERT_EQ(grid.columnCount(), 2);
    ASSERT_EQ(grid.rows().size(), 2);
    // Gives the rows arranged by the switch to two columns another turn before card positions are
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_EQ(cards[2]->width(), 700) << "a short last row spans the full width";
    // The switch must also work backwards, from two columns to one.
    layOut(&grid, 699, 400);
    EXPECT_EQ(grid.rows().size(), 3);
    for (QWidget* card : cards)
        EXPECT_EQ(card->width(), 699);
}

TEST_F(ProductPageTest, ARowStacksWhenItsControlsNeedMoreThanItsWidthPlusOnePoint) {
    auto* label = new QLabel(QStringLiteral("Name"));
    label->setFixedWidth(100);
    QWidget* control = box(150, 20);
    control->setFixedWidth(150);
    ProductAdaptiveRow row({label, control}, 10);
    // The controls need 100 + 10 + 150 = 260.
    layOut(&row, 259, 100);
    EXPECT_FALSE(row.isVertical()) << "260 needed, 259 + 1 available";
    // The hint is the widest child, not the 260 needed side by side; with 260 a layout would never
    // make the row narrow enough to stack.
    EXPECT_EQ(row.minimumSizeHint().width(), 150) << "a row in a layout may still be made narrower";
    layOut(&row, 258, 100);
    EXPECT_TRUE(row.isVertical());
    EXPECT_GT(control->y(), label->y());
}

TEST_F(ProductPageTest, ASectionHoldsTitleSubtitleAndContentAndTranslatesWhenBuilt) {
    // Chosen before the section is built, because the title is translated at that point.
    localizer().setChoice(LocaleChoice::chinese);
    auto* content = new QPushButton(QStringLiteral("x"));
    std::unique_ptr<ProductSurfaceView> section(
        productSection(QStringLiteral("Close"), std::nullopt, content));
    const auto labels = section->findChildren<QLabel*>();
    // An absent subtitle creates no label at all, leaving just the title.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("关闭"));
    EXPECT_EQ(labels[0]->font().pixelSize(), 17);
    // A thousand characters, far wider than 400 on one line, so only wrapping can keep the label
    // narrow.
    std::unique_ptr<ProductSurfaceView> withSubtitle(
        productSection(QStringLiteral("Close"), QString(QStringLiteral("long ")).repeated(200), new QWidget));
    const auto both = withSubtitle->findChildren<QLabel*>();
    ASSERT_EQ(both.size(), 2);
    EXPECT_TRUE(both[1]->wordWrap());
    layOut(withSubtitle.get(), 400, 300);
    EXPECT_LE(both[1]->width(), 400 - 36) << "the subtitle wraps instead of widening the section";
}

TEST_F(ProductPageTest, ASettingsPanelKeepsItsFooterEighteenPointsFromTheBottom) {
    auto* footer = box(100, 30);
    std::unique_ptr<ProductPageView> panel(
        productSettingsPanel(QStringLiteral("Close"), {box(100, 50), box(100, 50)}, footer));
    layOut(panel.get(), 500, 600);
    // The footer's own coordinates are relative to its parent, so its bottom edge is mapped to the
    // panel first.
    const QPoint footerBottom = footer->mapTo(panel.get(), QPoint(0, footer->height()));
    // The 30-high footer therefore spans 540 to 570 of the 600.
    EXPECT_EQ(600 - footerBottom.y(), 18 + 12);
    // The two sections need 1800 in a panel of 600, so the body has to scroll.
    std::unique_ptr<ProductPageView> longPanel(
        productSettingsPanel(QStringLiteral("Close"), {box(100, 900), box(100, 900)}, box(100, 30)));
    layOut(longPanel.get(), 500, 600);
    auto* body = longPanel->findChild<QScrollArea*>();
    ASSERT_NE(body, nullptr);
    EXPECT_LT(body->height(), 600);
    EXPECT_GT(body->widget()->height(), body->viewport()->height()) << "long sections scroll";
}

TEST_F(ProductPageTest, AShortScrollingPageFillsTheVisibleHeight) {
    QWidget* page = box(100, 50);
    // Replaces the fixed policy from box(), which would hold the page at 50 and leave the space
    // below it empty.
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    std::unique_ptr<QScrollArea> scroller(productScrollingPage(page, 10));
    layOut(scroller.get(), 300, 400);
    EXPECT_EQ(scroller->widget()->height(), scroller->viewport()->height());
    // The 20 is the margin of 10 above and below the page.
    EXPECT_EQ(page->height(), scroller->viewport()->height() - 20);
}

} // namespace
} // namespace zavo
