/*
 * Checks the command button: how its size is calculated, which tooltip it uses, how it follows
 * language and settings, which colours it draws and what a press does. Apart from the pure size
 * calculation, the tests run on a shared fixture that supplies settings, localizer, tooltip and a
 * clock moved by hand. Several of them first build buttons and then change a setting or the
 * language, since existing buttons have to follow such a change. Texts, fonts and heights that the
 * caller has replaced must survive it.
 */
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPalette.h"
#include "KitTestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace zavo {
namespace {

using test::KitTest;

// Adds nothing to the shared fixture but gives these tests a suite name of their own.
class ActionButtonTest : public KitTest {};

TEST(CommandButtonMetricsTest, SizesFollowTitleIconWrappingAndLargeControls) {
    struct Case {
        qreal text;
        bool title, image, wraps, large;
        qreal width;
    };
    // Sums are rounded up: 40.2 + 24 = 64.2 gives 65, and 40.2 + 46 = 86.2 gives 87. Large
    // controls widen an icon-only button and a wrapping title, but not a one-line title with an
    // icon, which stays at 87.
    const Case cases[] = {
        {0, false, true, false, false, 36},   {0, false, true, false, true, 40},     // icon only
        {0, false, false, false, false, 36},                                         // nothing at all
        {10, true, false, false, false, 64},  {40.2, true, false, false, false, 65}, // text + 24, at least 64
        {40.2, true, true, false, false, 87}, {40.2, true, true, false, true, 87},   // text + 46
        {40.2, true, true, true, false, 89},  {40.2, true, true, true, true, 92},    // wrapping: 48 / 51
        {17.5, true, true, false, false, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandButtonMetrics::width(c.text, c.title, c.image, c.wraps, c.large), c.width) << c.text;
    EXPECT_EQ(CommandButtonMetrics::height(false), 34);
    EXPECT_EQ(CommandButtonMetrics::height(true), 40);
    EXPECT_EQ(CommandButtonMetrics::wrappedHeight(12, false), 34) << "never below the button height";
    EXPECT_EQ(CommandButtonMetrics::wrappedHeight(12, true), 40);
    // The text height plus 12, rounded up: 40.3 + 12 = 52.3 gives 53. With a text height of 12 the
    // sum is only 24, so the button height applies instead.
    EXPECT_EQ(CommandButtonMetrics::wrappedHeight(40.3, false), 53);
    // The reverse of the width calculation: the button's width less 48 with an icon, 51 with large
    // controls, or 24 without an icon.
    EXPECT_EQ(CommandButtonMetrics::wrappedTextWidth(100, true, false), 52);
    EXPECT_EQ(CommandButtonMetrics::wrappedTextWidth(100, true, true), 49);
    EXPECT_EQ(CommandButtonMetrics::wrappedTextWidth(100, false, false), 76);
    // 20 - 48 would be negative; the result is held at 1 so that text is never laid out in a width
    // of zero or less.
    EXPECT_EQ(CommandButtonMetrics::wrappedTextWidth(20, true, false), 1);
}

TEST_F(ActionButtonTest, AnIconOnlyCommandRoutesItsTooltipToTheFastTooltipUntilItGetsATitle) {
    ActionButton* button = commandIconButton("Copy", "doc.on.doc", {});
    auto window = windowWith(button);
    EXPECT_TRUE(button->routesFastTooltip());
    EXPECT_TRUE(button->toolTip().isEmpty()) << "no system tooltip";
    EXPECT_EQ(button->commandToolTip(), QStringLiteral("Copy"));
    EXPECT_EQ(button->fastCommandTooltipText(), QStringLiteral("Copy"));

    button->setCommandToolTip(QStringLiteral("Copy the image"));
    // Changing the text must not bring the system tooltip back, or two tooltips would appear for
    // one button.
    EXPECT_TRUE(button->toolTip().isEmpty());
    EXPECT_EQ(button->commandToolTip(), QStringLiteral("Copy the image"));

    // A visible caption for the button goes away when the button gets a title.
    button->move(20, 20);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(125, 125));
    // The event is sent directly, so the test does not depend on where the real pointer is.
    QCoreApplication::sendEvent(button, &enter);
    // Moves the test clock past the tooltip's delay without really waiting.
    clock.advance(0.2);
    ASSERT_TRUE(tooltip().isShowing());
    // The title switches the routing: the current command tooltip moves over to Qt's own tooltip,
    // and the caption already on screen has to be withdrawn at the same moment.
    button->setTitle(QStringLiteral("Copy"));
    EXPECT_FALSE(button->routesFastTooltip());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Copy the image"));
    EXPECT_FALSE(tooltip().isShowing());
}

TEST_F(ActionButtonTest, ARolelessButtonWithOnlyAnIconKeepsTheSystemTooltip) {
    // Built with the constructor and not with one of the command factories, so it has no role.
    // Removing the title then leaves an icon only, which by itself is not enough for the fast
    // tooltip.
    ActionButton button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), {});
    button.setTitle(QString());
    EXPECT_FALSE(button.routesFastTooltip());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Copy"));
    EXPECT_FALSE(button.fastCommandTooltipAllowsPresentation());
}

