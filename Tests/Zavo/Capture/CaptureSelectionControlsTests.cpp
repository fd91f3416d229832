/*
 * Checks the bar that shows and edits a capture selection's size and ratio, and the editor that
 * applies a typed ratio. Two table-driven tests call the bar's static functions with plain
 * numbers. The SelectionBar tests put a live bar on the fixture's canvas: they change the
 * selection or a field, call refresh where the bar has to reload, then read back its fields, its
 * geometry or the canvas. The last test drives the ratio editor alone, through a callback that can
 * accept or refuse a ratio.
 */
#include "../Canvas/CanvasTestSupport.h"
#include "Canvas/CanvasDrawingHelpers.h"
#include "Capture/CaptureRatioPreferences.h"
#include "Capture/CaptureSelectionControls.h"
#include "Kit/ActionButton.h"
#include "Settings/LiveAspectRatioEditor.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using test::CanvasFixture;

TEST(CaptureSelectionControls, TypedSizesAreDecimalIntegersWithinTheLimits) {
    using Parsed = std::optional<std::pair<std::int64_t, std::int64_t>>;
    // An empty expected value means the pair is refused. One bad field is enough for that, and the
    // upper limit is inclusive: 32768 passes, 32769 does not. A leading plus sign is accepted, a
    // leading space is not.
    const struct {
        const char* width;
        const char* height;
        Parsed expected;
    } cases[] = {
        {"+20", "10", std::make_pair(20, 10)}, {" 20", "10", std::nullopt},
        {"20px", "10", std::nullopt},          {"32768", "1", std::make_pair(32768, 1)},
        {"32769", "1", std::nullopt},          {"0", "10", std::nullopt},
        {"12.5", "10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(
            CaptureSelectionControls::parseSize(QString::fromLatin1(c.width), QString::fromLatin1(c.height)),
            c.expected);
    }
}

TEST(CaptureSelectionControls, TheBarStaysInsideTheCanvasAboveTheSelection) {
    // The hint's line as an 1,600 point wide display shows it, where the bar's usual place reaches.
    const QRectF hint(30, 30, 450, 22);
    // With a selection the bar is centred on midX with its top 74 above minY: 500 - 345 = 155 and
    // 300 - 74 = 226. A result too far left or too high is held at 12. Without a selection the
    // centre is half of logicalWidth times zoom, so 600 * 2 / 2 - 345 = 255. A hint in the way
    // pushes the bar 12 below its bottom edge, 30 + 22 + 12 = 64; at 1920 wide the bar starts at
    // 615, right of the hint's end at 480, and keeps its top of 26.
    const struct {
        const char* name;
        QSizeF canvas;
        double zoom;
        // Both midX and minY are empty when nothing is selected.
        std::optional<double> midX;
        std::optional<double> minY;
        QRect expected;
        QRectF hint = {};
        double logicalWidth = 600;
    } cases[] = {
        {"wide canvas", {1000, 800}, 1, 500, 300, QRect(155, 226, 690, 40)},
        {"narrow canvas", {200, 800}, 1, 100, 300, QRect(12, 226, 280, 40)},
        {"selection near the top", {1000, 800}, 2, 100, 20, QRect(12, 12, 690, 40)},
        {"no selection", {1000, 800}, 2, std::nullopt, std::nullopt, QRect(255, 126, 690, 40)},
        {"no selection, below the hint",
         {1600, 900},
         1,
         std::nullopt,
         std::nullopt,
         QRect(455, 64, 690, 40),
         hint,
         1600},
        {"a hint the bar does not reach",
         {1920, 1080},
         1,
         std::nullopt,
         std::nullopt,
         QRect(615, 26, 690, 40),
         hint,
         1920},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            CaptureSelectionControls::placement(c.canvas, c.logicalWidth, c.zoom, c.midX, c.minY, c.hint),
            c.expected);
    }
}

