#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace zavo {

// Pieces the task settings window's pages share.
namespace taskSettings {

QString localizedText(const char* key);
QLabel* label(const QString& text, int pixelSize, bool secondary = false);
// `content` on a card, `inset` points from its edges.
QWidget* onSurface(QWidget* content, int inset);

} // namespace taskSettings
} // namespace zavo
