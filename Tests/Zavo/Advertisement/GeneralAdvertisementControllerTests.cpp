/*
 * Checks when the advertisement popup may appear, what takes it down again and how large it is.
 * workspacePresented decides from the stored notice, the section, the host's state and the focus
 * whether the startup popup comes, while showPopup puts one up directly. Two flags keep the
 * outcome for a launch: startupShown once a popup came, startupSuppressed once it was given up. A
 * newly built controller stands for a new launch. The host and the clock are fakes changed by the
 * tests, so captures, refusals and the passing of time need no real counterpart.
 */
#include "Advertisement/GeneralAdvertisementPopup.h"
#include "AdvertisementTestSupport.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavo::test {
namespace {

using Configuration = GeneralAdvertisementConfiguration;
using Section = ProductNavigationSection;

class GeneralAdvertisementControllerTest : public AdvertisementTest {};

// Runs one launch per row and compares the popup window and both launch flags with the row. The
// rows differ from the first one in a single respect, so a failing row points at its own
// condition.
TEST_F(GeneralAdvertisementControllerTest, StartupPopupShowsOnceAboveHomeWhenNothingStandsInTheWay) {
    Configuration manual = sampleNotice();
    manual.frequency = Configuration::Frequency::manual;
    Configuration popupOff = sampleNotice(false);
    const struct {
        const char* name;
        Configuration stored;
        Section section;
        std::function<void(FakeAdvertisementHost&, QWidget& home)> situation;
        bool shown;
        // Tells a popup that is merely not due from one lost for the launch. An inactive
        // application gives shown false and givenUp false, so a later trigger may still bring it;
        // a running capture gives false and true.
        bool givenUp;
    } cases[] = {
        {"nothing in the way", sampleNotice(), Section::start, {}, true, false},
        {"manual frequency", manual, Section::start, {}, false, false},
        {"popup switched off", popupOff, Section::start, {}, false, false},
        {"another section", sampleNotice(), Section::screenshots, {}, false, false},
        {"application inactive", sampleNotice(), Section::start,
         [](FakeAdvertisementHost& host, QWidget&) { host.active = false; }, false, false},
        {"a capture runs", sampleNotice(), Section::start,
         [](FakeAdvertisementHost& host, QWidget&) { host.capturing = true; }, false, true},
        {"the long screenshot runs", sampleNotice(), Section::start,
         [](FakeAdvertisementHost& host, QWidget&) { host.longCapture = true; }, false, true},
        {"the desktop session shows", sampleNotice(), Section::start,
         [](FakeAdvertisementHost& host, QWidget&) { host.desktop = true; }, false, true},
        {"typing in Home", sampleNotice(), Section::start,
         [](FakeAdvertisementHost&, QWidget& home) {
             // The field is a child of Home, so it goes away with the window at the end of the
             // row. An editable field with the focus counts as typing and gives the popup up.
             auto* field = new QLineEdit(&home);
             field->show();
             field->setFocus();
         },
         false, true},
        {"a read-only field has the focus", sampleNotice(), Section::start,
         [](FakeAdvertisementHost&, QWidget& home) {
             auto* field = new QLineEdit(&home);
             // Nothing can be typed into a read-only field, so its focus must not hold the popup
             // back. This is the counterpart of the row above.
             field->setReadOnly(true);
             field->show();
             field->setFocus();
         },
         true, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh controller carries no flags over from the previous row. The host is then reset
        // by assignment to the same object, so the controller sees the state that the situation
        // sets afterwards.
        controller = std::make_unique<GeneralAdvertisementController>(host, defaults, nullptr, &clock);
        host = FakeAdvertisementHost();
        defaults.values.clear();
        store(item.stored);
        auto home = shownWindow();
        // Rows without a situation hold an empty std::function, and calling that would throw.
        if (item.situation)
            item.situation(host, *home);
        controller->workspacePresented(home.get(), item.section);
        EXPECT_EQ(controller->popupWindow() != nullptr, item.shown);
        EXPECT_EQ(controller->startupShown(), item.shown);
        EXPECT_EQ(controller->startupSuppressed, item.givenUp);
        if (item.shown) {
            EXPECT_EQ(controller->popupOwner(), home.get());
            EXPECT_EQ(controller->popupWindow()->windowTitle(), QStringLiteral("Advertisement"));
        }
        // Takes the popup down while its owner still exists; home is destroyed at the end of this
        // pass.
        controller->dismissPopup(false);
    }
}

// Follows the flags through two launches: in the first the popup is delayed, shown and used up, in
// the second a capture gives it up before it was shown.
TEST_F(GeneralAdvertisementControllerTest, APopupComesOncePerLaunchAndAGivenUpOneNeverComes) {
    store(sampleNotice());
    auto home = shownWindow();
    // Inactive first: nothing; it comes when the program becomes active.
    host.active = false;
    controller->workspacePresented(home.get(), Section::start);
    EXPECT_EQ(controller->popupWindow(), nullptr);
    EXPECT_FALSE(controller->startupSuppressed);
    host.active = true;
    // Setting host.active tells the controller nothing by itself. The signal is sent by hand to
    // make it look again at the Home page it was given while inactive.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_NE(controller->popupWindow(), nullptr);
    EXPECT_TRUE(controller->popupWindow()->isVisible());
    EXPECT_EQ(controller->popupWindow()->size(), QSize(560, 360));
    // Home shown again: the popup of the same page stays, a new page closes it, and it never returns.
    controller->workspacePresented(home.get(), Section::start);
    ASSERT_NE(controller->popupWindow(), nullptr);
    controller->workspacePresented(home.get(), Section::screenshots);
    EXPECT_EQ(controller->popupWindow(), nullptr);
    controller->workspacePresented(home.get(), Section::start);
    EXPECT_EQ(controller->popupWindow(), nullptr);

    // A capture while Home shows gives it up for the launch, also after the capture ended.
    controller = std::make_unique<GeneralAdvertisementController>(host, defaults, nullptr, &clock);
    // The controller built just above has not shown its popup yet, so a missing popup below can
    // come only from the capture and not from an earlier showing.
    host.capturing = true;
    controller->workspacePresented(home.get(), Section::start);
    host.capturing = false;
    // Nothing stands in the way any more, so this second call would show the popup if the capture
    // had merely postponed it.
    controller->workspacePresented(home.get(), Section::start);
    EXPECT_EQ(controller->popupWindow(), nullptr);
    EXPECT_TRUE(controller->startupSuppressed);
}

TEST_F(GeneralAdvertisementControllerTest,
       TheWatchClosesAPopupWhoseOwnerChangedAndFocusReturnsOnlyWhenAsked) {
    store(sampleNotice());
    auto home = shownWindow();
    ASSERT_TRUE(controller->showPopup(sampleNotice(), home.get(), false));
    // A QPointer turns null when the popup is deleted, so the later comparison cannot match a new
    // window that happens to get the old address.
    QPointer<QWidget> popup = controller->popupWindow();
    // The same notice above the same owner only comes forward again.
    const int presentations = host.presentations;
    EXPECT_TRUE(controller->showPopup(sampleNotice(), home.get(), false));
    EXPECT_EQ(controller->popupWindow(), popup.data());
    // An unchanged count shows that the second call did not present the window through the host
    // again, although it returned true.
    EXPECT_EQ(host.presentations, presentations);
    // The watch runs every 0.2 s and sees the owner minimised.
    clock.advance(0.2);
    // The first tick finds the owner unchanged and must leave the popup alone. Without this check
    // a watch that closed popups at every tick would pass as well.
    EXPECT_EQ(controller->popupWindow(), popup.data());
    home->showMinimized();
    clock.advance(0.2);
    EXPECT_EQ(controller->popupWindow(), nullptr);
    // The host is told whether the focus should go back to the owner. A close by the watch reports
    // false; the click on the close button further down reports true.
    EXPECT_EQ(host.dismissals.last(), false);
    // The watch has to end with its popup, leaving no timer waiting on the clock.
    EXPECT_EQ(clock.pendingCount(), 0);

    home->showNormal();
    ASSERT_TRUE(controller->showPopup(sampleNotice(), home.get(), false));
    controller->popupWindow()
        ->findChild<ActionButton*>(QStringLiteral("general-ad-popup-close"))
        ->performClick();
    EXPECT_EQ(controller->popupWindow(), nullptr);
    EXPECT_EQ(host.dismissals.last(), true);

    // Another window becoming key closes it.
    ASSERT_TRUE(controller->showPopup(sampleNotice(), home.get(), false));
    auto other = shownWindow(QStringLiteral("other"));
    // Activation arrives through the event loop, so the test waits for up to two seconds. A
    // timeout is caught by the check that follows.
    spinUntil([&] { return controller->popupWindow() == nullptr; }, 2000);
    EXPECT_EQ(controller->popupWindow(), nullptr);
}

// A refusal by the host must undo the whole attempt: no window is left behind, and neither flag is
// set, so the launch keeps its chance.
TEST_F(GeneralAdvertisementControllerTest, ARefusedPresentationLeavesNoWindowAndNoFlag) {
    store(sampleNotice());
    auto home = shownWindow();
    host.refuses = true;
    const int windows = QApplication::topLevelWidgets().size();
    controller->workspacePresented(home.get(), Section::start);
    // Widgets released with deleteLater go away only when their DeferredDelete events are handled.
    // Without this step a discarded popup could still be counted among the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller->popupWindow(), nullptr);
    EXPECT_FALSE(controller->startupShown());
    EXPECT_FALSE(controller->startupSuppressed);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    // The next trigger tries again.
    host.refuses = false;
    controller->workspacePresented(home.get(), Section::start);
    EXPECT_TRUE(controller->startupShown());
}

// One row for each limit and one between them. An owner of 500 by 400 gives 452 by 304, which is
// 48 less in width and 96 less in height. The large owner stops at 560 by 360, and the small one
// gets 320 by 240 although that is larger than the owner itself.
TEST_F(GeneralAdvertisementControllerTest, PopupSizeFollowsItsOwnerWithinLimits) {
    const struct {
        QSize owner;
        QSize popup;
    } cases[] = {{{800, 600}, {560, 360}}, {{500, 400}, {452, 304}}, {{300, 200}, {320, 240}}};
    for (const auto& item : cases)
        EXPECT_EQ(GeneralAdvertisementPopup::sizeFor(item.owner), item.popup) << item.owner.width();
}

TEST_F(GeneralAdvertisementControllerTest, PopupLooksInEveryLanguage) {
    auto owner = shownWindow();
    owner->resize(560, 420);
    for (const auto& [choice, code] :
         {std::pair{LocaleChoice::english, "en"}, std::pair{LocaleChoice::chinese, "zh"},
          std::pair{LocaleChoice::thai, "th"}}) {
        localizer().setChoice(choice);
        ASSERT_TRUE(controller->showPopup(sampleNotice(), owner.get(), false));
        QWidget* popup = controller->popupWindow();
        // Lets pending layout and paint events finish before the picture is taken.
        QCoreApplication::processEvents();
        expectMatchesGolden(popup->grab().toImage(),
                            QStringLiteral("advertisement/popup-%1").arg(QString::fromLatin1(code)));
        // Showing the same notice above the same owner only brings the existing popup forward, so
        // it is closed here to have the next language build a new one.
        controller->dismissPopup(false);
    }
}

} // namespace
} // namespace zavo::test
