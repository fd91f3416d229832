#include "SettingsTestSupport.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QLabel>
#include <QScrollArea>

namespace zavo::test {
namespace {

// Whatever of `root` shows lies inside `bounds` (in root's coordinates), as wide as its shortest
// readable form; the names of those that do not.
QStringList cutWidgets(QWidget* root, const QRect& bounds) {
    QStringList cut;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || widget->width() <= 0)
            continue;
        const QRect area(widget->mapTo(root, QPoint()), widget->size());
        // A one-line label needs its whole text; anything else what its layout would give it at least.
        const auto* label = qobject_cast<const QLabel*>(widget);
        int needed = widget->minimumSizeHint().width();
        if (label && !label->wordWrap())
            needed = label->sizeHint().width();
        else if (widget->minimumWidth() > 0)
            needed = widget->minimumWidth();
        else if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            needed = 0;
        if (area.left() < bounds.left() || area.right() > bounds.right() || widget->width() < needed) {
            cut.append(QStringLiteral("%1 %2 %3 at %4+%5 (needs %6)")
                           .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                                label ? label->text().left(30) : QString())
                           .arg(area.left())
                           .arg(area.width())
                           .arg(needed));
        }
    }
    return cut;
}

// The settings page as the workspace window shows it, at the window's minimum size: no row is cut at
// the right, in any category or language.
TEST_F(SettingsTest, WholeInTheWorkspaceWindowAtItsMinimumSize) {
    WorkspaceController workspace(defaults, WorkspaceActions{}, false);
    controller = std::make_unique<SettingsController>(services());
    QWidget* holder = controller->makePageHolder();
    ASSERT_TRUE(workspace.presentWorkspace(ProductNavigationSection::settings, holder));
    controller->placePage(holder);
    WorkspaceWindow* home = workspace.home();
    controller->setWindow(home);
    home->setAttribute(Qt::WA_DontShowOnScreen);
    home->show();
    for (LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai}) {
        localizer().setChoice(language);
        for (Category category : SettingsController::categories()) {
            controller->selectCategory(category);
            controller->rebuild();
            // Each level of the page hears of its children's new needs in a later turn of the loop.
            for (int turn = 0; turn < 12; ++turn)
                settle();
            home->resize(home->minimumSize());
            settle();
            const std::string where =
                SettingsController::rawValue(category).toStdString() + " in " + std::to_string(int(language));
            EXPECT_GE(home->minimumWidth(), WorkspaceWindow::baseMinimumSize.width()) << where;
            auto* scroll = home->findChild<QScrollArea*>(QStringLiteral("settings-page-") +
                                                         SettingsController::rawValue(category).toLower());
            ASSERT_NE(scroll, nullptr) << where;
            EXPECT_GT(scroll->viewport()->height(), 0) << where;
            QWidget* document = scroll->widget();
            const QStringList cut =
                cutWidgets(document, QRect(0, 0, scroll->viewport()->width(), document->height()));
            EXPECT_TRUE(cut.isEmpty()) << where << ":\n" << cut.join('\n').toStdString();
            // Above the scrolling page: the heading and the category buttons.
            for (const char* name : {"settings-heading", "settings-navigation"}) {
                auto* part = home->findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_NE(part, nullptr) << name;
                const QRect area(part->mapTo(home, QPoint()), part->size());
                EXPECT_TRUE(home->rect().contains(area)) << where << " " << name;
                const QStringList cut = cutWidgets(part, part->rect());
                EXPECT_TRUE(cut.isEmpty()) << where << " " << name << ":\n" << cut.join('\n').toStdString();
            }
        }
    }
}

} // namespace
} // namespace zavo::test
