/*
 * Runs the desktop page widget against a real DesktopController over the fake displays of
 * DesktopFixture. A test first brings the session to the state it needs, builds the page with
 * make(), then reads the page's texts, its display pop-up and its buttons, which are found by
 * object name. Later changes reach the page through refresh(), through a notice posted on the
 * centre it shares with the controller's host, or through the controller's own display sync. The
 * parameterised test at the end compares a picture of the whole page with a stored reference for
 * each language.
 */
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopPage.h"
#include "Desktop/DesktopToolbarHost.h"
#include "DesktopTestSupport.h"
#include "Foundation/ProgramNames.h"
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// Keeps references only, so the centre and the store must outlive the page that owns this host.
class PageHost : public DesktopToolbarHost {
public:
    PageHost(NotificationCenter& center, DefaultsStore& defaults) : center_(center), defaults_(defaults) {}
    NotificationCenter& notifications() override { return center_; }
    DefaultsStore& defaults() override { return defaults_; }

private:
    NotificationCenter& center_;
    DefaultsStore& defaults_;
};

class DesktopPageTest : public KitTest {
protected:
    DesktopWorkspaceView& make() {
        ToolPanel::Screens screens;
        // Reads the fake platform's list at each call instead of copying it once, so a display
        // that a test removes is also missing from the names the page gets.
        screens.named = [this] {
            std::vector<std::pair<std::uint32_t, QString>> named;
            for (const DesktopDisplayState& state : desktop.platform->screens)
                named.emplace_back(state.number, QStringLiteral("Screen %1").arg(state.number));
            return named;
        };
        // The page takes ownership of its host but gets the controller as a plain pointer; the
        // controller stays with the fixture.
        page = std::make_unique<DesktopWorkspaceView>(
            std::make_unique<PageHost>(desktop.host.center, defaults), desktop.controller.get(), screens);
        return *page;
    }
    // Searches below page, so make() must have run and page must not have been released to a
    // window yet.
    ActionButton& button(const char* identifier) {
        auto* found = page->findChild<ActionButton*>(QString::fromLatin1(identifier));
        EXPECT_TRUE(found) << identifier;
        return *found;
    }
    // Commits straight to the display's model without going through its canvas. The controller
    // must already know the display, through syncScreens() or show(). A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void addMark(std::uint32_t display) {
        SceneModel& model = *desktop.at(display).model;
        ASSERT_TRUE(model.commit(adding(model.scene(), markAt(Tool::rectangle, 10, 10))));
    }

    DesktopFixture desktop;
    // Declared after desktop and so destroyed before it: the page points to the controller and the
    // notification centre that live there.
    std::unique_ptr<DesktopWorkspaceView> page;
};

TEST_F(DesktopPageTest, StateFollowsTheSession) {
    // Gives the controller its screens without starting a session, so a mark can be put on a
    // display while the page still reads as idle.
    desktop.controller->syncScreens(false);
    DesktopWorkspaceView& view = make();
    EXPECT_EQ(view.stateText(), QStringLiteral("Ready to annotate"));
    EXPECT_EQ(button("desktop-start").title(), QStringLiteral("Start desktop annotation"));
    EXPECT_EQ(view.detailText(), QStringLiteral("Screen 1 · 0 objects · 0 history steps"));

    // Marks on another display are retained; the start button reads "Continue" only for the current one.
    addMark(2);
    view.refresh();
    EXPECT_EQ(view.stateText(), QStringLiteral("Annotations retained"));
    EXPECT_EQ(button("desktop-start").title(), QStringLiteral("Start desktop annotation"));

    struct Step {
        std::function<void()> change;
        QString state;
    };
    DesktopController& session = *desktop.controller;
    // The steps build on each other: each acts on the session as the one before left it, so their
    // order is part of the test.
    const Step steps[] = {
        {[&] { session.show(std::nullopt); }, QStringLiteral("Annotation mode")},
        {[&] { session.setMode(false); }, QStringLiteral("Operate mode")},
        {[&] { session.toggleVisibility(); }, QStringLiteral("Annotations hidden")},
        {[&] { session.pauseSession(); }, QStringLiteral("Desktop session paused")},
    };
    // Every change the session announces (its toolbar does, after each) reaches the page at once.
    for (const Step& step : steps) {
        step.change();
        // No toolbar exists here to announce the change, so the test posts the notice itself.
        // There is no refresh() call in this loop: the notice alone must update the page.
        desktop.host.center.post(notices::desktopSessionDidChange,
                                 static_cast<const DesktopControl*>(&session));
        EXPECT_EQ(view.stateText(), step.state);
    }
    // No mark was added since this button last read "Start desktop annotation"; the steps above
    // alone changed its title.
    EXPECT_EQ(button("desktop-start").title(), QStringLiteral("Continue annotation"));
    EXPECT_EQ(button("desktop-pause-resume").title(), QStringLiteral("Resume desktop annotation"));
}

