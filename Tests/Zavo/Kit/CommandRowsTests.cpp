/*
 * Checks the kit's command bars: which tools are offered, how wide a row measures itself, how
 * dividers, insets and primary buttons are laid out, and how a wheel moves a row that is too long.
 * Rows are built from leaf widgets whose widths the test picks, so the expected widths are plain
 * sums. Width measurements are read from rows that were never shown, while tests of squeezing and
 * scrolling show the row and run the event queue first, because real geometry and scroll ranges
 * exist only after a layout pass. Preferences, defaults and notices are reached through the
 * KitTest fixture.
 */
#include "Kit/CommandPanelView.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPalette.h"
#include "KitTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

namespace zavo {
namespace {

using test::KitTest;

class CommandRowsTest : public KitTest {};

Mark penMark(bool visible) {
    Mark mark(Tool::pen, {Point{1, 1}, Point{5, 5}}, QString(),
              InkStyle(InkColor::blue(), 3, 16, false, QString()), 0);
    // The constructor call takes no visibility, so it is set on the finished mark.
    mark.visible = visible;
    return mark;
}

Sticker sticker(bool visible) {
    // The bytes are no real image; the tests that use this look at visibility, which is the last
    // argument.
    return Sticker(QByteArray("png"), Rect{0, 0, 10, 10}, 1, false, true, visible);
}

// A leaf whose sizes the test sets directly.
QWidget* leaf(int hintWidth, int minimum = 0, std::optional<int> fixed = std::nullopt) {
    // Reports the chosen width as its hint, with a constant height of 20, so that no font or style
    // affects the sums.
    class Leaf : public QWidget {
    public:
        explicit Leaf(int width) : width_(width) {}
        QSize sizeHint() const override { return {width_, 20}; }

    private:
        int width_;
    };
    // Returned without a parent: the caller must put it in a row or hold it in a smart pointer.
    auto* view = new Leaf(hintWidth);
    view->setMinimumWidth(minimum);
    // Has to come after setMinimumWidth, because setFixedWidth overwrites both the minimum and the
    // maximum. leaf(80, 0, 40) therefore ends with a hint of 80 and both limits at 40.
    if (fixed)
        view->setFixedWidth(*fixed);
    return view;
}

TEST_F(CommandRowsTest, TheSelectToolIsOfferedOnlyWhileSomethingIsVisible) {
    // The comparison below is of whole vectors, so this also pins the order of the tools.
    const std::vector<Tool> withoutSelect{Tool::arrow,  Tool::rectangle, Tool::ellipse, Tool::line,
                                          Tool::pen,    Tool::highlight, Tool::number,  Tool::text,
                                          Tool::mosaic, Tool::cover};
    struct Case {
        Scene scene;
        bool offersSelect;
    };
    // A scene that holds objects, all of them hidden, must behave like an empty one. One visible
    // mark among hidden ones, or one visible sticker with no marks, is enough to offer the tool.
    const Case cases[] = {
        {Scene(), false},
        {Scene({penMark(false)}, {sticker(false)}), false},
        {Scene({penMark(false), penMark(true)}, {}), true},
        {Scene({}, {sticker(true)}), true},
    };
    for (const Case& c : cases) {
        std::vector<Tool> expected = withoutSelect;
        // Select goes in front of the other tools, not at the end.
        if (c.offersSelect)
            expected.insert(expected.begin(), Tool::select);
        EXPECT_EQ(visibleCommandTools(c.scene), expected);
        // The button is built directly, whatever the list offers, so its disabled state is checked
        // as well. The reason text is expected in the enabled cases too: it is a fixed property of
        // the button and does not depend on the scene.
        std::unique_ptr<ActionButton> button(annotationToolButton(Tool::select, c.scene, false, {}));
        EXPECT_EQ(button->commandEnabled(), c.offersSelect);
        EXPECT_EQ(button->unavailableReason(),
                  QStringLiteral("Add an annotation or image before editing objects."));
    }
}

TEST_F(CommandRowsTest, ToolButtonsShowLabelsOnlyWhenTheToolbarAsksForThem) {
    std::unique_ptr<ActionButton> icon(annotationToolButton(Tool::pen, Scene(), true, {}));
    EXPECT_TRUE(icon->title().isEmpty());
    EXPECT_EQ(icon->commandRole(), ActionButton::CommandRole::tool);
    EXPECT_TRUE(icon->commandSelected());
    // The preference is changed between the two buttons, and only the second, built afterwards, is
    // expected to carry a title.
    setBool(KitKeys::toolbarShowLabels, true);
    std::unique_ptr<ActionButton> labelled(annotationToolButton(Tool::pen, Scene(), false, {}));
    EXPECT_EQ(labelled->title(), QStringLiteral("Pen"));
    EXPECT_EQ(labelled->commandRole(), ActionButton::CommandRole::tool);
}

TEST_F(CommandRowsTest, ContentWidthAddsShownViewsSpacingsAndInsetsOnly) {
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        int width;
    };
    const Case cases[] = {
        {"fixed width wins over hint", [] { return leaf(80, 0, 40); }, 40},
        {"hint above minimum", [] { return leaf(80, 30); }, 80},
        {"minimum above hint", [] { return leaf(20, 30); }, 30},
        {"row",
         [] {
             // 10 + 20 + 30 plus two gaps of 5 gives 70.
             return stack({leaf(10), leaf(20), leaf(30)}, false, 5);
         },
         70},
        {"hidden views take no room",
         [] {
             QWidget* hidden = leaf(100);
             // Hidden before it joins the row. Neither its 100 nor a second gap may count: 10 + 5
             // + 30 = 45.
             hidden->hide();
             return stack({leaf(10), hidden, leaf(30)}, false, 5);
         },
         45},
        {"custom spacing after a view",
         [] {
             QWidget* first = leaf(10);
             CommandStack* row = stack({first, leaf(20)}, false, 5);
             // Replaces the row's gap of 5 after this one view: 10 + 11 + 20 = 41.
             row->setCustomSpacing(11, first);
             return static_cast<QWidget*>(row);
         },
         41},
        {"column takes its widest",
         [] {
             // A column is as wide as its widest view plus the side insets, 70 + 3 + 4 = 77. The
             // spacing of 50 runs vertically, and is large so that adding it by mistake would
             // show.
             CommandStack* column = stack({leaf(10), leaf(70), leaf(30)}, true, 50);
             column->setEdgeInsets(QMargins(3, 0, 4, 0));
             return static_cast<QWidget*>(column);
         },
         77},
        {"empty column", [] { return stack({}, true, 5); }, 0},
        {"scroll area measures its document",
         [] {
             auto* scroller = new HorizontalCommandScrollView;
             scroller->setWidget(stack({leaf(100), leaf(100)}, false, 8));
             // Much narrower than its content on purpose: the answer must be 100 + 8 + 100 = 208,
             // not the 50 that is visible.
             scroller->resize(50, 48);
             return static_cast<QWidget*>(scroller);
         },
         208},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> view(c.make());
        // None of these views has been shown, so isVisible() would be false for each of them. The
        // measurement has to tell a view that was explicitly hidden from one that merely has no
        // window on screen yet.
        EXPECT_EQ(commandContentWidth(view.get()), c.width) << c.name;
    }
}

TEST_F(CommandRowsTest, DividersStandEightPointsFromTheirShownNeighbours) {
    QWidget* before = leaf(10);
    auto* divider = new CommandGroupDivider;
    QWidget* hidden = leaf(10);
    // A hidden view between a divider and its next neighbour must be skipped: the divider gets its
    // 8 against the view after it.
    hidden->hide();
    QWidget* after = leaf(10);
    auto* last = new CommandGroupDivider;
    // The row's own spacing of 3 differs from 8, so a gap that was left alone would be noticed.
    std::unique_ptr<CommandStack> row(stack({before, divider, hidden, after, last}, false, 3));
    applyCommandGroupDividerSpacing(row.get());
    EXPECT_EQ(row->customSpacingAfter(before), 8);
    EXPECT_EQ(row->customSpacingAfter(divider), 8);
    EXPECT_EQ(row->customSpacingAfter(after), 8);
    // Nothing follows the last divider, so it gets no gap behind it.
    EXPECT_EQ(row->customSpacingAfter(last), 0);
    // Comes to 46: two leaves of 10, two dividers of 1 and three gaps of 8. The hidden leaf adds
    // nothing.
    EXPECT_EQ(commandContentWidth(row.get()), 10 + 8 + 1 + 8 + 10 + 8 + 1);
    EXPECT_EQ(divider->sizeHint(), QSize(1, 28));
}

TEST_F(CommandRowsTest, ADividerIsADashedLineInTheSecondaryLabelColourAtFortyFivePercent) {
    CommandGroupDivider divider;
    divider.resize(1, 28);
    QImage image(1, 28, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the gaps between dashes are checked for zero alpha,
    // so it must be cleared first.
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the widget's background stays out of the image, leaving only
    // what the divider paints itself.
    divider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor ink = ProductPalette::colors(&divider).secondaryLabel;
    // The sampled rows agree with dashes of three points and gaps of three, counted from the top:
    // 0 to 2, 6 to 8 and 24 to 26 are inked, 3 to 5 and 9 to 11 are empty.
    for (int y : {1, 7, 25}) {
        const QColor pixel = image.pixelColor(0, y);
        // QColor::rgb() leaves alpha out, so colour and opacity are compared separately. The
        // tolerance is needed because 0.45 of 255 is 114.75, which an 8-bit channel cannot hold.
        EXPECT_EQ(pixel.rgb(), ink.rgb()) << y;
        EXPECT_NEAR(pixel.alphaF(), 0.45, 0.01) << y;
    }
    for (int y : {4, 10})
        EXPECT_EQ(image.pixelColor(0, y).alpha(), 0) << y;
}

TEST_F(CommandRowsTest, AFixedActionRowGivesExactlyTwoPrimaryButtonsOneWidth) {
    struct Case {
        int primaries;
        bool equal;
    };
    // One button has no partner to match and three keep their own widths; only a pair is made
    // equal.
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{3, false}}) {
        QList<QWidget*> actions;
        QList<ActionButton*> buttons;
        for (int i = 0; i < c.primaries; ++i) {
            // The titles differ greatly in length, so the two buttons would not come out equally
            // wide by themselves.
            ActionButton* button = commandPrimaryButton(i == 0 ? "OK" : "Copy and finish", "", {});
            buttons.append(button);
            actions.append(button);
        }
        std::unique_ptr<QWidget> row(fixedActionRow({leaf(40)}, actions));
        if (c.equal) {
            // Equal minimum and maximum mean the width is fixed. The shared value must hold the
            // longer title, which belongs to the second button, and be at least 88.
            EXPECT_EQ(buttons[0]->minimumWidth(), buttons[0]->maximumWidth());
            EXPECT_EQ(buttons[0]->width(), buttons[1]->width());
            EXPECT_GE(buttons[0]->minimumWidth(), 88);
            EXPECT_GE(buttons[0]->minimumWidth(), buttons[1]->sizeHint().width());
        } else {
            for (ActionButton* button : buttons)
                EXPECT_NE(button->minimumWidth(), button->maximumWidth()) << c.primaries;
        }
    }
}

