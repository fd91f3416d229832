#include "Canvas/CanvasView.h"
#include "Clipboard/ClipboardHistoryController.h"
#include "Clipboard/ClipboardTaskItem.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Foundation/OperationCancellation.h"
#include "Kit/ActionButton.h"
#include "Shell/ClipboardHistorySession.h"
#include "ShellTestSupport.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QPointer>
#include <optional>

namespace zavo::test {
namespace {

void settle() {
    spinUntil([] { return false; }, 50);
}

ActionButton* sidebarButton(QWidget* home, ProductNavigationSection section) {
    return home->findChild<ActionButton*>(
        QStringLiteral("product-navigation-%1").arg(ProductNavigationInfo::raw(section)));
}

bool anyTopLevelNamed(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(name))
            return true;
    return false;
}

// Reached from the sidebar or the menus, the clipboard history is the workspace window's "Clipboard" page,
// one controller reused across visits; leaving the page ends that presentation, so a write prepared on it
// no longer reaches the task.
TEST(ClipboardPage, TheSidebarAndTheMenusShowTheHistoryInTheWorkspaceWindow) {
    ShellFixture shell;
    shell.keepsClipboardHistory = true;
    AppController& app = shell.app();
    auto& history = dynamic_cast<ClipboardHistorySession&>(*app.sessions().clipboardHistory);
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/page.png"));
    ASSERT_NE(document, nullptr);
    app.documentRegistry().setActive(document);

    app.showHome();
    WorkspaceWindow* home = app.home();
    ASSERT_NE(home, nullptr);
    ActionButton* clipboard = sidebarButton(home, ProductNavigationSection::clipboard);
    ASSERT_NE(clipboard, nullptr);
    clipboard->performClick();
    settle();

    ClipboardHistoryController* page = history.window();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->embedded());
    EXPECT_EQ(page->window(), home);
    EXPECT_EQ(app.workspace().workspaceSection(), ProductNavigationSection::clipboard);
    EXPECT_EQ(home->page()->objectName(), "product-workspace-3");
    EXPECT_EQ(page->pageContent()->window(), home);
    EXPECT_FALSE(anyTopLevelNamed(ClipboardHistoryController::windowIdentifier)) << "no window of its own";
    ASSERT_NE(sidebarButton(home, ProductNavigationSection::clipboard), nullptr);
    EXPECT_TRUE(sidebarButton(home, ProductNavigationSection::clipboard)->commandSelected());
    ASSERT_TRUE(page->onInsertText);
    page->onInsertText(QStringLiteral("from the page"));
    EXPECT_EQ(document->canvas().model().tool(), Tool::text) << "the page writes into the open document";
    document->canvas().model().selectTool(Tool::pen);

    // Another page: the history's contents survive it, and what the left page prepared is refused.
    const auto staleInsert = page->onInsertText;
    const QPointer<QWidget> content = page->pageContent();
    sidebarButton(home, ProductNavigationSection::start)->performClick();
    settle();
    EXPECT_EQ(app.workspace().workspaceSection(), ProductNavigationSection::start);
    ASSERT_TRUE(content);
    EXPECT_NE(content->window(), home);
    EXPECT_FALSE(content->isVisible());
    EXPECT_TRUE(page->isWindowClosed());
    staleInsert(QStringLiteral("late"));
    EXPECT_EQ(document->canvas().model().tool(), Tool::pen);

    // The menu command brings the same page back into the same window.
    app.menus().runCommand(QStringLiteral("clipboard-history"));
    settle();
    EXPECT_EQ(history.window(), page);
    EXPECT_EQ(app.workspace().workspaceSection(), ProductNavigationSection::clipboard);
    EXPECT_EQ(page->pageContent(), content.data());
    EXPECT_EQ(content->window(), home);
    EXPECT_FALSE(page->isWindowClosed());
    EXPECT_FALSE(anyTopLevelNamed(ClipboardHistoryController::windowIdentifier));

    // The workspace window closed: an import asked of the page still in it writes nothing into the task.
    const Scene before = document->canvas().model().scene();
    home->close();
    settle();
    ASSERT_FALSE(home->isVisible());
    ASSERT_TRUE(page->onImportSelection);
    std::optional<bool> applied;
    page->onImportSelection({ClipboardTaskItem::makeText(QStringLiteral("after the window closed"))},
                            OperationCancellation::make(),
                            [&](AsyncResult<bool> result) { applied = result.hasValue() && result.get(); });
    ASSERT_TRUE(spinUntil([&] { return applied.has_value(); }, 5000));
    EXPECT_FALSE(*applied);
    EXPECT_EQ(document->canvas().model().scene(), before);

    // The task picker keeps a window of its own above its task.
    history.showImport(document->canvas());
    ASSERT_NE(history.importWindow(), nullptr);
    EXPECT_FALSE(history.importWindow()->embedded());
    EXPECT_NE(history.importWindow()->window(), home);
    delete document;
    history.stop();
}

} // namespace
} // namespace zavo::test
