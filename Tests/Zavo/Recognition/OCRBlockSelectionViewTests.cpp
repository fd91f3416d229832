/*
 * Drives the page of recognised text blocks the way a user does, through its buttons, chips and
 * keys, and reads the outcome back from the view and its labels. A test hands blocks and an
 * optional image size to setBlocks, calls settle() so that layout and queued work finish, then
 * acts and compares. The selection is held by block id in the view while chips exist for one page
 * at a time, so many checks cross pages to show that the two agree. With a usable size and boxes
 * the chips lie on a zoomable sheet in their image positions; without them the zoom is off. Later
 * tests count arrangements, text layouts and drawings, to keep repeated work from creeping in
 * unnoticed.
 */
#include "OCRBlockPageTestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <limits>

namespace zavo::test {
namespace {

// 250 blocks at 100 a page make pages of 100, 100 and 50, so the last page also covers the case of
// a page that is not full.
TEST_F(OCRBlockPageTest, PagesOfAHundredKeepTheSelectionAcrossPages) {
    const auto blocks = sampleBlocks(250, false);
    view->setBlocks(blocks, std::nullopt);
    settle();
    EXPECT_EQ(pages(), QStringLiteral("1 / 3"));
    EXPECT_TRUE(paginationShown());
    EXPECT_EQ(chips().size(), 100u);
    EXPECT_FALSE(button("ocr-page-previous")->commandEnabled());

    click(chips()[3]);
    EXPECT_EQ(view->selectedIDs(), QSet<QUuid>{blocks[3].id});
    EXPECT_EQ(reported.back(), QSet<QUuid>{blocks[3].id});
    EXPECT_EQ(count(), QStringLiteral("1 / 250"));

    press("ocr-page-next");
    EXPECT_EQ(pages(), QStringLiteral("2 / 3"));
    // Index 100 is the first block of the second page, so the chip at position 0 now stands for
    // blocks[100] and the click below must select that id.
    EXPECT_EQ(chips().front()->block().id, blocks[100].id);
    click(chips()[0]);
    press("ocr-page-next");
    EXPECT_EQ(pages(), QStringLiteral("3 / 3"));
    EXPECT_EQ(chips().size(), 50u);
    EXPECT_EQ(liveChips(), 50) << "the chips of a page left are gone";
    EXPECT_FALSE(button("ocr-page-next")->commandEnabled());
    press("ocr-page-next");
    EXPECT_EQ(pages(), QStringLiteral("3 / 3")) << "no page past the last";

    press("ocr-page-previous");
    press("ocr-page-previous");
    EXPECT_EQ(pages(), QStringLiteral("1 / 3"));
    // The first page's chips were gone while the last page was shown, so their checked state can
    // only come back from the ids the view keeps.
    EXPECT_TRUE(chips()[3]->isChecked());
    EXPECT_FALSE(chips()[4]->isChecked());
    EXPECT_EQ(view->selectedIDs(), (QSet<QUuid>{blocks[3].id, blocks[100].id}));
    EXPECT_EQ(count(), QStringLiteral("2 / 250"));
}

// Exactly 100 blocks must not open an empty second page, and no blocks at all still read as page 1
// of 1 rather than 1 of 0.
TEST_F(OCRBlockPageTest, PageCountsAtTheEdges) {
    view->setBlocks(sampleBlocks(100, false), std::nullopt);
    settle();
    EXPECT_EQ(pages(), QStringLiteral("1 / 1"));
    EXPECT_FALSE(paginationShown());

    view->setBlocks({}, std::nullopt);
    settle();
    EXPECT_EQ(pages(), QStringLiteral("1 / 1"));
    EXPECT_EQ(count(), QStringLiteral("0 / 0"));
    EXPECT_FALSE(all()->isEnabled());
    EXPECT_EQ(liveChips(), 0);
}

TEST_F(OCRBlockPageTest, SelectAllReachesEveryPageAndShowsMixed) {
    const auto blocks = sampleBlocks(250, false);
    view->setBlocks(blocks, std::nullopt);
    settle();
    EXPECT_EQ(all()->checkState(), Qt::Unchecked);
    click(chips()[0]);
    EXPECT_EQ(all()->checkState(), Qt::PartiallyChecked);

    // One of 250 is selected here, so the box is partly checked; a click in that state completes
    // the selection instead of clearing it. Only a click on a fully checked box, further down,
    // clears it.
    click(all());
    EXPECT_EQ(view->selectedIDs().size(), 250);
    EXPECT_EQ(all()->checkState(), Qt::Checked);
    EXPECT_EQ(count(), QStringLiteral("250 / 250"));
    press("ocr-page-next");
    press("ocr-page-next");
    // These 50 chips are first shown after the selection was made, so they have to take their
    // state from it when they are made.
    for (OCRBlockButton* chip : chips())
        EXPECT_TRUE(chip->isChecked());

    click(all());
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    EXPECT_EQ(all()->checkState(), Qt::Unchecked);
    EXPECT_EQ(reported.back(), QSet<QUuid>());
}

TEST_F(OCRBlockPageTest, NewBlocksClearTheSelectionAndUnknownIdsAreLeftOut) {
    auto blocks = sampleBlocks(3, false);
    // The fourth block repeats the id of the second with another text. Ids are the key of the
    // selection, so a repeated one would leave two chips answering to one entry.
    blocks.push_back(blocks[1]);
    blocks.back().text = QStringLiteral("again");
    view->setBlocks(blocks, std::nullopt);
    settle();
    ASSERT_EQ(view->blocks().size(), 3u) << "the same id appears once";
    EXPECT_EQ(view->blocks()[1].text, blocks[1].text) << "the first block of an id is kept";
    EXPECT_EQ(chips().size(), 3u);

    // The random id belongs to no block. Were it kept, the count would read 2 / 3 and actions
    // would look for a block that does not exist.
    view->setSelected({blocks[0].id, QUuid::createUuid()});
    EXPECT_EQ(view->selectedIDs(), QSet<QUuid>{blocks[0].id});
    EXPECT_EQ(count(), QStringLiteral("1 / 3"));

    view->setBlocks(sampleBlocks(3, false), std::nullopt);
    // No settle() comes before this check: the old selection must be gone by the time setBlocks
    // returns, or a caller could see ids of blocks that were replaced.
    EXPECT_TRUE(view->selectedIDs().isEmpty());
    EXPECT_EQ(reported.back(), QSet<QUuid>());
}

TEST_F(OCRBlockPageTest, KeyboardSelectsAllAndCopies) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        qsizetype selected;
        int copies;
    };
    // Shift may accompany Ctrl, but Alt or Meta added to Ctrl, or Meta in place of it, must do
    // nothing. The last two columns are the selected blocks and the copy requests expected from
    // the key.
    const Case cases[] = {
        {Qt::Key_A, Qt::ControlModifier, 250, 0},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 250, 0},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, 0, 0},
        {Qt::Key_A, Qt::ControlModifier | Qt::MetaModifier, 0, 0},
        {Qt::Key_A, Qt::MetaModifier, 0, 0},
        {Qt::Key_C, Qt::ControlModifier, 0, 1},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 0, 1},
        {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, 0, 0},
    };
    // The window's own shortcuts for the same keys do not take them from the focused page.
    int windowShortcuts = 0;
    // Qt offers a key to the focused widget as a ShortcutOverride event before it fires a matching
    // shortcut. The page has to accept that event, or this action would swallow Ctrl+A and Ctrl+C.
    auto* selectAllAction = new QAction(window.get());
    selectAllAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_C)});
    window->addAction(selectAllAction);
    QObject::connect(selectAllAction, &QAction::triggered, [&] { ++windowShortcuts; });
    view->setBlocks(sampleBlocks(250, false), std::nullopt);
    // Window shortcuts match only in the active window and the override goes to the focused
    // widget, so both must be set for the competition between them to be real.
    window->activateWindow();
    view->setFocus();
    settle();
    for (const Case& c : cases) {
        // Both results are reset for each row; otherwise the 250 blocks selected by one row would
        // still be counted in the next.
        view->setSelected({});
        copies = 0;
        QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(view->selectedIDs().size(), c.selected) << c.key << " " << c.modifiers.toInt();
        EXPECT_EQ(copies, c.copies) << c.key << " " << c.modifiers.toInt();
    }
    // A Thai layout types a Thai letter on the A key (X key code 38): the key's place counts.
    view->setSelected({});
    // Built by hand because QTest::keyClick cannot carry a native scan code. The 38 is that code,
    // while the key and the text are both the Thai letter, so matching on Qt::Key_A alone would
    // miss it.
    QKeyEvent thaiA(QEvent::KeyPress, 0x0E1F, Qt::ControlModifier, 38, 0x0E1F, 0, QString(QChar(0x0E1F)));
    QCoreApplication::sendEvent(view, &thaiA);
    EXPECT_EQ(view->selectedIDs().size(), 250);
    EXPECT_EQ(windowShortcuts, 0);
}