TEST_F(ActionButtonTest, ALanguageChangeUpdatesWhatStillShowsTheOldTranslationOnly) {
    std::unique_ptr<ActionButton> kept(commandTextButton("Cancel", "", {}));
    std::unique_ptr<ActionButton> replaced(commandTextButton("Cancel", "", {}));
    // Replaces the title and the accessible name but not the tooltip, so one button holds texts of
    // both kinds. Each text is judged on its own when the language changes.
    replaced->setTitle(QStringLiteral("Stop now"));
    replaced->setAccessibleName(QStringLiteral("Stop"));
    localizer().setChoice(LocaleChoice::chinese);
    EXPECT_EQ(kept->title(), QStringLiteral("取消"));
    EXPECT_EQ(kept->toolTip(), QStringLiteral("取消"));
    EXPECT_EQ(kept->accessibleLabel(), QStringLiteral("取消"));
    EXPECT_EQ(replaced->title(), QStringLiteral("Stop now"));
    EXPECT_EQ(replaced->accessibleLabel(), QStringLiteral("Stop"));
    EXPECT_EQ(replaced->toolTip(), QStringLiteral("取消")) << "the tooltip still showed the old translation";
    // A second change starts from the Chinese text, so a button has to compare with the
    // translation it showed last and not with the first one.
    localizer().setChoice(LocaleChoice::thai);
    EXPECT_EQ(kept->title(), QStringLiteral("ยกเลิก"));

    std::unique_ptr<ActionButton> shortTitle(commandTextButton("Cancel download", "", {}));
    // The shorter key supplies the title only; the tooltip keeps the full command. The button is
    // made while Thai is active, so the English texts below also prove that both keys are
    // translated again.
    shortTitle->setCommandDisplayKey(QStringLiteral("Cancel"));
    localizer().setChoice(LocaleChoice::english);
    EXPECT_EQ(shortTitle->title(), QStringLiteral("Cancel"));
    EXPECT_EQ(shortTitle->toolTip(), QStringLiteral("Cancel download"));
}

TEST_F(ActionButtonTest, LargeControlsResizeWhatTheButtonManagesAndLeaveCallerChoicesAlone) {
    std::unique_ptr<ActionButton> icon(commandIconButton("Copy", "doc.on.doc", {}));
    std::unique_ptr<ActionButton> text(commandTextButton("Copy", "", {}));
    std::unique_ptr<ActionButton> custom(commandTextButton("Copy", "", {}));
    // Font and height are chosen by the caller before the setting changes, which marks them as no
    // longer managed by the button.
    QFont chosen = custom->font();
    chosen.setPixelSize(20);
    custom->setFont(chosen);
    custom->setFixedHeight(30);
    EXPECT_EQ(icon->width(), 36);
    EXPECT_EQ(icon->height(), 34);
    EXPECT_EQ(text->font().pixelSize(), 13);

    // Reaches buttons that already exist; none of the three is built again.
    setBool(KitKeys::largeControls, true);
    EXPECT_TRUE(icon->largeControlSnapshot());
    EXPECT_EQ(icon->minimumWidth(), 40);
    EXPECT_EQ(icon->minimumHeight(), 40);
    EXPECT_EQ(text->font().pixelSize(), 15);
    EXPECT_EQ(text->font().weight(), QFont::Medium) << "family and weight stay";
    // Both values stay, even though 30 is below the 40 that large controls otherwise give.
    EXPECT_EQ(custom->font().pixelSize(), 20);
    EXPECT_EQ(custom->minimumHeight(), 30);
    EXPECT_EQ(text->sizeHint().height(), 40);

    // Switching back has to restore the normal sizes, so the larger ones must not be mistaken for
    // a choice of the caller.
    setBool(KitKeys::largeControls, false);
    EXPECT_EQ(icon->minimumWidth(), 36);
    EXPECT_EQ(text->font().pixelSize(), 13);
}