TEST_F(DesktopPageTest, CommandsAreEnabledByWhatTheyCanDo) {
    desktop.controller->syncScreens(false);
    DesktopWorkspaceView& view = make();
    const char* output[] = {"desktop-export-annotations", "desktop-copy-annotations", "desktop-clear-display",
                            "desktop-save-project"};
    struct Case {
        bool active, marks;
    };
    // The cases add up, since nothing is undone between them: idle, then a running session, then a
    // running session with a mark. Reordering them would leave a session or a mark behind for a
    // case that expects none.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        if (c.active)
            desktop.controller->show(std::nullopt);
        if (c.marks)
            addMark(1);
        view.refresh();
        // These two follow the session alone; the second case has a session but no marks, and they
        // must already be enabled there.
        for (const char* identifier : {"desktop-pause-resume", "desktop-end"})
            EXPECT_EQ(button(identifier).commandEnabled(), c.active) << identifier;
        for (const char* identifier : output) {
            EXPECT_EQ(button(identifier).commandEnabled(), c.marks) << identifier;
            if (!c.marks) {
                EXPECT_EQ(
                    button(identifier).unavailableReason(),
                    QStringLiteral("Add an annotation or sticker first; apply or cancel an active history "
                                   "edit before output."));
            }
        }
        EXPECT_EQ(button("desktop-layers").commandEnabled(), c.marks);
        // The first mark is the history's first recorded step.
        EXPECT_EQ(button("desktop-history").commandEnabled(), c.marks);
    }
    // The session is still active here and the button enabled, so the reason must be readable
    // whatever the enabled state.
    EXPECT_EQ(button("desktop-end").unavailableReason(),
              QStringLiteral("No active desktop session. Annotations are retained."));
    // The page sets the session aside while it shows, and a session set aside cannot pause.
    ASSERT_TRUE(desktop.controller->suspend());
    view.refresh();
    EXPECT_FALSE(button("desktop-pause-resume").commandEnabled());
    EXPECT_TRUE(button("desktop-end").commandEnabled());
}