TEST_F(CommandRowsTest, TheActionGroupKeepsItsWidthDownToOneHundredEightyPoints) {
    // Together the two actions take 240; the maximum of 250 below includes the 10 that the row
    // adds around and between them.
    QList<QWidget*> actions{leaf(120, 0, 120), leaf(120, 0, 120)};
    std::unique_ptr<QWidget> row(fixedActionRow({leaf(300, 0, 300)}, actions));
    // The row holds two scrollers, the leading views at index 0 and the actions at index 1. The
    // lookup depends on that order of creation.
    auto* scroller = row->findChildren<HorizontalCommandScrollView*>().at(1);
    EXPECT_EQ(scroller->maximumWidth(), 250);
    EXPECT_EQ(scroller->minimumWidth(), 180);
    // Wide enough for 300 and 250 side by side, so the action group reaches its maximum.
    row->resize(800, 48);
    row->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(scroller->width(), 250);
    // Too narrow for both groups. The actions keep at least 180, which leaves the leading group at
    // most 120 for its 300 of content.
    row->resize(300, 48);
    QCoreApplication::processEvents();
    EXPECT_GE(scroller->width(), 180);
    EXPECT_LE(scroller->width(), 250);
    // Squeezed, the rows scroll without a bar of their own that would cover their buttons.
    for (auto* view : row->findChildren<HorizontalCommandScrollView*>())
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    auto* left = row->findChildren<HorizontalCommandScrollView*>().at(0);
    // The bar is invisible but its range is not empty, so the hidden part can still be reached by
    // scrolling.
    EXPECT_GT(left->horizontalScrollBar()->maximum(), 0);
}

