/*
 * Remembers the workspace window and section last presented, and gives each caller a new, hidden
 * banner of zero height without a parent.
 */
#include "Workspace/GeneralAdvertisement.h"

namespace zavo {

void NoGeneralAdvertisements::workspacePresented(QWidget* window, ProductNavigationSection section) {
    window_ = window;
    section_ = section;
}

QWidget* NoGeneralAdvertisements::makeBanner() {
    auto* banner = new QWidget;
    banner->setObjectName(QStringLiteral("product-banner"));
    banner->setFixedHeight(0);
    banner->setVisible(false);
    return banner;
}

} // namespace zavo