TEST_F(ActionButtonTest, AnUnavailableCommandExplainsItselfOnEveryKindOfPressAndNeverRuns) {
    int runs = 0;
    ActionButton* button = commandTextButton("Copy", "", [&runs] { ++runs; });
    auto window = windowWith(button);
    button->setUnavailableReason(QStringLiteral("Add an annotation or image before editing objects."));
    // This state is separate from Qt's own setEnabled: a widget disabled there receives no mouse
    // or key presses and could not explain itself.
    button->setCommandEnabled(false);
    // Changed after the reason was set in English, so the caption has to appear in the language in
    // force when the button is pressed.
    localizer().setChoice(LocaleChoice::chinese);
    QSignalSpy announced(button, &ActionButton::unavailableExplained);

    // Mouse, the button's own performClick, Qt's click and the Space key enter the button at
    // different points. Each must end in the explanation, and none may run the command.
    const std::function<void()> presses[] = {
        [&] { QTest::mouseClick(button, Qt::LeftButton); },
        [&] { button->performClick(); },
        [&] { button->click(); },
        [&] { QTest::keyClick(button, Qt::Key_Space); },
    };
    int expected = 0;
    for (const auto& press : presses) {
        // Without this, a caption left over from the previous press would satisfy the check.
        tooltip().cancel();
        press();
        ++expected;
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(announced.count(), expected);
        EXPECT_TRUE(tooltip().isShowing()) << expected;
        EXPECT_EQ(tooltip().captionText(), QStringLiteral("编辑对象前，请先添加标注或图片。"));
    }
    // The count goes from 0 to 1, so none of the refused presses was kept and run later.
    button->setCommandEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

TEST_F(ActionButtonTest, DrawingColoursFollowRoleStateAndAccent) {
    std::unique_ptr<ActionButton> tool(commandToolButton("Pen", "pencil.tip", true, {}));
    const ProductColors light = ProductColors::forAppearance(false);
    auto colors = tool->commandColors();
    QColor selectedFill(0x17, 0x68, 0xF3);
    EXPECT_EQ(colors.fill.rgb(), selectedFill.rgb());
    // Fill, outline and content share one colour; the fill is merely made faint, at 12 percent.
    EXPECT_NEAR(colors.fill.alphaF(), 0.12, 0.01);
    EXPECT_EQ(colors.outline->rgb(), selectedFill.rgb());
    EXPECT_EQ(colors.content.rgb(), selectedFill.rgb());

    // Being unavailable takes precedence over being selected: no trace of the accent is left in
    // any of the three colours.
    tool->setCommandEnabled(false);
    colors = tool->commandColors();
    EXPECT_EQ(colors.fill.rgb(), light.quaternaryLabel.rgb());
    EXPECT_NEAR(colors.fill.alphaF(), light.quaternaryLabel.alphaF() * 0.4, 0.01);
    EXPECT_EQ(colors.outline, light.separator);
    EXPECT_EQ(colors.content, light.disabledControlText);

    // Five digits do not make a colour, so the accent falls back to the system blue.
    setString(KitKeys::interfaceAccentHex, QStringLiteral("12345"));
    std::unique_ptr<ActionButton> primary(commandPrimaryButton("Export", "", {}));
    EXPECT_EQ(primary->commandColors().fill.rgb(), light.systemBlue.rgb());
    EXPECT_EQ(primary->commandColors().content, QColor(Qt::white));
    // Made by the same factory under the same accent; only the command differs, and "Save" is
    // filled with black.
    std::unique_ptr<ActionButton> save(commandPrimaryButton("Save", "", {}));
    EXPECT_EQ(save->commandColors().fill, QColor(Qt::black));

    std::unique_ptr<ActionButton> quiet(commandTextButton("Copy", "", {}));
    EXPECT_EQ(quiet->commandColors().fill.alpha(), 0);
    EXPECT_FALSE(quiet->commandColors().outline);
    // The quiet button had no outline until now. Its colours are worked out from the settings on
    // each call, so the same object gets one.
    setBool(KitKeys::highContrast, true);
    EXPECT_EQ(quiet->commandColors().outline, light.separator);
    EXPECT_EQ(quiet->commandColors().outlineWidth, 2);
}

TEST_F(ActionButtonTest, AWrappingTitleInANarrowButtonGrowsItsHeight) {
    std::unique_ptr<ActionButton> button(commandTextButton(
        "Edit the object's properties in its canvas, then Apply. Later actions and the original "
        "version are preserved.",
        "pencil.tip", {}));
    button->setWrapsCommandTitle(true);
    // Lifts the height limits, so that the wrapped text and not a fixed height decides.
    button->setMinimumHeight(0);
    button->setMaximumHeight(QWIDGETSIZE_MAX);
    ASSERT_TRUE(button->hasHeightForWidth());
    const int narrow = button->heightForWidth(120);
    const int wide = button->heightForWidth(2000);
    // More than the normal height plus the padding, so the title really takes several lines. At
    // 2000 it fits on one, and the normal height applies.
    EXPECT_GT(narrow, 34 + 12);
    EXPECT_EQ(wide, 34);
    const QFontMetricsF metrics(button->font());
    // Measures the title independently of the button, in the width left for text: 120 - 36 - 12 =
    // 72, the same 48 that the metrics subtract for an icon. The great height only keeps the
    // measurement from being limited.
    const qreal text =
        metrics.boundingRect(QRectF(0, 0, 120 - 36 - 12, 100000), Qt::TextWordWrap, button->title()).height();
    EXPECT_EQ(narrow, int(std::ceil(text)) + 12);

    // In a column that aligns its views to their own width, a narrow wrapping button still gets its height.
    button->setFixedWidth(120);
    QWidget column;
    // Qualified because the variable being declared already hides the function of that name.
    // release() gives up the pointer, so the unique_ptr does not delete a button that is now in
    // the stack.
    CommandStack* stack = zavo::stack({button.release(), new QWidget}, true, 8);
    stack->setParent(&column);
    stack->setGeometry(0, 0, 700, 300);
    column.resize(700, 300);
    column.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->arrangedViews().at(0)->height(), narrow);
}