// One input that leaves the sheet without a position to draw at: the image size handed to
// setBlocks, and a box given to all four blocks.
struct UnusableCase {
    const char* name;
    std::optional<Size> source;
    std::optional<Rect> box;
};

class OCRBlockPageZoomTest : public OCRBlockPageTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(OCRBlockPageZoomTest, NoUsableSizeOrBoxDisablesZoom) {
    const UnusableCase& c = GetParam();
    auto blocks = sampleBlocks(4, false);
    for (OCRTextBlock& block : blocks)
        block.normalizedBounds = c.box;
    view->setBlocks(blocks, c.source);
    settle();
    EXPECT_FALSE(view->spatialAvailable());
    EXPECT_FALSE(view->flow()->isSpatial());
    EXPECT_EQ(zoomLabel(), QString(QChar(0x2014)));
    for (const char* name : {"ocr-zoom-fit", "ocr-zoom-in", "ocr-zoom-out"})
        EXPECT_FALSE(button(name)->commandEnabled()) << name;
    // The zoom buttons are disabled, but zoomBy can be called directly, so it must refuse by
    // itself and leave no explicit zoom behind.
    view->zoomBy(1.25);
    EXPECT_FALSE(view->explicitZoom());
    for (OCRBlockButton* chip : chips())
        EXPECT_FALSE(chip->spatialLayout());
}

