/*
 * Compares pictures of the whole block page with stored references, once for each language and
 * layout listed at the end. Each case sets the language, fills the page, selects some blocks and
 * lets the layout settle before the picture is taken.
 */
#include "GoldenImage.h"
#include "OCRBlockPageTestSupport.h"
#include "OCRBlockSamples.h"

namespace zavo::test {
namespace {

struct GoldenCase {
    LocaleChoice language;
    const char* name;
    // True shows blocks at their places on the image; false shows edited blocks without an image
    // size, which flow in rows.
    bool spatial;
};

class OCRBlockPageGoldenTest : public OCRBlockPageTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(OCRBlockPageGoldenTest, PageMatchesItsReference) {
    const GoldenCase& c = GetParam();
    localizer().setChoice(c.language);
    // The view already exists by now, so it has to be told that the language changed.
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    if (c.spatial) {
        const auto blocks = mixedRecognition().blocks;
        view->setBlocks(blocks, mixedRecognitionSize());
        view->setSelected({blocks[0].id, blocks[4].id, blocks[7].id, blocks[9].id});
    } else {
        // Kept in one variable so that the selected ids come from the very blocks given to the
        // view.
        const OCRRecognitionResult edited = editedRecognition();
        view->setBlocks(edited.blocks, std::nullopt);
        view->setSelected({edited.blocks[1].id, edited.blocks[7].id, edited.blocks[12].id});
    }
    settle();
    const QImage picture = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The names become, for example, "recognition/blocks-positions-en", so layout and language
    // each need their own reference.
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
