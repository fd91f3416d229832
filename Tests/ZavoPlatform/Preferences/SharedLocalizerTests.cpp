/*
 * Checks how a Localizer works on top of UserDefaults and NotificationCenter, joined by
 * localizerServices. Setting a choice must store it, post the notice and then call the callback,
 * and a stored value that names no choice must read as system.
 */
#include "Application/NotificationCenter.h"
#include "AsyncTestSupport.h"
#include "Preferences/SharedLocalizer.h"
#include "Preferences/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zavo;

TEST(SharedLocalizer, StoresTheChoiceAndAnnouncesItBeforeTheCallback) {
    test::ensureApplication();
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.json"));
    NotificationCenter center;
    Localizer localizer(localizerServices(defaults, center));
    ASSERT_EQ(localizer.choice(), LocaleChoice::system);

    QStringList calls;
    center.addObserver(Localizer::interfaceLanguageDidChange, &localizer, nullptr, [&](const Notification&) {
        // Reads the stored value and a translated string during the notice, which shows that both
        // have already changed when observers hear of it.
        calls << "notice " + defaults.stringForKey("uiLanguage").value_or("-") + " " +
                     localizer.string("Close");
    });
    localizer.setOnChange([&] { calls << "onChange"; });

    localizer.setChoice(LocaleChoice::thai);
    EXPECT_EQ(calls, (QStringList{QString::fromUtf8("notice thai ปิด"), "onChange"}));
    // A second store on the same file proves that the choice reached the disk.
    EXPECT_EQ(UserDefaults(defaults.filePath()).stringForKey("uiLanguage"), "thai");
    EXPECT_EQ(Localizer(localizerServices(defaults, center)).choice(), LocaleChoice::thai);
}

TEST(SharedLocalizer, UnknownOrMistypedStoredValuesMeanSystemAndStayStored) {
    test::ensureApplication();
    // The stored name is thai in lower case, so the first value fails by its capital and the
    // others by their type.
    const DefaultsValue stored[] = {DefaultsValue("Thai"), DefaultsValue(2), DefaultsValue(true)};
    for (const auto& value : stored) {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("defaults.json"));
        ASSERT_TRUE(defaults.set("uiLanguage", value));
        NotificationCenter center;
        Localizer localizer(localizerServices(defaults, center));
        EXPECT_EQ(localizer.choice(), LocaleChoice::system);
        EXPECT_EQ(defaults.object("uiLanguage"), value);
    }
}
