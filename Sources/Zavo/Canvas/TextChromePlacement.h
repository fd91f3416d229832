#pragma once

#include "Foundation/Geometry.h"

#include <QList>
#include <QPainterPath>
#include <array>
#include <optional>

namespace zavo {

// Where the frame around an edited text puts its border, corner handles, width grips and its Done and
// Cancel bar. Painting, hit testing and cursors all read this one placement, so a handle is always
// drawn where a click on it lands. Everything is in the chrome's own coordinates (view points, y down,
// origin at the top left of `frame`), except `frame`, which is in the canvas's view coordinates.
//
// The owner fills the inputs (frame, editingRect, the toolbar flags, widthAxis, widthHandles) and then
// calls `protectInk`, which moves handles and the bar clear of other annotations and may grow the frame.
struct TextChromePlacement {
    // What a point of the chrome is. `text` is the editor's own area: the click belongs to the text.
    enum class Part { none, done, cancel, widthGrip, corner, border, toolbar, text };
    struct Hit {
        Part part = Part::none;
        int index = -1;
        bool operator==(const Hit&) const = default;
    };
    // The gesture in progress, which decides the cursor while it runs.
    enum class Gesture { none, move, corner, width };

    static constexpr double toolbarHeight = 32;
    static constexpr double minimumActionWidth = 58;
    static constexpr double borderClickSlop = 3;
    // Handles and the bar move in steps of this many points until they are clear of ink.
    static constexpr double searchStep = 12;
    static constexpr int handleTries = 32;

    Rect frame;
    Rect editingRect;
    bool toolbarAbove = true;
    bool toolbarVisible = true;
    bool actionsEnabled = true;
    QList<Point> widthHandles;
    Point widthAxis{1, 0};
    std::optional<QList<Point>> movedCornerHandles;
    QList<int> cornerIndices{0, 1, 2, 3};
    QList<bool> widthSides{true, false};
    QList<Rect> protectedInk;
    std::optional<Rect> protectedToolbar;
    std::optional<Rect> protectedBorder;
    bool protectsInk = false;
    // The widths of Done and Cancel (each at least minimumActionWidth).
    std::array<double, 2> actionWidths{minimumActionWidth, minimumActionWidth};

    Rect bounds() const { return Rect(0, 0, frame.width(), frame.height()); }
    // Handles shrink a little for texts lower than 40 points.
    double handleScale() const;
    Rect border() const;
    QList<Point> cornerHandles() const;
    QList<Rect> cornerHandleHitRects() const;
    // Grips are taller than wide, turned when the text runs closer to vertical.
    Size widthGripHitSize() const;
    QList<Rect> widthHandleHitRects() const;
    std::array<Rect, 4> borderDragRects() const;
    Rect toolbarRect() const;
    // The bar is shown only when the preference is on and a place was found for it.
    bool toolbarShown() const;
    Rect doneRect() const;
    Rect cancelRect() const;
    QPainterPath cornerHandlePath(int placed) const;
    double cornerLineWidth() const { return 1.3 * handleScale(); }
    QPainterPath widthHandlePath(int placed) const;

    // Re-plans border, handles and bar around `ink` (chrome coordinates), inside `clip` when given;
    // `ownInk` is what the edited text itself paints beyond the editor.
    void protectInk(const QList<Rect>& ink, std::optional<Rect> clip, std::optional<Rect> ownInk);

    // First match wins: clicks on other annotations and outside the chrome pass through (none).
    Hit hitTest(Point point) const;
    bool takesPoint(Point point) const;
    bool widthCursorIsVertical() const;
    Qt::CursorShape cursor(Point point, Gesture gesture = Gesture::none) const;

private:
    Rect defaultToolbarRect() const;
};

} // namespace zavo
