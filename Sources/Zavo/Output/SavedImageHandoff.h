#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <utility>

namespace zavo {

// The view a task window shows now: its first child that is not a window of its own. A window that has
// been given other content since a save began is no longer the same task.
QWidget* taskWindowContent(QWidget* window);

} // namespace zavo