// A comparison such as nan <= 0 is false, so a plain test for a size that is too small lets this
// value through; the cases below need it rejected explicitly.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Boxes are fractions of the image, so an x of 1.5 starts half an image width beyond the right
// edge. The zero and not-a-number sizes come with good boxes, and the bad boxes with a good size,
// so each input is rejected on its own account.
INSTANTIATE_TEST_SUITE_P(
    Unusable, OCRBlockPageZoomTest,
    ::testing::Values(UnusableCase{"edited text", std::nullopt, std::nullopt},
                      UnusableCase{"boxes without a size", std::nullopt, Rect(0.1, 0.1, 0.2, 0.2)},
                      UnusableCase{"zero size", Size{0, 100}, Rect(0.1, 0.1, 0.2, 0.2)},
                      UnusableCase{"size not a number", Size{nan, 100}, Rect(0.1, 0.1, 0.2, 0.2)},
                      UnusableCase{"boxes not numbers", Size{600, 300}, Rect(nan, 0.1, 0.2, 0.2)},
                      UnusableCase{"boxes outside the image", Size{600, 300}, Rect(1.5, 0.1, 0.2, 0.2)}));

TEST_F(OCRBlockPageTest, ZoomStepsFromFitWidthAndKeepsTheSelection) {
    const double viewport = view->scrollArea()->viewport()->width();
    ASSERT_GT(viewport, 100);
    // A source whose fit zoom is 0.2.
    const auto blocks = sampleBlocks(10, true);
    // The fit leaves 16 of the visible width free. With a viewport of 616 the source becomes 600 /
    // 0.2 = 3000 wide, and fitting it gives 600 / 3000 = 0.2.
    view->setBlocks(blocks, Size{(viewport - 16) / 0.2, 400});
    settle();
    ASSERT_TRUE(view->spatialAvailable());
    EXPECT_TRUE(view->flow()->isSpatial());
    EXPECT_NEAR(view->zoom(), 0.2, 1e-9);
    EXPECT_EQ(zoomLabel(), QStringLiteral("20%"));
    EXPECT_TRUE(button("ocr-zoom-fit")->commandSelected());
    click(chips()[2]);

    // The first step starts from the fit zoom, not from 100%: 0.2 * 1.25 = 0.25. From here on the
    // zoom is explicit and no longer follows the width.
    press("ocr-zoom-in");
    ASSERT_TRUE(view->explicitZoom());
    EXPECT_NEAR(*view->explicitZoom(), 0.25, 1e-9);
    EXPECT_EQ(zoomLabel(), QStringLiteral("25%"));
    EXPECT_FALSE(button("ocr-zoom-fit")->commandSelected());
    EXPECT_GT(view->flow()->width(), viewport) << "the sheet grows past the visible width";

    // Far more presses than the way down needs, so the result shows the lower limit of 0.05 and
    // not just where the steps happened to end.
    for (int i = 0; i < 30; ++i)
        press("ocr-zoom-out");
    EXPECT_NEAR(*view->explicitZoom(), 0.05, 1e-9);
    EXPECT_FALSE(button("ocr-zoom-out")->commandEnabled());
    EXPECT_EQ(zoomLabel(), QStringLiteral("5%"));

    press("ocr-zoom-fit");
    EXPECT_FALSE(view->explicitZoom());
    EXPECT_EQ(view->flow()->width(), viewport);
    EXPECT_EQ(view->selectedIDs(), QSet<QUuid>{blocks[2].id});
    EXPECT_TRUE(chips()[2]->isChecked());
}