struct SelectionBar : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        canvas->setSelectionMode(true);
        // The bar asks for validity through a callback, so a test can flip the flag after
        // construction and the next action sees it.
        bar = new CaptureSelectionControls(
            *canvas, [this] { return valid; }, {}, &defaults);
        // No context object is passed, so this connection lasts until the bar is destroyed, and
        // the lambda writes to the fixture.
        QObject::connect(bar, &CaptureSelectionControls::confirmed, [this] { ++confirms; });
    }
    // A field that still has the keyboard reports its edit when the canvas goes; that report reaches this
    // fixture's callbacks, so it must come while the fixture is whole.
    void TearDown() override {
        // clearFocus delivers the focus-out event before it returns, so the field's report is over
        // when the base class starts tearing down.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        CanvasFixture::TearDown();
    }
    CaptureSelectionControls* bar = nullptr;
    bool valid = true;
    int confirms = 0;
};

TEST_F(SelectionBar, ShowsTheSelectionInPixelsAndItsRatio) {
    EXPECT_EQ(bar->widthField()->text(), QStringLiteral("0"));
    EXPECT_EQ(bar->ratioButton()->title(), QStringLiteral("Ratio: Free ▾"));
    EXPECT_FALSE(bar->confirmButton()->commandEnabled());

    canvas->setSelectionRect(Rect(10, 20, 80, 40));
    bar->refresh();
    EXPECT_EQ(bar->widthField()->text(), QStringLiteral("80"));
    EXPECT_EQ(bar->heightField()->text(), QStringLiteral("40"));
    EXPECT_TRUE(bar->confirmButton()->commandEnabled());

    bar->chooseRatio(16.0 / 9.0);
    // 16 / 9 is 1.777..., shown rounded to two decimals.
    EXPECT_EQ(bar->ratioButton()->title(), QStringLiteral("Ratio: 1.78:1 ▾"));
    ASSERT_TRUE(CaptureRatioPreferences::remember(2.5, defaults));
    // Taken after the ratio 2.5 was remembered, so the list has it at index 6, between the 9:16
    // entry and the custom one that comes last.
    const auto entries = bar->ratioEntries();
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_TRUE(entries[4].checked);
    EXPECT_EQ(entries[5].ratio, 9.0 / 16.0);
    EXPECT_EQ(entries[6].title, QStringLiteral("2.5:1"));
    EXPECT_TRUE(entries[7].custom);

    // A selection the owner no longer holds takes nothing.
    valid = false;
    bar->chooseRatio(1);
    bar->confirmButton()->click();
    EXPECT_EQ(canvas->selectionAspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(confirms, 0);
}

TEST_F(SelectionBar, WaitsWhileAPropertyFieldComposes) {
    bool composing = false;
    // The canvas asks this on demand, so changing the local flag is enough to start or end the
    // composition.
    canvas->markedFieldTextQuery = [&] {
        return composing;
    };
    canvas->setSelectionRect(Rect(10, 20, 80, 40));
    bar->refresh();
    composing = true;
    canvas->setSelectionRect(Rect(10, 20, 60, 30));
    bar->refresh();
    EXPECT_EQ(bar->widthField()->text(), QStringLiteral("80")) << "nothing reloads during a composition";

    bar->widthField()->setText(QStringLiteral("50"));
    // setText does not emit textEdited, which Qt reserves for the user's typing, so the test emits
    // it by hand.
    emit bar->widthField()->textEdited(bar->widthField()->text());
    EXPECT_EQ(canvas->selectionRect(), Rect(10, 20, 60, 30)) << "a typed size waits as well";

    composing = false;
    // The reload takes the canvas's 60 by 30; the 50 typed during the composition is dropped.
    bar->refresh();
    EXPECT_EQ(bar->widthField()->text(), QStringLiteral("60"));
    EXPECT_EQ(bar->heightField()->text(), QStringLiteral("30"));
}

TEST_F(SelectionBar, LeavingAFieldRestoresItAndKeepsTheNextOneFocused) {
    canvas->setSelectionRect(Rect(10, 20, 80, 40));
    canvas->show();
    // A widget gets the keyboard focus only in a shown, active window; without these steps the
    // hasFocus checks would fail.
    QApplication::setActiveWindow(canvas.get());
    bar->refresh();
    bar->widthField()->setFocus();
    ASSERT_TRUE(bar->widthField()->hasFocus());
    bar->widthField()->setText(QStringLiteral("80px"));
    emit bar->widthField()->textEdited(bar->widthField()->text());
    EXPECT_EQ(bar->widthField()->text(), QStringLiteral("80px")) << "the typed text stays while editing";

    // Tab: the width field's editing ends while the height field already holds the keyboard.
    bar->heightField()->setFocus();
    // Restoring the width text must not pull the focus back to the field just left.
    EXPECT_TRUE(bar->heightField()->hasFocus());
    EXPECT_EQ(bar->widthField()->text(), QStringLiteral("80"));
    EXPECT_EQ(canvas->selectionRect(), Rect(10, 20, 80, 40));
}

// The hint the canvas draws while nothing is selected stays readable; once a selection exists there is
// no hint, and the bar stands above the selection again.
TEST_F(SelectionBar, LeavesTheHintClearWhileNothingIsSelected) {
    ASSERT_EQ(canvas->zoom(), 1);
    const QRectF hint =
        canvasDrawing::selectionHintFrame(canvas->localized(canvas->selectionHint), canvas->zoom());
    EXPECT_FALSE(QRectF(bar->geometry()).intersects(hint));

    canvas->setSelectionRect(Rect(10, 60, 80, 40));
    bar->refresh();
    // 60 - 74 would put the bar above the canvas, so its top is held at 12.
    EXPECT_EQ(bar->geometry().top(), 12);
}

TEST_F(SelectionBar, HasTheWindowBackgroundWithRoundedCorners) {
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the whole rectangle first,
    // which would hide the cut corners.
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner is cut off";
    // Halfway down the left side the edge is straight, so a pixel just inside it shows the plain
    // background.
    EXPECT_EQ(image.pixelColor(2, bar->height() / 2), bar->palette().color(QPalette::Window));
}

TEST(LiveAspectRatioEditor, AppliesEveryValidChangeAndRefusesTheRest) {
    test::ensureWidgetApplication();
    test::MemoryDefaults defaults;
    std::vector<double> applied;
    bool accepts = true;
    LiveAspectRatioEditor editor(
        std::nullopt, true,
        [&](double ratio) {
            // Refused ratios are recorded too, since the push comes before the answer.
            applied.push_back(ratio);
            return accepts;
        },
        &defaults);
    EXPECT_EQ(editor.widthField()->text(), QStringLiteral("1"));
    EXPECT_FALSE(editor.saveButton()->commandEnabled());

    // Both fields are set before the one signal, so the editor reads the new pair together and not
    // a new width with the old height.
    const auto type = [&](const char* width, const char* height) {
        editor.widthField()->setText(QString::fromLatin1(width));
        editor.heightField()->setText(QString::fromLatin1(height));
        emit editor.widthField()->textEdited(editor.widthField()->text());
    };
    type("1", "1");
    EXPECT_EQ(applied, std::vector<double>{1.0}) << "the first valid ratio applies even at 1:1";
    type("16", "9");
    EXPECT_EQ(applied.back(), 16.0 / 9.0);
    for (const auto& refused : {std::pair{"0", "9"}, std::pair{"abc", "9"}, std::pair{"1e3", "1"}}) {
        type(refused.first, refused.second);
        EXPECT_EQ(editor.feedback(),
                  QStringLiteral("Enter a valid positive width and height for the ratio."));
    }
    // Still only 1 and 16 / 9: text that fails to parse, the exponent form included, does not
    // reach the callback.
    EXPECT_EQ(applied.size(), 2u);
    accepts = false;
    type("3", "2");
    EXPECT_EQ(editor.feedback(), QStringLiteral("Invalid output dimensions"));
    // The callback refused 1.5, so the last accepted ratio stays in force.
    EXPECT_EQ(editor.appliedRatio(), 16.0 / 9.0);

    accepts = true;
    type("16", "9");
    editor.saveButton()->click();
    // The list holds the ratio in the fields when Save was clicked, not the 1 applied earlier.
    EXPECT_EQ(CaptureRatioPreferences::stored(defaults), std::vector<double>{16.0 / 9.0});
}

} // namespace
} // namespace zavo
