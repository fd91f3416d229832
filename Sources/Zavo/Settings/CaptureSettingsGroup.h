#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace zavo {

class ProductSurfaceView;

// A titled group of the capture settings pages: the translated title (13 pixels, semibold), a separator
// line, then the views, each as wide as the group, on a surface card whose object name is `id`.
ProductSurfaceView* captureSettingsGroup(const QString& title, const QList<QWidget*>& views,
                                         const QString& id);

} // namespace zavo