TEST_F(OCRBlockPageTest, ZoomKeepsTheVisibleCentre) {
    view->setBlocks(sampleBlocks(100, true), Size{2000, 6000});
    settle();
    // Zooming in first makes the sheet larger than the viewport, which gives the scroll bars a
    // range to move in.
    for (int i = 0; i < 4; ++i)
        press("ocr-zoom-in");
    QScrollBar* horizontal = view->scrollArea()->horizontalScrollBar();
    QScrollBar* vertical = view->scrollArea()->verticalScrollBar();
    // A third of the range stays clear of both ends, where a clamped scroll value would shift the
    // centre for reasons other than the zoom.
    horizontal->setValue(horizontal->maximum() / 3);
    vertical->setValue(vertical->maximum() / 3);
    const QWidget* port = view->scrollArea()->viewport();
    // The centre is a fraction of the sheet, so it can be compared across zooms. At offset 300 in
    // a port of 600 on a sheet of 1800 it is 600 / 1800 = 1/3; on a sheet of 2250 the same point
    // needs offset 450.
    const auto centre = [&] {
        return QPointF((horizontal->value() + port->width() * 0.5) / view->flow()->width(),
                       (vertical->value() + port->height() * 0.5) / view->flow()->height());
    };
    const QPointF before = centre();
    press("ocr-zoom-in");
    const QPointF after = centre();
    EXPECT_NEAR(after.x(), before.x(), 0.01);
    EXPECT_NEAR(after.y(), before.y(), 0.01);
}

TEST_F(OCRBlockPageTest, FortyThousandBlocksMakeOnePageOfWidgets) {
    auto blocks = sampleBlocks(40000, true);
    view->setBlocks(blocks, Size{3000, 2000});
    settle();
    EXPECT_EQ(liveChips(), 100);
    EXPECT_EQ(pages(), QStringLiteral("1 / 400"));
    press("ocr-page-next");
    EXPECT_EQ(liveChips(), 100);
    // A new page scrolls to its first chip, 8 points above it.
    const QScrollBar* vertical = view->scrollArea()->verticalScrollBar();
    EXPECT_GT(vertical->value(), 0);
    // The maximum caps the target because a first chip near the end of the sheet cannot be brought
    // to the top of the view.
    EXPECT_EQ(vertical->value(), std::min(vertical->maximum(), chips().front()->y() - 8));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectedIDs().size(), 40000);
}

