#pragma once

#include "HistoryWindow/TaskHistoryBinding.h"

namespace zavo {

class ActionHistoryPanel;
class NotificationCenter;

// Opens the editing-history window of a task canvas, or brings its open one forward rebound to a fresh
// binding: one window per canvas. The window closes with its task window. Returns the window's
// controller, or null when nothing opened (text could not be finished, a composition is open, the
// presentation was refused).
ActionHistoryPanel* showEditingHistory(const TaskHistoryHost& host, NotificationCenter& notifications);

// The open history window of `owner` (a canvas, or the owner of a history of several canvases), or null.
ActionHistoryPanel* editingHistoryPanel(const void* owner);

// The header naming the task.
QString editingHistoryScope(const TaskHistoryHost& host);

} // namespace zavo
