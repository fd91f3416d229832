/*
 * Renders the kit's shared controls into pictures and compares them with stored references. One
 * large page is built from scratch for each language and appearance, shown without a window on
 * screen, grabbed and compared under a name made from both. The progress panel has its own test,
 * because it comes from an operation registry and not from the page. In both tests the language is
 * chosen before anything is built, since texts are looked up while the controls are created. Sizes
 * and values that could vary between runs are fixed.
 */
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandPanelView.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/MonochromePropertyControls.h"
#include "Kit/OperationProgress.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"
#include "KitTestSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zavo {
namespace {

using test::KitTest;

// One picture. The language name is used twice, in the reference's file name and in the test's
// name, so it must stay short and plain.
struct GalleryCase {
    LocaleChoice language;
    const char* languageName;
    bool dark;
};

class KitGalleryTest : public KitTest, public ::testing::WithParamInterface<GalleryCase> {};

// Returned without a parent; the layout it is added to gives it one.
QLabel* iconLabel(const QImage& image) {
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

// Every shared control once, in the current language and the given appearance.
std::unique_ptr<QWidget> buildGallery(const Localizer& localizer, bool dark) {
    // Everything below ends up as a child of this page, so the returned pointer owns the whole
    // tree.
    auto page = std::make_unique<ProductPageView>();
    ProductPalette::applyAppearance(page.get(), dark);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    // The size of the picture must not depend on fonts or languages.
    page->setFixedSize(760, 600);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    ActionButton* unavailable =
        commandToolButton(QStringLiteral("Edit"), QStringLiteral("hand.draw.fill"), true, {});
    // Built with the same flag as the Pen button below, so the picture holds one such button
    // enabled and one disabled.
    unavailable->setCommandEnabled(false);
    auto* plain = new ActionButton(QStringLiteral("Cancel"), QString(), {});
    // The callbacks are empty because nothing in the gallery is ever pressed.
    column->addWidget(
        stack({commandTextButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), {}),
               commandIconButton(QStringLiteral("Save"), QStringLiteral("square.and.arrow.down"), {}),
               commandPrimaryButton(QStringLiteral("Export"), QString(), {}),
               commandPrimaryButton(QStringLiteral("Copy and finish"), QString(), {}),
               commandToolButton(QStringLiteral("Pen"), QStringLiteral("pencil.tip"), true, {}), unavailable,
               commandMoreButton({}), plain},
              false, 8));

    QList<QWidget*> tools;
    // Covers each value of the enumeration, so a new tool changes the picture. Only the arrow is
    // selected, and because the scene is empty the select tool is drawn disabled.
    for (Tool tool : allCases<Tool>())
        tools.append(annotationToolButton(tool, Scene(), tool == Tool::arrow, {}));
    // Stands between the sixth and seventh tool; the list must already hold at least six entries
    // here.
    tools.insert(6, new CommandGroupDivider);
    AnnotationCommandScrollView* toolRow = annotationRow(tools, 6, false);
    // Has to follow the building of the row, as the spacing is set on the row's views according to
    // their neighbours.
    applyCommandGroupDividerSpacing(toolRow->row());

    auto* checkbox = new MonochromePropertyCheckbox(localizer.string(QStringLiteral("Fill")));
    checkbox->setChecked(true);
    auto* popup = new MonochromePropertyPopup;
    popup->addItems({localizer.string(QStringLiteral("Style")), localizer.string(QStringLiteral("Output"))});
    auto* field = new QLineEdit(QStringLiteral("12"));
    // Fits the field to its text, which is why the text is set first.
    sizePropertyFieldToContents(field, 32, 16);
    auto* number = new ProductNumberControl(field, 1, 99, 1);
    auto* sized = new ContentSizedPropertyPopup;
    sized->addItems(
        {localizer.string(QStringLiteral("Font size")), localizer.string(QStringLiteral("Line width"))});
    auto* opacityLabel = new QLabel(localizer.string(QStringLiteral("Opacity")));
    auto* hint = new PropertyGroupHintView(
        {opacityLabel, number}, QStringLiteral("Lower opacity reveals underlying pixels"), nullptr, 4);
    AnnotationCommandScrollView* propertyRow = annotationRow({checkbox, popup, hint, sized}, 6, true);

    // With exactly two primary buttons, the row gives both the same fixed width, so the picture
    // shows that rule too.
    QWidget* actions = fixedActionRow({commandTextButton(QStringLiteral("Copy"), QString(), {})},
                                      {commandPrimaryButton(QStringLiteral("Save"), QString(), {}),
                                       commandPrimaryButton(QStringLiteral("Export"), QString(), {})});
    auto* panel = new CommandPanelView({toolRow, propertyRow, actions});
    // The page leaves 760 - 2 * 16 = 728 between its margins, so 720 fits without being squeezed.
    panel->setFixedWidth(720);
    column->addWidget(panel);

