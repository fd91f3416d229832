/*
 * Sets a translated window title and registers an observer that translates the same key again when
 * the interface language changes.
 */
#include "Kit/LocalizedWindowTitle.h"

#include "Application/NotificationCenter.h"
#include "Kit/KitServices.h"

#include <QPointer>
#include <QWidget>

namespace zavo {

void setLocalizedWindowTitle(QWidget* window, const QString& key) {
    if (!window)
        return;
    const KitServices& kit = KitServices::current();
    window->setWindowTitle(kit.tr(key));
    // Without a notification center the title is set just this once.
    if (!kit.center)
        return;
    kit.center->addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr, window,
                            [shown = QPointer<QWidget>(window), key](const Notification&) {
                                // The localizer is looked up anew, so one installed later is used.
                                if (shown)
                                    shown->setWindowTitle(KitServices::current().tr(key));
                            });
}

} // namespace zavo