TEST_F(CommandRowsTest, AnnotationRowInsetsFollowLargeControlsUnlessACallerChangedThem) {
    std::unique_ptr<AnnotationCommandScrollView> row(annotationRow({leaf(20)}, 9, false));
    std::unique_ptr<AnnotationCommandScrollView> custom(annotationRow({leaf(20)}, 9, true));
    EXPECT_EQ(row->row()->edgeInsets(), QMargins(6, 6, 9, 6));
    EXPECT_EQ(row->height(), 48);
    // Changes the top inset alone, from 6 to 2, as a caller with its own layout would.
    custom->row()->setEdgeInsets(QMargins(6, 2, 9, 6));
    // Both rows already exist, so they have to react to the change of preference without being
    // rebuilt.
    setBool(KitKeys::largeControls, true);
    EXPECT_EQ(row->row()->edgeInsets(), QMargins(6, 4, 9, 4));
    // Each side is judged by itself: the top was changed by the caller and stays 2, while the
    // bottom still had its default of 6 and moves to 4.
    EXPECT_EQ(custom->row()->edgeInsets(), QMargins(6, 2, 9, 4));
    EXPECT_EQ(row->verticalInset(), 4);
}

// sidewaysDelta is static and works on plain numbers, so this needs neither the fixture nor a
// widget.
TEST(HorizontalCommandScrollTest, VerticalWheelsScrollAnOverflowingRowSideways) {
    struct Case {
        qreal content, visible;
        QPointF delta;
        bool precise;
        // Empty means that the row does not turn the event sideways and leaves it to the normal
        // handling.
        std::optional<qreal> sideways;
    };
    const Case cases[] = {
        {500, 200, {0, 1}, false, 12}, // a wheel notch: 12 points
        {500, 200, {0, -2}, false, -24},
        {500, 200, {0, 7.5}, true, 7.5},         // a trackpad: the exact delta
        {500, 200, {3, 5}, true, 3},             // the horizontal part wins when there is one
        {500, 200, {3, 0}, true, std::nullopt},  // purely horizontal: the platform's own scrolling
        {201, 200, {0, 1}, false, std::nullopt}, // fits within a point: untouched
        {500, 200, {0, 0.005}, true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HorizontalCommandScrollView::sidewaysDelta(c.content, c.visible, c.delta, c.precise),
                  c.sideways)
            << c.content << " " << c.delta.x() << "," << c.delta.y();
}

// A row that overflows takes the wheel sideways until it reaches its end, then leaves it to the page
// around it (an ignored wheel goes on to the parents): a page scrolled with the pointer over such a row
// does not get stuck there.
TEST_F(CommandRowsTest, AnOverflowingRowAtItsEndLeavesTheWheelToThePage) {
    // Minimum widths of 300 keep the leaves from being squeezed, so a 200 wide row must overflow.
    std::unique_ptr<AnnotationCommandScrollView> row(
        annotationRow({leaf(300, 300), leaf(300, 300)}, 0, false));
    // Lets the row go through show and layout, and so get a real scroll range, without a window
    // appearing.
    row->setAttribute(Qt::WA_DontShowOnScreen);
    row->resize(200, 48);
    row->show();
    QCoreApplication::processEvents();
    QScrollBar* sideways = row->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    // Sends one wheel event straight to the viewport and returns whether it was accepted. An angle
    // of 120 is one notch in Qt's units; a negative one moves towards the end of the row.
    const auto wheel = [&](int notch) {
        const QPointF at(10, 10);
        QWheelEvent event(at, row->viewport()->mapToGlobal(at), {}, QPoint(0, notch), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(row->viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel(120)) << "already at the start";
    EXPECT_TRUE(wheel(-120));
    // One notch moves the row by the 12 points that sidewaysDelta gives for it.
    EXPECT_EQ(sideways->value(), 12);
    sideways->setValue(sideways->maximum());
    EXPECT_FALSE(wheel(-120)) << "already at the end";
    EXPECT_EQ(sideways->value(), sideways->maximum());
    // Turning back from the end must work at once: only the direction that has nothing left is
    // refused.
    EXPECT_TRUE(wheel(120));
}

TEST_F(CommandRowsTest, TheCommandPanelNamesItsRowsAndSizesThem) {
    // Rows are named by position. The third is also wrapped in an action band, and a fourth is
    // accepted but stays unnamed.
    CommandPanelView panel({leaf(100), leaf(300), leaf(200), leaf(50)});
    EXPECT_EQ(panel.objectName(), QStringLiteral("annotation-command-panel"));
    EXPECT_EQ(panel.rows()[0]->objectName(), QStringLiteral("annotation-tools-row"));
    EXPECT_EQ(panel.rows()[1]->objectName(), QStringLiteral("annotation-properties-row"));
    EXPECT_EQ(panel.rows()[2]->objectName(), QStringLiteral("annotation-actions-row"));
    EXPECT_NE(qobject_cast<CommandActionBand*>(panel.rows()[2]), nullptr);
    EXPECT_TRUE(panel.rows()[3]->objectName().isEmpty());
    // The width is the widest row plus 24. The height is 16 plus 48 for each row, except the
    // action band, which takes 56: 216 in all. Without rows only the 24 and 16 remain.
    EXPECT_EQ(panel.preferredCommandSize(), QSize(300 + 24, 16 + 48 + 48 + 56 + 48));
    EXPECT_EQ(CommandPanelView({}).preferredCommandSize(), QSize(24, 16));

    // Index 4 is one past the last row, so the call must leave the panel as it is.
    panel.replaceRow(4, leaf(999));
    EXPECT_EQ(panel.rows().size(), 4);
    // The replacement has to take over everything tied to the position: name, band and height. The
    // preferred width follows the new widest row, 400 + 24.
    panel.replaceRow(2, leaf(400));
    EXPECT_EQ(panel.rows()[2]->objectName(), QStringLiteral("annotation-actions-row"));
    EXPECT_NE(qobject_cast<CommandActionBand*>(panel.rows()[2]), nullptr);
    EXPECT_EQ(panel.rows()[2]->height(), 56);
    EXPECT_EQ(panel.preferredCommandSize().width(), 424);
}

TEST_F(CommandRowsTest, TheMoreButtonOpensAMenuOfCallbackItems) {
    int chosen = 0;
    // Stays in scope for the whole test, because the symbol of the second item is unknown on
    // purpose.
    const test::UnknownSymbolsExpected unknown;
    std::unique_ptr<ActionButton> more(
        commandMoreButton({{QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                            [&chosen] {
                                ++chosen;
                            }},
                           {QStringLiteral("Close"), QStringLiteral("nothing"), {}}}));
    EXPECT_EQ(more->objectName(), QStringLiteral("task-more"));
    EXPECT_EQ(more->title(), QStringLiteral("More"));
    ASSERT_NE(more->commandMenu(), nullptr);
    const auto items = more->commandMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_FALSE(items[0]->icon().isNull());
    EXPECT_TRUE(items[1]->icon().isNull()) << "an unknown symbol leaves the item without an image";
    items[0]->trigger();
    // This item has an empty callback. Calling an empty std::function throws, so the menu must
    // check for one; the count stays at 1.
    items[1]->trigger();
    EXPECT_EQ(chosen, 1);
}

TEST_F(CommandRowsTest, WritingTheTextToolbarPreferenceAlwaysAnnounces) {
    int notices = 0;
    center.addObserver(QString::fromLatin1(KitKeys::textEditingToolbarDidChange), nullptr, nullptr,
                       [&notices](const Notification&) { ++notices; });
    EXPECT_FALSE(TextEditingToolbarPreference::isVisible());
    TextEditingToolbarPreference::setVisible(true);
    // Writes the value that is already stored. Observers are still told, hence two notices.
    TextEditingToolbarPreference::setVisible(true);
    EXPECT_TRUE(TextEditingToolbarPreference::isVisible());
    EXPECT_EQ(notices, 2);
    // Bypasses the setter to store a string, which must read as false and not be converted to
    // true.
    defaults.set(QString::fromLatin1(KitKeys::textEditingToolbarVisible),
                 DefaultsValue(QStringLiteral("yes")));
    EXPECT_FALSE(TextEditingToolbarPreference::isVisible()) << "only a stored boolean counts";
}

} // namespace
} // namespace zavo
