#pragma once

#include <QList>
#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

namespace zavo {

class CanvasView;

// The one answer to which canvases are live tasks and in which order, whether the user is in the middle
// of something on one of them, and which window owns a task. Every subsystem with task canvases
// registers a source here; the presentation snapshot, the permissions notice, the quit review and the
// main menu all read the same list.
class TaskRegistry {
public:
    // Where a task canvas comes from; tasks are listed in this order, whatever the registration order.
    enum class Kind { document, regionOverlay, resultPanel, longScreenshot, desktop };

    struct Source {
        Kind kind = Kind::document;
        // The source's live canvases now, in its own order.
        std::function<QList<CanvasView*>()> canvases;
        // The window that shows `canvas` when the canvas is this source's; none otherwise.
        std::function<QWidget*(const CanvasView& canvas)> window;
    };

    struct Task {
        CanvasView* canvas = nullptr;
        Kind kind = Kind::document;
    };

    void add(Source source);

    // Every live task canvas, in order of kind, then in each source's own order.
    QList<Task> tasks() const;
    // The same, restricted to `kinds`.
    QList<CanvasView*> canvases(std::initializer_list<Kind> kinds) const;
    QList<CanvasView*> canvases() const;
    // Whether `busy` holds for any live canvas of `kinds` (every kind when empty).
    bool any(const std::function<bool(const CanvasView&)>& busy,
             std::initializer_list<Kind> kinds = {}) const;
    // The window of the first source that owns `canvas`, or none.
    QWidget* window(const CanvasView& canvas) const;

private:
    std::vector<Source> sources_;
};

} // namespace zavo