TEST_F(OCRBlockPageTest, BadBlocksAreDrawnInsideTheSheetOrLeftOut) {
    const double inf = std::numeric_limits<double>::infinity();
    // The box at x -0.5 with width 0.7 still covers the image from 0 to 0.2, while the one at 3, 3
    // misses it entirely. With four texts for each of the eight boxes this makes 32 blocks, which
    // fit on one page.
    const std::optional<Rect> boxes[] = {Rect(0.1, 0.1, 0.3, 0.1),  Rect(nan, 0.2, 0.1, 0.1),
                                         Rect(0.2, 0.2, inf, 0.1),  Rect(0.3, 0.3, 0, 0.1),
                                         Rect(0.3, 0.3, -0.2, 0.1), Rect(-0.5, 0.5, 0.7, 0.1),
                                         Rect(3, 3, 1, 1),          std::nullopt};
    const QString texts[] = {QStringLiteral("first\nsecond line"), QString(),
                             QString(10000, QLatin1Char('x')), QStringLiteral("ok")};
    std::vector<OCRTextBlock> blocks;
    for (const auto& box : boxes)
        for (const QString& text : texts) {
            OCRTextBlock block;
            block.id = QUuid::createUuid();
            block.text = text;
            block.normalizedBounds = box;
            blocks.push_back(block);
        }
    // The same blocks run twice: placed by their boxes on an 800 by 600 image, and again without a
    // size, where the boxes cannot be used.
    for (const std::optional<Size>& source : {std::optional<Size>(Size{800, 600}), std::optional<Size>()}) {
        view->setBlocks(blocks, source);
        settle();
        const QRect sheet = view->flow()->rect();
        for (OCRBlockButton* chip : chips())
            EXPECT_TRUE(sheet.contains(chip->geometry()))
                << chip->geometry().x() << "," << chip->geometry().y();
        // The cap keeps the picture's memory bounded however tall the sheet grows. Nothing is
        // compared afterwards; the painting only has to get through these texts and boxes.
        QImage picture(view->flow()->size().boundedTo(QSize(2000, 4000)), QImage::Format_ARGB32);
        view->flow()->render(&picture);
    }
}

TEST_F(OCRBlockPageTest, ATextOfSeveralLinesIsFittedAsOneLineAndDrawnWrapped) {
    // Two boxes of one size, one text with a line break and the same letters without: the break takes
    // no room, so both get one font, fitted to the whole text's width rather than its widest line.
    std::vector<OCRTextBlock> blocks(2);
    blocks[0].text = QStringLiteral("left\nright");
    blocks[1].text = QStringLiteral("leftright");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].id = QUuid::createUuid();
        blocks[i].normalizedBounds = Rect(0.1 + 0.3 * double(i), 0.5, 0.1, 0.1);
    }
    view->setBlocks(blocks, Size{1000, 500});
    settle();
    ASSERT_TRUE(view->flow()->isSpatial());
    const double fromBox = chips()[0]->height() * 0.82;
    // For a chip 50 high, its height alone would give a font of 41. A font below 0.8 of that,
    // 32.8, can only come from fitting the width.
    EXPECT_LT(chips()[1]->chipFontSize(), fromBox * 0.8) << "the joined text is shrunk to its box";
    EXPECT_NEAR(chips()[0]->chipFontSize(), chips()[1]->chipFontSize(), 1e-6);

    QImage picture(view->flow()->size(), QImage::Format_ARGB32);
    view->flow()->render(&picture);
    EXPECT_EQ(chips()[0]->textLayoutBuilds(), 1) << "the text of several lines is laid out to draw";
    EXPECT_EQ(chips()[1]->textLayoutBuilds(), 1) << "a shrunk font is laid out once more";
}

TEST_F(OCRBlockPageTest, AScrollBarLeavesTheSheetItsWidth) {
    // Images fitted to the width whose sheets are a little shorter or taller than the view: a bar that
    // narrowed the view would make the sheet shorter again, and the bar would come and go.
    const QWidget* port = view->scrollArea()->viewport();
    const QScrollBar* vertical = view->scrollArea()->verticalScrollBar();
    const int width = port->width();
    for (double height = 600; height <= 720; height += 3) {
        const int arranged = view->flow()->arrangeCount();
        view->setBlocks(sampleBlocks(5, true), Size{1000, height});
        settle();
        EXPECT_EQ(port->width(), width) << height;
        // One arrangement for each setBlocks. A second would mean that the sheet was laid out
        // again after a scroll bar had changed the width.
        EXPECT_EQ(view->flow()->arrangeCount(), arranged + 1) << height;
        EXPECT_EQ(vertical->maximum(), std::max(view->flow()->height() - port->height(), 0))
            << height << ": the whole sheet can be scrolled to";
    }
}

