#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace zavo {

class ActionButton;
class Localizer;

// The pieces every section of the clipboard window is made of, so that its panes look alike.
namespace clipboardPage {

// The program's localizer, or English before one is installed.
const Localizer& interfaceLocalizer();
QString tr(const QString& key);
QLabel* label(const char* identifier, int pixels, QFont::Weight weight, bool secondary);
QWidget* vertical(const QList<QWidget*>& views, int spacing);
// A row of controls that stacks once they no longer fit; wrapping command titles keep it narrow.
QWidget* row(const QList<QWidget*>& views);
QWidget* surface(QWidget* content, const char* identifier, int inset);
ActionButton* text(const char* key, const char* symbol, const char* identifier, std::function<void()> action);
ActionButton* primary(const char* key, const char* symbol, const char* identifier,
                      std::function<void()> action);
// Title, tooltip, accessible name and image from `key`; the title from `displayKey` when given.
void setButton(ActionButton* button, const QString& key, const QString& symbol,
               const std::optional<QString>& displayKey = std::nullopt);

} // namespace clipboardPage
} // namespace zavo
