/*
 * Renders the recognition window in four states and three interface languages and compares each
 * picture with a stored reference. The parameter chooses language and scene; the scene decides
 * what the recognizer is scripted with before opening and what is done to the window afterwards.
 * Size, texts and image are fixed, so that a difference comes from the window's look.
 */
#include "GoldenImage.h"
#include "OCRControllerTestSupport.h"

namespace zavo::test {
namespace {

using Pass = platform::FakeTextRecognizer::Pass;

enum class Scene { recognizing, positions, edited, failure };

struct GoldenCase {
    LocaleChoice language;
    const char* code;
    Scene scene;
    const char* name;
};

class OCRWindowGoldenTest : public OCRControllerTest, public ::testing::WithParamInterface<GoldenCase> {};

// Mixes Latin, Chinese and Thai so that each picture shows all three scripts, whatever the
// interface language. The heights 0.8, 0.6 and 0.4 keep the lines apart.
std::vector<platform::TextObservation> mixedLines() {
    return {OCRControllerTest::line(QStringLiteral("Quarterly report 2026"), 0.8),
            OCRControllerTest::line(QStringLiteral("年度总结 第三季度"), 0.6),
            OCRControllerTest::line(QStringLiteral("รายงานประจำไตรมาส"), 0.4)};
}

TEST_P(OCRWindowGoldenTest, WindowMatchesItsReference) {
    const GoldenCase& c = GetParam();
    localizer().setChoice(c.language);
    center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    // Lives until the end of the test, so in the recognizing scene the reading is still held when
    // the picture is taken.
    HeldPass held;
    switch (c.scene) {
    case Scene::recognizing:
        recognizer->script({held.pass(mixedLines()), Pass{}});
        break;
    case Scene::positions:
    case Scene::edited:
        recognizer->script({Pass{mixedLines()}, Pass{}});
        break;
    case Scene::failure: {
        Pass broken;
        broken.error = std::make_exception_ptr(platform::LocalOCRBackendError::workLimit());
        recognizer->script({broken});
        break;
    }
    }
    open(image(1200, 600));
    ASSERT_NE(controller->window(), nullptr);
    // The references depend on this size.
    controller->window()->resize(800, 640);
    if (c.scene == Scene::recognizing) {
        ASSERT_TRUE(spinUntil([&] { return controller->phase() == OCRController::Phase::recognizing; }));
    } else {
        ASSERT_TRUE(waitFinished());
    }
    if (c.scene == Scene::positions)
        blocks()->setSelected({controller->recognitionResult()->blocks.front().id});
    if (c.scene == Scene::edited) {
        selectSegment(1);
        // Moves to the end first, so the typed line follows the recognised text instead of
        // splitting it.
        textView()->moveCursor(QTextCursor::End);
        textView()->insertPlainText(QStringLiteral("\nEdited by hand"));
        textView()->setSelectedRange({0, 9});
    }
    settle();
    // Brings the grab to one pixel format, whatever format the platform delivers.
    const QImage picture = controller->window()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The edited scene in Chinese, for example, is compared with recognition/window-edited-zh.
    expectMatchesGolden(picture, QStringLiteral("recognition/window-%1-%2")
                                     .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.code)));
}

std::vector<GoldenCase> cases() {
    std::vector<GoldenCase> all;
    const std::pair<LocaleChoice, const char*> languages[] = {
        {LocaleChoice::english, "en"}, {LocaleChoice::chinese, "zh"}, {LocaleChoice::thai, "th"}};
    const std::pair<Scene, const char*> scenes[] = {{Scene::recognizing, "recognizing"},
                                                    {Scene::positions, "positions"},
                                                    {Scene::edited, "edited"},
                                                    {Scene::failure, "failure"}};
    // Three languages times four scenes give 12 cases.
    for (const auto& [language, code] : languages)
        for (const auto& [scene, name] : scenes)
            all.push_back({language, code, scene, name});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Languages, OCRWindowGoldenTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, so this gives names such as edited_zh.
                             return std::string(info.param.name) + "_" + info.param.code;
                         });

} // namespace
} // namespace zavo::test