TEST_F(OCRBlockPageTest, ASheetRearrangesOnlyWhenItsWidthChanges) {
    view->setBlocks(sampleBlocks(20, true), Size{1200, 900});
    settle();
    OCRBlockFlow* flow = view->flow();
    const int arranged = flow->arrangeCount();
    // Widths count in whole pixels, so 0.4 more is still the same sheet, while the full pixel
    // added further down is a new one.
    flow->setSheetWidth(flow->width() + 0.4);
    EXPECT_EQ(flow->arrangeCount(), arranged);
    flow->resize(flow->size());
    EXPECT_EQ(flow->arrangeCount(), arranged);
    flow->setSheetWidth(flow->width() + 1);
    EXPECT_EQ(flow->arrangeCount(), arranged + 1);
}

TEST_F(OCRBlockPageTest, ChipsReuseTheirTextLayoutOnEveryPaint) {
    auto blocks = sampleBlocks(10, true);
    blocks[0].text = QStringLiteral("a text much too wide for its small box on the image");
    blocks[1].text = QStringLiteral("a");
    view->setBlocks(blocks, Size{1200, 900});
    settle();
    QImage picture(view->flow()->size(), QImage::Format_ARGB32);
    view->flow()->render(&picture);
    std::vector<int> builds;
    for (OCRBlockButton* chip : chips())
        builds.push_back(chip->textLayoutBuilds());
    EXPECT_EQ(builds[0], 1) << "a shrunk font is laid out once more";
    EXPECT_EQ(builds[1], 0) << "a chip whose measured line fits draws that line";
    for (int i = 0; i < 3; ++i)
        view->flow()->render(&picture);
    // The click changes the state of chip 1 and not its text, so it has to be drawn a second time
    // from the layout it already has. The other chips stay at one drawing through all five
    // renders.
    click(chips()[1]);
    view->flow()->render(&picture);
    for (std::size_t i = 0; i < chips().size(); ++i) {
        EXPECT_EQ(chips()[i]->textLayoutBuilds(), builds[i]) << i;
        // A chip draws itself again only when its state changed; otherwise its kept picture is copied.
        EXPECT_EQ(chips()[i]->chipDrawings(), i == 1 ? 2 : 1) << i;
    }
}

TEST_F(OCRBlockPageTest, TextsFollowTheInterfaceLanguage) {
    const auto blocks = sampleBlocks(2, false);
    view->setBlocks(blocks, std::nullopt);
    view->setSelected({blocks[0].id});
    settle();
    localizer().setChoice(LocaleChoice::chinese);
    // The page learns of the new language through this notification; settle() lets it react before
    // the texts are read.
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    settle();
    EXPECT_EQ(all()->text(), QStringLiteral("全选"));

    QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(chips()[0]);
    ASSERT_NE(chip, nullptr);
    // The name is the recognised text itself and must stay as it is in any language; only the
    // value and the help text are translated.
    EXPECT_EQ(chip->text(QAccessible::Name), blocks[0].text);
    EXPECT_EQ(chip->text(QAccessible::Value), QStringLiteral("已选择"));
    EXPECT_EQ(chip->text(QAccessible::Help), QStringLiteral("点击以选择或取消选择此文本块"));
    EXPECT_TRUE(chip->state().checked);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chips()[1])->text(QAccessible::Value),
              QStringLiteral("未选择"));
    QAccessibleInterface* counter =
        QAccessible::queryAccessibleInterface(child<QLabel>("ocr-block-selection-count"));
    EXPECT_EQ(counter->text(QAccessible::Name), QStringLiteral("所选文本块"));
    EXPECT_EQ(counter->text(QAccessible::Value), QStringLiteral("1 / 2"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QLabel>("ocr-zoom-value"))->text(QAccessible::Name),
              QStringLiteral("识别结果缩放"));
}

} // namespace
} // namespace zavo::test