// A long one-line title: centred, it loses its start; leading, it keeps its start and loses its end, inside
// the button's inset.
TEST_F(ActionButtonTest, ALeadingTitleKeepsItsStartAndIsCutOffAtTheFarEnd) {
    for (const bool leading : {false, true}) {
        std::unique_ptr<ActionButton> button(commandTextButton("Image", "photo", {}));
        button->setTitle(QStringLiteral("1. a screenshot with a name far too long for its card.png"));
        button->setLeadingCommandTitle(leading);
        button->setFixedWidth(160);
        const QImage shot = button->grab().toImage();
        // Takes the background from the left edge at half height, which no title may reach for the
        // scan below to work.
        const QRgb paper = shot.pixel(0, shot.height() / 2);
        int first = -1;
        int last = -1;
        // Goes through the picture column by column. One differing pixel is enough to count a
        // column, so first and last end up as the outermost columns with any drawing, or -1 if
        // there is none.
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixel(x, y) != paper) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        if (leading) {
            // The inset is about 12 pixels, with some room for the shape of the first glyph and
            // its smoothed edge.
            EXPECT_GE(first, 11);
            EXPECT_LE(first, 14);
            // At a width of 160 nothing may be drawn beyond column 148, so the cut end keeps the
            // inset as well.
            EXPECT_LE(last, shot.width() - 12);
        } else {
            // The centred title is wider than its space and spills over on both sides, so its
            // drawing begins within the inset.
            EXPECT_LT(first, 11);
        }
    }
}

} // namespace
} // namespace zavo

namespace zavo {
namespace {

TEST_F(ActionButtonTest, AFailingCallbackIsReportedInsteadOfLeavingTheEventHandler) {
    std::vector<std::string> reported;
    // Starts from a copy of the current services, so that only the error report is replaced.
    KitServices services = KitServices::current();
    services.reportError = [&reported](const std::exception& error) {
        reported.push_back(error.what());
    };
    KitServices::install(services);
    // Qt does not support exceptions that pass through its event delivery, so the button has to
    // catch this one around the callback and hand it to reportError.
    ActionButton* button = commandTextButton("Copy", "", [] { throw KitError("The image is gone."); });
    auto window = windowWith(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly one report, and the assertion also guards the access to the first element.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "The image is gone.");
}

} // namespace
} // namespace zavo
