/*
 * Checks what Qt's accessibility layer reports about the workspace's custom buttons and what
 * happens when it presses them. Each test builds its own ShellFixture, shows the home window,
 * finds a widget by object name and reads role, state and action names from its
 * QAccessibleInterface. Presses go through doAction, the route a screen reader takes, and their
 * effect is read from a signal counter or from the fixture's clipboard history. Both an available
 * and an unavailable control are covered, so a button that offers a press regardless of its state
 * fails.
 */
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "ShellTestSupport.h"
#include "Workspace/HomeCards.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceWindow.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

namespace zavo::test {
namespace {

// Passes a null widget on as a null interface, so a failed findChild ends in the caller's
// ASSERT_NE instead of a crash.
QAccessibleInterface* accessible(QWidget* widget) {
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

QString pressAction() {
    return QAccessibleActionInterface::pressAction();
}

// What assistive technology is told of the command buttons: which page or tool is the selected one, and
// that an unavailable command offers no press (a press asked for anyway runs nothing, not even the
// explanation a pointer click gets).
TEST(Accessibility, CommandButtonsTellTheirSelectionAndRefuseAPressWhileUnavailable) {
    ShellFixture shell;
    AppController& app = shell.app();
    app.showHome();
    WorkspaceWindow* home = app.home();
    ASSERT_NE(home, nullptr);
    // The object name is built from the section's raw value; a renamed button or section makes
    // this return null.
    const auto sidebar = [&](ProductNavigationSection section) {
        return home->findChild<ActionButton*>(
            QStringLiteral("product-navigation-%1").arg(ProductNavigationInfo::raw(section)));
    };
    // Start is the selected page because showHome has just run; screenshots is the counterexample
    // that must report neither checked nor selected.
    for (const auto& [section, selected] : {std::pair{ProductNavigationSection::start, true},
                                            std::pair{ProductNavigationSection::screenshots, false}}) {
        SCOPED_TRACE(ProductNavigationInfo::raw(section));
        QAccessibleInterface* button = accessible(sidebar(section));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        // The state flags are one-bit integer fields, so the cast lets them be compared with a
        // bool.
        EXPECT_EQ(bool(button->state().checked), selected);
        EXPECT_EQ(bool(button->state().selected), selected);
        EXPECT_FALSE(button->state().disabled);
        ASSERT_NE(button->actionInterface(), nullptr);
        EXPECT_TRUE(button->actionInterface()->actionNames().contains(pressAction()));
    }

    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/plain.png"));
    ASSERT_NE(document, nullptr);
    auto* clear = document->window()->findChild<ActionButton*>(QStringLiteral("task-clear-history"));
    ASSERT_NE(clear, nullptr);
    ASSERT_FALSE(clear->commandEnabled()) << "nothing to clear in a new document";
    QAccessibleInterface* button = accessible(clear);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->state().disabled);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_FALSE(button->actionInterface()->actionNames().contains(pressAction()));
    // One counter serves both routes, so the order matters: it must still be 0 after the
    // accessible press and exactly 1 after performClick. Had the press explained too, the last
    // check would see 2.
    int explained = 0;
    QObject::connect(clear, &ActionButton::unavailableExplained, clear, [&](const QString&) { ++explained; });
    button->actionInterface()->doAction(pressAction());
    EXPECT_EQ(explained, 0);
    // The pointer still hears why.
    clear->performClick();
    EXPECT_EQ(explained, 1);
    // Comes last because clear and its interface belong to the document's window.
    delete document;
}

// Each home card is one button to assistive technology: its press runs the card's action.
TEST(Accessibility, HomeCardsAreButtonsThatAssistiveTechnologyCanPress) {
    ShellFixture shell;
    AppController& app = shell.app();
    app.showHome();
    ASSERT_NE(app.home(), nullptr);
    auto* card = app.home()->findChild<HomeCardView*>(QStringLiteral("home-card-clipboard"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->hasAction());
    QAccessibleInterface* button = accessible(card);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), card->accessibleName());
    EXPECT_FALSE(button->state().disabled);
    ASSERT_NE(button->actionInterface(), nullptr);
    ASSERT_TRUE(button->actionInterface()->actionNames().contains(pressAction()));
    // A cast to a reference throws std::bad_cast if the session holds another kind of history, so
    // the count below is read from the fixture's own object.
    auto& history = dynamic_cast<ShellFixture::IdleClipboardHistory&>(*app.sessions().clipboardHistory);
    button->actionInterface()->doAction(pressAction());
    EXPECT_EQ(history.windowsShown, 1) << "the clipboard card opens the clipboard history";

    // A card without an action is a disabled button with nothing to press.
    HomeCardView inert(QStringLiteral("Clipboard"), QStringLiteral("Unavailable here."),
                       QStringLiteral("doc"), false, {});
    // The card has no parent and is never shown; its interface can be queried all the same.
    QAccessibleInterface* disabled = accessible(&inert);
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(disabled->role(), QAccessible::Button);
    EXPECT_TRUE(disabled->state().disabled);
    EXPECT_FALSE(disabled->actionInterface()->actionNames().contains(pressAction()));
}

} // namespace
} // namespace zavo::test