TEST_F(DesktopPageTest, DisplayPopUpListsTheDisplaysAndSnapsBackFromARefusedChoice) {
    desktop.controller->show(std::nullopt);
    DesktopWorkspaceView& view = make();
    QComboBox& popUp = *view.displayPopUp();
    ASSERT_EQ(popUp.count(), 2);
    EXPECT_EQ(popUp.itemText(0), QStringLiteral("1. Screen 1"));
    EXPECT_EQ(popUp.currentIndex(), 0);
    // An unchanged list keeps its items.
    popUp.setItemData(1, QStringLiteral("kept"), Qt::ToolTipRole);
    // The tooltip serves as a marker: clearing and refilling the pop-up would lose it, even if the
    // new items looked the same.
    view.refresh();
    EXPECT_EQ(popUp.itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("kept"));

    popUp.setCurrentIndex(1);
    // Setting the index in code does not emit Qt's activated signal as a user's pick does, so the
    // test calls the handler directly.
    view.displayChanged();
    EXPECT_EQ(desktop.controller->selectedDisplayID(), 2u);
    EXPECT_EQ(popUp.currentIndex(), 1);
    // A display that is not connected is refused: the pop-up returns to the current one.
    popUp.setItemData(0, 99u);
    // The item data is the display number that the handler asks for. Item 0 now carries 99, which
    // no fake display has, while display 2 stays selected at index 1.
    popUp.setCurrentIndex(0);
    view.displayChanged();
    EXPECT_EQ(desktop.controller->selectedDisplayID(), 2u);
    EXPECT_EQ(popUp.currentIndex(), 1);

    // A display that goes is gone from the list at the next refresh.
    desktop.platform->screens.pop_back();
    // Changing the fake list tells nobody; the controller notices at this sync. The removed
    // display is the selected one, and the page's list must shrink without a refresh() call from
    // the test.
    desktop.controller->syncScreens(false);
    EXPECT_EQ(popUp.count(), 1);
}

TEST_F(DesktopPageTest, ANewLanguageRebuildsThePage) {
    // Built before the language changes, so Chinese texts further down can only come from a
    // rebuild.
    DesktopWorkspaceView& view = make();
    localizer().setChoice(LocaleChoice::chinese);
    // The program has one notification centre; the session's stands for it here.
    desktop.host.center.post(QString::fromLatin1(KitKeys::interfaceLanguageDidChange));
    EXPECT_EQ(view.stateText(), localizer().string(QStringLiteral("Ready to annotate")));
    // Needed beside the check above, which would also pass if the localizer handed the English key
    // back unchanged.
    EXPECT_NE(view.stateText(), QStringLiteral("Ready to annotate"));
    EXPECT_EQ(button("desktop-start").title(),
              localizer().string(QStringLiteral("Start desktop annotation")));
    // In a window, it refreshes on its own.
    auto window = windowWith(page.release());
    // The window is now the page's Qt parent and deletes it. That is why page was released: the
    // window goes first, and a pointer still held by the fixture would delete the page a second
    // time.
    EXPECT_TRUE(window->findChild<DesktopWorkspaceView*>()->timerRunning());
}

struct PageLook {
    LocaleChoice language;
    // Names both the saved picture and the reference, so it must differ for each row.
    const char* name;
};

class DesktopPageGoldenTest : public DesktopPageTest, public ::testing::WithParamInterface<PageLook> {};

// The whole page in a window, a session running with one mark on the current display.
TEST_P(DesktopPageGoldenTest, PageMatchesItsReference) {
    // Set before make(), so the page is built in this language and no language notice is needed.
    localizer().setChoice(GetParam().language);
    desktop.controller->show(std::nullopt);
    addMark(1);
    make();
    QWidget* view = page.release();
    auto window = windowWith(view, {0, 0, 640, 1400});
    view->setGeometry(window->rect());
    window->setAttribute(Qt::WA_DontShowOnScreen);
    // Lets pending layout and paint events run, so the grab shows the page in its final geometry.
    QCoreApplication::processEvents();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Saved before the comparison, so the picture is there to look at when the comparison fails.
    picture.save(QStringLiteral("/tmp/zavo-desktop-page-%1.png").arg(QString::fromLatin1(GetParam().name)));
    expectMatchesGolden(picture, QStringLiteral("desktop-page/%1").arg(QString::fromLatin1(GetParam().name)));
}

// No name generator is given, so the tests are numbered 0 to 2 in this order.
INSTANTIATE_TEST_SUITE_P(Languages, DesktopPageGoldenTest,
                         ::testing::Values(PageLook{LocaleChoice::english, "en"},
                                           PageLook{LocaleChoice::chinese, "zh"},
                                           PageLook{LocaleChoice::thai, "th"}));

} // namespace
} // namespace zavo::test
