#include "GoldenImage.h"
#include "OCRBlockPageTestSupport.h"

namespace zavo::test {
namespace {

// A receipt-like image of 1200 x 700 pixels: an English heading, a Chinese line cut into three blocks, a
// Thai line of two blocks and a price, each block at its box (origin bottom-left).
std::vector<OCRTextBlock> mixedBlocks() {
    struct Row {
        const char* text;
        std::int64_t line;
        Rect box;
    };
    const Row rows[] = {
        {"Invoice", 0, Rect(0.06, 0.84, 0.2, 0.08)},
        {"No.", 0, Rect(0.28, 0.84, 0.07, 0.08)},
        {"2026-117", 0, Rect(0.37, 0.84, 0.2, 0.08)},
        {"会议室", 1, Rect(0.06, 0.64, 0.16, 0.07)},
        {"预订", 1, Rect(0.24, 0.64, 0.11, 0.07)},
        {"确认单", 1, Rect(0.37, 0.64, 0.16, 0.07)},
        {"ใบเสร็จ", 2, Rect(0.06, 0.44, 0.18, 0.08)},
        {"รับเงิน", 2, Rect(0.26, 0.44, 0.17, 0.08)},
        {"Total:", 3, Rect(0.06, 0.22, 0.14, 0.06)},
        {"1,250.00", 3, Rect(0.62, 0.22, 0.22, 0.06)},
        {"a block whose text is far wider than its box", 4, Rect(0.06, 0.08, 0.2, 0.05)},
    };
    std::vector<OCRTextBlock> blocks;
    std::int64_t order = 0;
    for (const Row& row : rows) {
        OCRTextBlock block;
        block.id = QUuid::createUuid();
        block.text = QString::fromUtf8(row.text);
        block.readingOrder = order++;
        block.lineIndex = row.line;
        block.normalizedBounds = row.box;
        blocks.push_back(block);
    }
    return blocks;
}

struct GoldenCase {
    LocaleChoice language;
    const char* name;
    bool spatial;
};

class OCRBlockPageGoldenTest : public OCRBlockPageTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(OCRBlockPageGoldenTest, PageMatchesItsReference) {
    const GoldenCase& c = GetParam();
    localizer().setChoice(c.language);
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    if (c.spatial) {
        const auto blocks = mixedBlocks();
        view->setBlocks(blocks, Size{1200, 700});
        view->setSelected({blocks[0].id, blocks[4].id, blocks[7].id, blocks[9].id});
    } else {
        const OCRRecognitionResult edited = OCRRecognitionResult::editedText(QString::fromUtf8(
            "Meeting notes for the quarterly review\n会议 记录 第二 部分\nบันทึก การประชุม ประจำ ไตรมาส\n\n"
            "A much longer closing sentence that needs more than one row of chips to show all of its words"));
        view->setBlocks(edited.blocks, std::nullopt);
        view->setSelected({edited.blocks[1].id, edited.blocks[7].id, edited.blocks[12].id});
    }
    settle();
    const QImage picture = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    expectMatchesGolden(picture, QStringLiteral("recognition/blocks-%1-%2")
                                     .arg(c.spatial ? QStringLiteral("positions") : QStringLiteral("edited"),
                                          QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(Languages, OCRBlockPageGoldenTest,
                         ::testing::Values(GoldenCase{LocaleChoice::english, "en", true},
                                           GoldenCase{LocaleChoice::chinese, "zh", true},
                                           GoldenCase{LocaleChoice::thai, "th", true},
                                           GoldenCase{LocaleChoice::english, "en", false},
                                           GoldenCase{LocaleChoice::chinese, "zh", false},
                                           GoldenCase{LocaleChoice::thai, "th", false}));

} // namespace
} // namespace zavo::test
