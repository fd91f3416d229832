#include "Workspace/InterfaceAppearance.h"

#include "Foundation/DefaultsStore.h"
#include "Kit/ProductPalette.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace zavo::interfaceAppearance {

InterfaceAppearance stored(const DefaultsStore& defaults) {
    const auto value = defaults.object(QString::fromLatin1(key));
    const std::optional<QString> text = value ? value->string() : std::nullopt;
    if (text == QStringLiteral("light"))
        return InterfaceAppearance::light;
    if (text == QStringLiteral("dark"))
        return InterfaceAppearance::dark;
    return InterfaceAppearance::system;
}

void apply(InterfaceAppearance appearance) {
    // The desktop's palette, taken before the program first replaces it.
    static const QPalette system = QApplication::palette();
    static std::optional<InterfaceAppearance> applied;
    if (applied == appearance)
        return;
    applied = appearance;
    if (appearance == InterfaceAppearance::system)
        QApplication::setPalette(system);
    else
        QApplication::setPalette(
            ProductPalette::appearancePalette(system, appearance == InterfaceAppearance::dark));
    // Qt tells a top-level window of the change through its platform window; one that was never shown
    // (the workspace window of a tray-only start) has none yet and would keep the old colours.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->windowHandle() && !window->testAttribute(Qt::WA_SetPalette)) {
            QEvent change(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(window, &change);
        }
}

} // namespace zavo::interfaceAppearance
