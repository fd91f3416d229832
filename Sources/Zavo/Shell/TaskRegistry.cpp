/*
 * Keeps the registered sources sorted by kind and asks them again on each query, so no canvas
 * pointer is stored here between calls. The task list is the base for the canvas filter, which in
 * turn feeds the busy test; the window lookup goes to the sources directly.
 */
#include "Shell/TaskRegistry.h"

#include <algorithm>

namespace zavo {

// With document and desktop registered, a resultPanel source lands between them, and a second
// document source goes after the first.
void TaskRegistry::add(Source source) {
    // Stable: sources of one kind keep their registration order.
    const auto after = std::upper_bound(sources_.begin(), sources_.end(), source.kind,
                                        [](Kind kind, const Source& other) { return kind < other.kind; });
    sources_.insert(after, std::move(source));
}

QList<TaskRegistry::Task> TaskRegistry::tasks() const {
    QList<Task> tasks;
    for (const Source& source : sources_) {
        if (!source.canvases)
            continue;
        for (CanvasView* canvas : source.canvases())
            if (canvas)
                tasks.append({canvas, source.kind});
    }
    return tasks;
}

QList<CanvasView*> TaskRegistry::canvases(std::initializer_list<Kind> kinds) const {
    QList<CanvasView*> canvases;
    for (const Task& task : tasks())
        if (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), task.kind) != kinds.end())
            canvases.append(task.canvas);
    return canvases;
}

QList<CanvasView*> TaskRegistry::canvases() const {
    // An empty list of kinds filters nothing out.
    return canvases({});
}

bool TaskRegistry::any(const std::function<bool(const CanvasView&)>& busy,
                       std::initializer_list<Kind> kinds) const {
    const QList<CanvasView*> live = canvases(kinds);
    return std::any_of(live.begin(), live.end(), [&](const CanvasView* canvas) { return busy(*canvas); });
}

QWidget* TaskRegistry::window(const CanvasView& canvas) const {
    for (const Source& source : sources_)
        if (source.window)
            if (QWidget* window = source.window(canvas))
                return window;
    return nullptr;
}

} // namespace zavo
