#include "Document/ImageFrameStyle.h"
#include "Document/InkColorHex.h"
#include "Properties/ImageFrameWindow.h"
#include "PropertyTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zavo {
namespace {

// A 200 x 150 pixel image at one pixel per point.
struct ImageFrameWindowTest : test::PropertyFixture {
    ImageFrameWindowTest() {
        QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        canvas = std::make_unique<CanvasView>(model, Size{200, 150}, image, center);
        window = std::make_unique<ImageFrameWindow>(model, canvas.get());
    }
    ~ImageFrameWindowTest() override { window.reset(); }
    template <class T> T* control(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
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
    const Case cases[] = {{"image-frame-width", "0"},    {"image-frame-width", "1001"},
                          {"image-frame-width", "nan"},  {"image-frame-contrast-width", "-1"},
                          {"image-frame-hex", "#12345"}, {"image-frame-width", "4px"}};
    control<QCheckBox>("image-frame-enabled")->setChecked(true);
    for (const Case& c : cases) {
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

TEST_F(ImageFrameWindowTest, AStaleWindowAppliesNothing) {
    control<QCheckBox>("image-frame-enabled")->setChecked(true);
    Scene scene = model.scene();
    scene.nextNumber = 5;
    ASSERT_TRUE(model.commit(scene));
    const qsizetype before = actions();
    window->apply();
    window->restoreDefaults();
    EXPECT_EQ(actions(), before);
    EXPECT_TRUE(control<QCheckBox>("image-frame-enabled")->isChecked());
}

TEST_F(ImageFrameWindowTest, ThePreviewShowsTheFramedImageWithoutWriting) {
    control<QCheckBox>("image-frame-enabled")->setChecked(true);
    const qsizetype before = actions();
    window->preview();
    EXPECT_EQ(window->previewImage().size(), QSize(208, 158));
    EXPECT_EQ(actions(), before);
    window->restoreDefaults();
    EXPECT_TRUE(window->previewImage().isNull());
    EXPECT_FALSE(control<QCheckBox>("image-frame-enabled")->isChecked());
}

} // namespace
} // namespace zavo