    auto* icons = new QWidget;
    auto* iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    // The result is dereferenced without a check, so each name in this list must be one that
    // ToolArtwork can draw.
    for (const char* name :
         {"chevron.left", "chevron.right", "chevron.up", "chevron.down", "zavo.text-tool", "zavo.mosaic-tool",
          "zavo.cover-tool", "ellipsis.circle", "star.fill", "viewfinder"})
        iconRow->addWidget(iconLabel(ToolArtwork::image(QString::fromLatin1(name), QString())->image));
    iconRow->addWidget(iconLabel(ResetCommandIcon::image().image));
    iconRow->addWidget(iconLabel(BrandMenuIcon::image().image));
    auto* closeTile = new GlassCloseBackground;
    closeTile->setFixedSize(32, 32);
    auto* close = new GlassCloseButton({}, closeTile);
    // The tile has no layout, so the button is placed by hand: 28 points inside 32 leave a rim of
    // 2 on each side.
    close->setGeometry(2, 2, 28, 28);
    iconRow->addWidget(closeTile);
    iconRow->addStretch();

    ActionButton* wrapping = commandTextButton(QStringLiteral("Lower opacity reveals underlying pixels"),
                                               QStringLiteral("photo"), {});
    wrapping->setWrapsCommandTitle(true);
    // Removes the limits on height, so the button can grow with its lines; the fixed width of 150
    // is what forces the long title to wrap.
    wrapping->setMinimumHeight(0);
    wrapping->setMaximumHeight(QWIDGETSIZE_MAX);
    wrapping->setFixedWidth(150);
    auto* sectionContent = stack({icons, wrapping}, true, 8);
    column->addWidget(productSection(QStringLiteral("Appearance"),
                                     QStringLiteral("Lower opacity reveals underlying pixels"),
                                     sectionContent));
    // Takes up the spare height at the bottom, so the controls above are not stretched to fill the
    // page.
    column->addStretch();
    return page;
}

// Shows the widget and grabs it once its layout has settled. Handling one event can post others,
// so the queue is run more than once. The widget is really shown, so callers set
// WA_DontShowOnScreen beforehand to keep it off the screen.
QImage render(QWidget* widget) {
    widget->show();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // A fixed pixel format keeps the comparison independent of the format the platform grabs in.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_P(KitGalleryTest, EveryControlMatchesItsReference) {
    const GalleryCase& c = GetParam();
    // Must come before buildGallery, which reads localized strings while it creates the controls.
    localizer().setChoice(c.language);
    auto gallery = buildGallery(localizer(), c.dark);
    const QImage picture = render(gallery.get());
    // Gives names such as kit/gallery-en-dark.
    test::expectMatchesGolden(picture, QStringLiteral("kit/gallery-%1-%2")
                                           .arg(QString::fromLatin1(c.languageName),
                                                c.dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

INSTANTIATE_TEST_SUITE_P(Languages, KitGalleryTest,
                         ::testing::Values(GalleryCase{LocaleChoice::english, "en", false},
                                           GalleryCase{LocaleChoice::english, "en", true},
                                           GalleryCase{LocaleChoice::chinese, "zh", false},
                                           GalleryCase{LocaleChoice::chinese, "zh", true},
                                           GalleryCase{LocaleChoice::thai, "th", false},
                                           GalleryCase{LocaleChoice::thai, "th", true}),
                         [](const auto& info) {
                             // Produces suffixes such as enDark. GoogleTest accepts no hyphens or
                             // spaces here, so the two parts are simply joined.
                             return std::string(info.param.languageName) +
                                    (info.param.dark ? "Dark" : "Light");
                         });

class ProgressPanelPictureTest : public KitTest {};

// The panel follows the program's appearance; it is compared in the three languages.
TEST_F(ProgressPanelPictureTest, ThePanelMatchesItsReferenceInEveryLanguage) {
    // Reports that no modal dialog is running and runs deferred actions at once, so nothing holds
    // the panel back.
    struct NoModal : ModalPresentationState {
        bool isModalRunning() const override { return false; }
        void deferUntilFinished(std::function<void()> action) override { action(); }
    } modal;
    for (const auto& [language, name] :
         {std::pair{LocaleChoice::english, "en"}, std::pair{LocaleChoice::chinese, "zh"},
          std::pair{LocaleChoice::thai, "th"}}) {
        localizer().setChoice(language);
        // A new registry for each language, so no panel built in the previous one is reused. The
        // screen area is a constant, which keeps the real display out of the picture.
        OperationRegistry registry(clock, modal, [] { return std::optional<QRect>(QRect(0, 0, 800, 600)); });
        auto operation =
            registry.beginOperation(QStringLiteral("Exporting image…"),
                                    QStringLiteral("Screenshot 2026-12-14 at 02.28.45 with a long name.png"));
        // The clock is not advanced in this test, so the panel must exist after this call without
        // any waiting.
        registry.showOperations();
        ASSERT_NE(operation->panel(), nullptr);
        operation->panel()->setAttribute(Qt::WA_DontShowOnScreen);
        // A busy bar moves with time; a fixed value keeps the picture comparable.
        auto* bar = operation->panel()->findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        // In Qt a range of 0 to 0 is what makes a bar busy; a real range stops the movement, and
        // the value then draws a steady 40 percent.
        bar->setRange(0, 100);
        bar->setValue(40);
        const QImage picture = render(operation->panel());
        // The picture is already a separate image, so the operation can end before the comparison,
        // and does so even if the pictures differ.
        operation->finish();
        test::expectMatchesGolden(picture, QStringLiteral("kit/progress-%1").arg(QString::fromLatin1(name)));
    }
}

} // namespace
} // namespace zavo
