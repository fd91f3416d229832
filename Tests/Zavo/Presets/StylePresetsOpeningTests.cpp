/*
 * Checks how the application opens preset manager windows: one for each source window, and none
 * when the stored presets cannot be read. In the failing case, asking for the window raises an
 * alert, while loading the presets directly yields an empty set and a toast.
 */
#include "../Shell/ShellTestSupport.h"
#include "Presets/StylePresetsWindow.h"
#include "Shell/StylePresetManagers.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

struct StylePresetsOpeningTest : ::testing::Test {
    ~StylePresetsOpeningTest() override {
        // Managers are top-level windows that no test variable owns. They are deleted here, while
        // the shell still exists; the list is a copy, so deleting while looping over it is fine.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<StylePresetsWindow*>(widget))
                delete widget;
    }
    static std::unique_ptr<QWidget> source() {
        auto window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 400, 300);
        window->show();
        return window;
    }
    ShellFixture shell;
};

// One manager per source window: asked again from the same window, the same one comes back.
TEST_F(StylePresetsOpeningTest, OneWindowPerSource) {
    const auto settings = source();
    const auto other = source();
    StylePresetsWindow* first = shell.app().stylePresets().showStylePresets(settings.get());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->objectName().startsWith("style-presets-"));
    EXPECT_EQ(shell.app().stylePresets().showStylePresets(settings.get()), first);
    StylePresetsWindow* second = shell.app().stylePresets().showStylePresets(other.get());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->windowTitle(), "Custom style presets");
}

TEST_F(StylePresetsOpeningTest, UnreadablePresetsOpenNothing) {
    // These bytes are not valid JSON, so reading the set fails.
    shell.defaults->set(QStringLiteral("stylePresets.v2"), DefaultsValue(QByteArray("][")));
    const auto settings = source();
    EXPECT_EQ(shell.app().stylePresets().showStylePresets(settings.get()), nullptr);
    EXPECT_EQ(shell.alerts.size(), 1u);
    // Loading for other uses falls back to an empty set instead of failing.
    EXPECT_TRUE(shell.app().stylePresets().loadPresets().empty());
    ASSERT_FALSE(shell.toasts.shown.empty());
}

} // namespace
} // namespace zavo::test
