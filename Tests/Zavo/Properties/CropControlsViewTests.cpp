/*
 * Exercises the controls for choosing a crop region on a canvas, from typed coordinates to the
 * resulting selection. The fields work in image pixels while the canvas keeps its selection in
 * points, and the fixture's image has two pixels per point, so values double or halve between the
 * two. The controls exist while the canvas is in selection mode, which the fixture turns on before
 * it fetches them and which cancelling ends.
 */
#include "Canvas/CropControlsView.h"
#include "Kit/ActionButton.h"
#include "PropertyTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace zavo {
namespace {

// A 3000 x 2000 pixel image shown at 1500 x 1000 points, in crop selection.
struct CropControlsTest : test::PropertyFixture {
    CropControlsTest() {
        QImage image(3000, 2000, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        canvas = std::make_unique<CanvasView>(model, Size{1500, 1000}, image, center);
        canvas->resize(400, 300);
        // Comes before regionControls(), which gives null once the canvas has left selection mode.
        canvas->setSelectionMode(true);
        bar = canvas->regionControls();
    }
    QString text(CropControlsView::Coordinate c) const { return bar->field(c)->text(); }
    // Imitates typing. setText() does not emit textEdited(), so the signal is sent by hand to make
    // the bar take the value.
    void type(CropControlsView::Coordinate c, const QString& value) {
        QLineEdit* field = bar->field(c);
        field->setText(value);
        emit field->textEdited(value);
    }

    // Borrowed from the canvas and not owned here. After a cancel the canvas no longer offers it,
    // so tests must then ask the canvas instead.
    CropControlsView* bar = nullptr;
};

using C = CropControlsView::Coordinate;

// Each field is as wide as its caption plus 8 points and never under 64, in every language.
TEST_F(CropControlsTest, FieldsAreAsWideAsTheirCaptions) {
    for (LocaleChoice language : {LocaleChoice::english, LocaleChoice::thai, LocaleChoice::chinese}) {
        localizer().setChoice(language);
        // The bar already exists when the language changes, so it has to be told to renew its
        // texts and widths.
        bar->refreshLocalization();
        for (C c : {C::x, C::y, C::width, C::height}) {
            QLineEdit* field = bar->field(c);
            QLabel* caption = nullptr;
            // A caption is paired with its field by text: the field's accessible name is the same
            // as the label beside it.
            for (QLabel* label : bar->findChildren<QLabel*>())
                if (label->text() == field->accessibleName())
                    caption = label;
            ASSERT_NE(caption, nullptr) << int(c);
            // A caption 50 points wide would give 58 and is raised to 64, while one of 90 gives
            // 98.
            EXPECT_EQ(field->width(), std::max(caption->sizeHint().width() + 8, 64)) << int(c);
        }
    }
    // The language setting is shared beyond this test, so it goes back to English for tests that
    // compare English text.
    localizer().setChoice(LocaleChoice::english);
}

TEST_F(CropControlsTest, ShowsTheWholeImageWithoutASelection) {
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(text(C::x), "0");
    EXPECT_EQ(text(C::width), "3000");
    EXPECT_EQ(text(C::height), "2000");
    // Without a selection the summary leaves out the percentage that it adds for a selected part.
    EXPECT_EQ(bar->summaryText(), QString::fromUtf8("3000 × 2000 px"));
    EXPECT_FALSE(bar->button("image-crop-apply")->commandEnabled());
    EXPECT_FALSE(bar->button("image-crop-swap")->commandEnabled());
}

TEST_F(CropControlsTest, ShowsASelectionInImagePixels) {
    canvas->setSelectionRect(Rect(100, 50, 300, 200));
    bar->refresh();
    EXPECT_EQ(text(C::x), "200");
    EXPECT_EQ(text(C::y), "100");
    EXPECT_EQ(text(C::width), "600");
    EXPECT_EQ(text(C::height), "400");
    // 600 × 400 is 240,000 of the image's 6,000,000 pixels, hence 4%.
    EXPECT_EQ(bar->summaryText(), QString::fromUtf8("600 × 400 px · 4%"));
    EXPECT_TRUE(bar->button("image-crop-apply")->commandEnabled());
}

TEST_F(CropControlsTest, TypedValuesMoveTheSelectionOrSayWhyNot) {
    struct Case {
        C coordinate;
        const char* text;
        std::optional<QString> feedback;
    };
    const QString invalid = "Enter nonnegative X and Y, and positive width and height.";
    const QString outside = "The crop must fit inside the image. Check its position, dimensions, and ratio.";
    // The cases build on each other. Width 3000 fits only while x is 0, so the x of 1 that follows
    // would end at 3001 and is refused as outside, although the number itself is valid.
    const Case cases[] = {
        {C::width, " 42 ", std::nullopt},
        {C::width, "4.5", invalid},
        {C::x, "-1", invalid},
        {C::width, "0", invalid},
        {C::height, "", invalid},
        {C::width, "3000", std::nullopt},
        {C::x, "1", outside},
    };
    for (const Case& c : cases) {
        const std::optional<Rect> before = canvas->selectionRect();
        type(c.coordinate, QString::fromUtf8(c.text));
        EXPECT_EQ(bar->feedback(), c.feedback) << c.text;
        if (c.feedback) {
            // A refused value leaves the selection alone but stays in the field as pending.
            EXPECT_EQ(canvas->selectionRect(), before) << c.text;
            EXPECT_TRUE(bar->hasPendingValues()) << c.text;
            // Mend the field so the next case starts from an accepted state.
            type(c.coordinate, c.coordinate == C::x ? "0" : c.coordinate == C::width ? "3000" : "2000");
            EXPECT_FALSE(bar->feedback()) << c.text;
        }
    }
    // The last accepted values, 3000 × 2000 pixels at the origin, are 1500 × 1000 points.
    EXPECT_EQ(canvas->selectionRect(), Rect(0, 0, 1500, 1000));
}

TEST_F(CropControlsTest, UnderAFixedRatioTheTypedSideDrives) {
    ASSERT_TRUE(canvas->setSelectionAspect(16.0 / 9.0));
    // Moving to the top left corner first leaves room for the sizes typed next.
    type(C::x, "0");
    type(C::y, "0");
    type(C::width, "1600");
    EXPECT_EQ(text(C::height), "900");
    EXPECT_EQ(text(C::width), "1600");
    // The side typed last decides: 1600 wide gave 900 high, and now 450 high gives 450 × 16 / 9 =
    // 800 wide.
    type(C::height, "450");
    EXPECT_EQ(text(C::width), "800");
    EXPECT_TRUE(bar->button("image-crop-swap")->commandEnabled());
}

TEST_F(CropControlsTest, RatioNames) {
    struct Case {
        std::optional<double> ratio;
        const char* name;
    };
    // A ratio within about a ten-millionth of a known one gets its name. 0.6667 is some 0.00003
    // away from 2/3 and is shown as a number, to three significant digits.
    const Case cases[] = {{std::nullopt, "Free"}, {1.7777777, "16:9"}, {1.5000001, "3:2"}, {2, "2:1"},
                          {1.23456, "1.23:1"},    {0.6667, "0.667:1"}};
    for (const Case& c : cases)
        EXPECT_EQ(CropControlsView::ratioName(c.ratio), c.name);
}

TEST_F(CropControlsTest, TheOriginalRatioItemAppliesTheImageRatio) {
    canvas->setSelectionRect(Rect(0, 0, 100, 100));
    QMenu* menu = bar->ratioMenu();
    QAction* original = menu->actions()[1];
    EXPECT_EQ(original->text(), "Original image ratio");
    original->trigger();
    EXPECT_EQ(canvas->cropAspectRatio(), 1.5);
    // The menu is fetched again, so the check mark is read from its state after the change.
    EXPECT_TRUE(bar->ratioMenu()->actions()[1]->isChecked());
    EXPECT_EQ(bar->button("image-crop-ratio")->title(), QString::fromUtf8("Ratio: 3:2 ▾"));
}

TEST_F(CropControlsTest, CancelDiscardsPendingValuesAndEndsTheSelection) {
    int cancels = 0;
    canvas->onCancelSelection = [&] {
        ++cancels;
    };
    // Leaves unusable text pending, which must not keep the cancel button from working.
    type(C::width, "x");
    bar->button("image-crop-cancel")->click();
    EXPECT_FALSE(canvas->selectionMode());
    EXPECT_EQ(canvas->regionControls(), nullptr);
    EXPECT_EQ(cancels, 1);
}

} // namespace
} // namespace zavo
