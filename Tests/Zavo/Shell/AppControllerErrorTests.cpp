/*
 * Checks how failures become text for the user. Two tests hand exceptions to
 * presentation().localizedError() and compare the sentence that comes back; the last goes through
 * app.error() and reads the alerts the fixture recorded. Each test builds its own ShellFixture, so
 * alerts recorded in one are not counted in another.
 */
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Output/ImageOutputError.h"
#include "ShellTestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(AppControllerErrors, MessagesAppendValuesUntranslatedAndHideInternals) {
    test::ShellFixture fixture;
    AppController& app = fixture.app();
    const struct {
        const char* name;
        std::exception_ptr error;
        // The whole message is compared, so a row also proves what is left out: format WEBP and
        // frame count 3 follow their sentence in parentheses, while the reason "scene.json: bad
        // key" and version 9 must not appear.
        QString message;
    } cases[] = {
        {"format", std::make_exception_ptr(ImageOutputError::unsupportedFormat(ImageOutputFormat::webp)),
         "This computer cannot encode the selected image format. Choose another format. (WEBP)"},
        {"quality", std::make_exception_ptr(ImageOutputError::invalidQuality()),
         "Image quality must be between 1 and 100 percent."},
        {"frames", std::make_exception_ptr(CoreError::unsupportedFrames(3)),
         "Multiple frames or pages are not supported. Export a single image first. (3)"},
        {"reason not shown", std::make_exception_ptr(CoreError::invalidProject("scene.json: bad key")),
         "The project is damaged or unsupported."},
        {"version not shown", std::make_exception_ptr(CoreError::futureVersion(9)),
         "This project needs a newer version of Zavo."},
        {"conflict names the file only",
         std::make_exception_ptr(CoreError::conflict("/home/u/Work/Plan (conflict).zavo")),
         "The original project changed externally. Your work was saved in a conflict copy:\nPlan "
         "(conflict).zavo"},
        {"too large", std::make_exception_ptr(CoreError::tooLarge()),
         "This image exceeds the safety limit (100 million pixels or 512 MB decoded)."},
        {"other", std::make_exception_ptr(std::runtime_error("Disk is full")), "Disk is full"},
        {"file not readable", std::make_exception_ptr(PlatformError::posix(EACCES)),
         "Zavo is not allowed to use this file or folder. Check its permissions and try again."},
        {"operation not permitted", std::make_exception_ptr(PlatformError::posix(EPERM)),
         "Zavo is not allowed to use this file or folder. Check its permissions and try again."},
    };
    for (const auto& c : cases) {
        // EXPECT lets the loop go on after a mismatch, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app.presentation().localizedError(c.error), c.message);
    }
}

TEST(AppControllerErrors, TranslatesTheSentenceButNotTheAppendedValue) {
    test::ShellFixture fixture;
    fixture.localizer.setChoice(LocaleChoice::chinese);
    const QString shown = fixture.app().presentation().localizedError(
        std::make_exception_ptr(ImageOutputError::unsupportedFormat(ImageOutputFormat::webp)));
    // Two checks do without the Chinese text: the unchanged ending shows the value was kept, and
    // the changed beginning shows the sentence was translated.
    EXPECT_TRUE(shown.endsWith(" (WEBP)"));
    EXPECT_FALSE(shown.startsWith("This computer"));
}

TEST(AppControllerErrors, CancellationIsSilentAndOtherFailuresShowOneAlert) {
    test::ShellFixture fixture;
    AppController& app = fixture.app();
    app.error(std::make_exception_ptr(CancellationError()));
    app.error(nullptr);
    // Checked before the real failure is reported, so the single alert counted below can only come
    // from invalidImage.
    EXPECT_TRUE(fixture.alerts.empty());
    app.error(std::make_exception_ptr(CoreError::invalidImage()));
    ASSERT_EQ(fixture.alerts.size(), 1u);
    EXPECT_EQ(fixture.alerts[0].first, "Unable to complete");
    EXPECT_EQ(fixture.alerts[0].second, "This image could not be decoded.");
}

} // namespace
} // namespace zavo
