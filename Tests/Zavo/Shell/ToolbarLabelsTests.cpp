#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Kit/FastCommandTooltip.h"
#include "Kit/KitServices.h"
#include "Settings/SettingsController.h"
#include "Settings/SettingsControls.h"
#include "Shell/SettingsSession.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// The labels of the tool buttons of each open document, in row order.
QStringList toolLabels(const ImageDocument& document) {
    QStringList labels;
    for (ActionButton* button : document.window()->findChildren<ActionButton*>())
        if (button->objectName().startsWith(QLatin1String("tool-")))
            labels.append(button->title());
    return labels;
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Turning "Toolbar text labels" on in the settings, as a user does, gives the tool buttons of a document
// that is already open their labels at once, and turning it off takes them away again.
TEST(ToolbarLabels, TheSettingsSwitchRebuildsTheToolRowOfOpenDocuments) {
    ShellFixture shell;
    AppController& app = shell.app();
    // The controls read the program's defaults, as they do in the program, where both are the standard ones.
    const KitServices previous = KitServices::current();
    KitServices::install(
        {&app.defaults(), &app.notifications(), &shell.localizer, &FastCommandTooltip::shared(), {}});
    const auto restore = qScopeGuard([&] { KitServices::install(previous); });
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/labels.png"));
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(toolLabels(*document).isEmpty());
    for (const QString& label : toolLabels(*document))
        EXPECT_TRUE(label.isEmpty()) << label.toStdString();

    app.workspace().showSection(ProductNavigationSection::settings);
    auto* session = dynamic_cast<SettingsSession*>(app.sessions().settings.get());
    ASSERT_TRUE(session && session->controller());
    session->controller()->selectCategory(SettingsController::Category::appearance);
    QCoreApplication::processEvents();
    SettingsToggle* labels = nullptr;
    for (SettingsToggle* toggle : app.home()->findChildren<SettingsToggle*>())
        if (toggle->text() == QLatin1String("Toolbar text labels"))
            labels = toggle;
    ASSERT_NE(labels, nullptr);

    labels->click();
    settle();
    ASSERT_FALSE(toolLabels(*document).isEmpty());
    for (const QString& label : toolLabels(*document))
        EXPECT_FALSE(label.isEmpty());

    labels->click();
    settle();
    for (const QString& label : toolLabels(*document))
        EXPECT_TRUE(label.isEmpty()) << label.toStdString();
    delete document;
}

} // namespace
} // namespace zavo::test
