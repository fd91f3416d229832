/*
 * Treats the frame window as an editor of a draft: its controls change freely, and the scene's
 * frame is written only by apply(), as one history action. Tests that need a stored frame commit
 * it before creating the window, because a commit made elsewhere turns an open window stale, and
 * it then ignores apply() and restoreDefaults(). The preview is prepared asynchronously and never
 * touches the history, so tests let events run before they look at it.
 */
#include "AsyncTestSupport.h"
#include "Document/ImageFrameStyle.h"
#include "Document/InkColorHex.h"
#include "Kit/ProductPalette.h"
#include "Properties/ImageFrameWindow.h"
#include "PropertyTestSupport.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace zavo {
namespace {

// A 200 x 150 pixel image at one pixel per point.
struct ImageFrameWindowTest : test::PropertyFixture {
    ImageFrameWindowTest() {
        QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // Replaces the inherited canvas before the window is created, since the window is given a
        // plain pointer to it.
        canvas = std::make_unique<CanvasView>(model, Size{200, 150}, image, center);
        window = std::make_unique<ImageFrameWindow>(model, canvas.get());
    }
    // Drops the window while the model and canvas it refers to are still alive.
    ~ImageFrameWindowTest() override { window.reset(); }
    // Gives null for an unknown name without reporting it. Callers use the result directly, so the
    // name and widget type must match the window's.
    template <class T> T* control(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Enters a value as if the user had typed it and left the field. setText() alone does not emit
    // editingFinished(), so the signal is sent here.
    void set(const char* name, const QString& text) {
        auto* field = control<QLineEdit>(name);
        field->setText(text);
        emit field->editingFinished();
    }

    std::unique_ptr<ImageFrameWindow> window;
};

TEST_F(ImageFrameWindowTest, ApplyWritesTheFrameAsOneAction) {
    EXPECT_EQ(control<QLineEdit>("image-frame-width")->text(), "4.0");
    EXPECT_EQ(control<QLineEdit>("image-frame-contrast-width")->text(), "0.0");
    control<QCheckBox>("image-frame-enabled")->setChecked(true);
    set("image-frame-width", "10");
    // The border adds its width on both sides: 200 + 2 × 10 = 220 and 150 + 2 × 10 = 170.
    EXPECT_EQ(window->finalSizeText(),
              QString::fromUtf8("Content size: 200 × 150 px\nFinal file size: 220 × 170 px"));
    const qsizetype before = actions();
    window->apply();
    EXPECT_EQ(actions(), before + 1);
    ASSERT_TRUE(model.scene().imageFrame.has_value());
    EXPECT_EQ(model.scene().imageFrame->width, 10);
    // The colour is read back from its hex text, so it keeps 8 bits a channel.
    EXPECT_EQ(hexString(model.scene().imageFrame->color), hexString(InkColor::blue()));
}

// Refused values say so and write nothing.
TEST_F(ImageFrameWindowTest, InvalidValuesWriteNothing) {
    struct Case {
        const char* field;
        const char* text;
    };
    // The values 0 and 1001 lie just outside the accepted border widths. The contrast width may be
    // 0, its default, so a negative value is used there. The hex text is one digit short, and
    // "4px" shows that a trailing unit is not ignored.
    const Case cases[] = {{"image-frame-width", "0"},    {"image-frame-width", "1001"},
                          {"image-frame-width", "nan"},  {"image-frame-contrast-width", "-1"},
                          {"image-frame-hex", "#12345"}, {"image-frame-width", "4px"}};
    control<QCheckBox>("image-frame-enabled")->setChecked(true);
    for (const Case& c : cases) {
        // A new window for each case, so a refused text from the case before cannot cause the
        // error expected here.
        window = std::make_unique<ImageFrameWindow>(model, canvas.get());
        control<QCheckBox>("image-frame-enabled")->setChecked(true);
        set(c.field, QString::fromUtf8(c.text));
        const qsizetype before = actions();
        window->apply();
        EXPECT_EQ(window->errorText(), "Enter valid colors and pixel widths") << c.text;
        EXPECT_EQ(actions(), before) << c.text;
        EXPECT_FALSE(model.scene().imageFrame.has_value()) << c.text;
    }
}

// A stored opacity keeps its fractions through the slider; the percent field rounds only what it shows.
// (Black survives the hex text exactly, so an untouched window writes nothing.)
TEST_F(ImageFrameWindowTest, TheOpacityKeepsItsFractions) {
    Scene scene = model.scene();
    scene.imageFrame =
        ImageFrameStyle(InkColor::black(), 4, 0.505, InkColor::white(), 0, ImageFramePlacement::outside);
    ASSERT_TRUE(model.commit(scene));
    window = std::make_unique<ImageFrameWindow>(model, canvas.get());
    auto* percent = control<QLineEdit>("image-frame-opacity-percent");
    // 50.5 percent is shown as 51. If apply() took its value from this text it would store 0.51
    // and record an action, which the unchanged count below rules out.
    EXPECT_EQ(percent->text(), "51");
    const qsizetype before = actions();
    window->apply();
    EXPECT_EQ(actions(), before);
    EXPECT_EQ(model.scene().imageFrame->opacity, 0.505);

    // Unlike the widths, a percentage outside the range is not refused but clamped: 150 becomes
    // 100 and -5 becomes 0. 37.25 shows as 37 yet stores 0.3725.
    const struct {
        const char* typed;
        const char* shown;
        double stored;
    } cases[] = {{"150", "100", 1}, {"-5", "0", 0}, {"37.25", "37", 0.3725}};
    for (const auto& c : cases) {
        // Each case opens on the frame that the previous one applied.
        window = std::make_unique<ImageFrameWindow>(model, canvas.get());
        set("image-frame-opacity-percent", QString::fromUtf8(c.typed));
        EXPECT_EQ(control<QLineEdit>("image-frame-opacity-percent")->text(), c.shown) << c.typed;
        window->apply();
        ASSERT_TRUE(model.scene().imageFrame.has_value()) << c.typed;
        EXPECT_DOUBLE_EQ(model.scene().imageFrame->opacity, c.stored) << c.typed;
    }
}

// The window opens 640 points wide and at most 660 high, leaving 50 points of the screen free.
TEST_F(ImageFrameWindowTest, OpensAtMostAsTallAsTheScreenAllows) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(window->width(), 640);
    // The height also has a floor of 420. A screen with 800 points available gives 660, one with
    // 600 gives 550, and one with 400 gives 420 and not 350.
    EXPECT_EQ(window->height(), std::max(std::min(screen->availableGeometry().height() - 50, 660), 420));
}

// The hex field's accessibility label follows the interface language.
TEST_F(ImageFrameWindowTest, TheHexLabelIsTranslated) {
    const struct {
        LocaleChoice language;
        const char* label;
    } cases[] = {{LocaleChoice::english, "HEX"},
                 {LocaleChoice::chinese, "HEX 颜色值"},
                 {LocaleChoice::thai, "ค่าสี HEX"}};
    for (const auto& c : cases) {
        // Set before the window is created, so the label is already made in that language.
        localizer().setChoice(c.language);
        window = std::make_unique<ImageFrameWindow>(model, canvas.get());
        EXPECT_EQ(control<QLineEdit>("image-frame-hex")->accessibleName(), QString::fromUtf8(c.label));
    }
    localizer().setChoice(LocaleChoice::english);
}

// The note under the preview is quiet text: 12 points in the secondary label colour.
TEST_F(ImageFrameWindowTest, TheNoteIsQuiet) {
    // The note is found by its full English text, so a change of wording shows up here as a
    // missing label.
    QLabel* note = nullptr;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() ==
            "Borders extend outside the content. Widths use final output pixels, after resizing.")
            note = label;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->font().pointSizeF(), 12);
    // WindowText is the palette role in which a QLabel draws its text.
    EXPECT_EQ(note->palette().color(QPalette::WindowText),
              ProductColors::forAppearance(false).secondaryLabel);
}

