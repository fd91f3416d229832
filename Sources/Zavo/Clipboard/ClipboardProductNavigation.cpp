/*
 * Fills or empties the navigation row above the clipboard page. It starts hidden and empty, and
 * each installation first clears the earlier content, so it can be repeated with other arguments.
 */
#include "Clipboard/ClipboardProductNavigation.h"

#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"

#include <QVBoxLayout>

namespace zavo {

ClipboardProductNavigation::ClipboardProductNavigation(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("clipboard-navigation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    hide();
}

void ClipboardProductNavigation::install(QWidget* menuRow, std::function<void()> showHome, bool embedded) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Taking an item out of a layout leaves its widget alive, so both are deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (embedded || !menuRow) {
        // The row has been handed over even when it is not shown, so it is deleted here; deleting
        // null does nothing.
        delete menuRow;
        hide();
        return;
    }
    layout->addWidget(menuRow);
    ActionButton* home =
        commandTextButton(QStringLiteral("Return to Home"), QStringLiteral("arrow.uturn.backward"),
                          [showHome = std::move(showHome)] {
                              // An empty callback leaves the button visible but without effect.
                              if (showHome)
                                  showHome();
                          });
    home->setObjectName(QStringLiteral("clipboard-return-home"));
    layout->addWidget(home, 0, Qt::AlignLeft);
    show();
}

} // namespace zavo