TEST_F(ImageFrameWindowTest, AStaleWindowAppliesNothing) {
    control<QCheckBox>("image-frame-enabled")->setChecked(true);
    Scene scene = model.scene();
    // The numbering has nothing to do with the frame, yet any commit after the window opened is
    // enough to make it stale.
    scene.nextNumber = 5;
    ASSERT_TRUE(model.commit(scene));
    const qsizetype before = actions();
    window->apply();
    window->restoreDefaults();
    EXPECT_EQ(actions(), before);
    // restoreDefaults() normally clears this box, so its being still checked shows that the call
    // was ignored.
    EXPECT_TRUE(control<QCheckBox>("image-frame-enabled")->isChecked());
}

TEST_F(ImageFrameWindowTest, ThePreviewShowsTheFramedImageWithoutWriting) {
    window->show();
    control<QCheckBox>("image-frame-enabled")->setChecked(true);
    const qsizetype before = actions();
    window->preview();
    // preview() returns before the picture is ready, so events are run until it arrives.
    ASSERT_TRUE(test::spinUntil([&] { return !window->previewImage().isNull(); }));
    // The default border of 4 pixels on each side gives 200 + 8 by 150 + 8.
    EXPECT_EQ(window->previewImage().size(), QSize(208, 158));
    EXPECT_EQ(actions(), before);
    window->restoreDefaults();
    EXPECT_TRUE(window->previewImage().isNull());
    EXPECT_FALSE(control<QCheckBox>("image-frame-enabled")->isChecked());
    // A preview still being prepared when the defaults come back never shows.
    control<QCheckBox>("image-frame-enabled")->setChecked(true);
    window->preview();
    window->restoreDefaults();
    // The condition is never true, so this just runs events for the whole waiting time and gives a
    // late preview every chance to appear.
    test::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(window->previewImage().isNull());
}

} // namespace
} // namespace zavo
