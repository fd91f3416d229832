// The symbols of the editor's tools and of the commands most windows show.
#include "Desktop/SymbolIconsTable.h"

#include <QPainterPath>
#include <QPolygonF>

namespace zavo::symbolIcons {

// Returns a newly built map from symbol name to a theme icon name and a drawing function, the
// latter called later with a painter. Most entries carry their own lambda, which sets its pen
// first or before its first stroke; gear and clockwise are copied from sharedDrawings(). A drawing
// may change pen, brush or even composition mode and restores none of them, so a painter used for
// another picture needs its state saved and restored round the call. Outline drawings that set no
// brush count on a painter without one. Several names share a theme icon and differ only in their
// drawings.
SymbolTable toolSymbols() {
    // Bound once, on the first call, which requires the shared object to outlive every later call.
    // The table itself takes copies of these two functions.
    static const Drawing& gear = sharedDrawings().gear;
    static const Drawing& clockwise = sharedDrawings().clockwise;
    return {
        {"hand.draw.fill",
         {"input-mouse",
          [](QPainter& p) {
              p.setPen(strokePen());
              // One closed line draws the whole hand. It goes up and down each finger, and
              // neighbours share an edge: after the finger from x = 8 to 10 it climbs again at x =
              // 10 for the next one. The first point is repeated at the end to close the outline.
              polyline(p, {{7, 16},
                           {5, 10},
                           {7, 9},
                           {8, 12},
                           {8, 4},
                           {10, 4},
                           {10, 10},
                           {10, 3},
                           {12, 3},
                           {12, 10},
                           {12, 4},
                           {14, 4},
                           {14, 11},
                           {14, 7},
                           {16, 7},
                           {16, 13},
                           {13, 17},
                           {7, 16}});
          }}},
        {"pencil.tip",
         {"document-edit",
          [](QPainter& p) {
              p.setPen(strokePen());
              polyline(p, {{4, 16}, {5, 12}, {13, 4}, {16, 7}, {8, 15}, {4, 16}});
              // The band across the pencil ends on both long edges: (11, 6) lies on the edge where
              // x + y = 17, (14, 9) on the one where x + y = 23. Points off those sums would stick
              // out or fall short.
              polyline(p, {{11, 6}, {14, 9}});
          }}},
        {"line.diagonal",
         {"draw-line",
          [](QPainter& p) {
              p.setPen(strokePen(1.8));
              p.drawLine(QPointF(4, 16), QPointF(16, 4));
          }}},
        {"arrow.up.right",
         {"go-up",
          [](QPainter& p) {
              p.setPen(strokePen(1.8));
              p.drawLine(QPointF(5, 15), QPointF(15, 5));
              polyline(p, {{8, 5}, {15, 5}, {15, 12}});
          }}},
        {"rectangle",
         {"draw-rectangle",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              p.drawRoundedRect(QRectF(3, 5, 14, 10), 1.5, 1.5);
          }}},
        {"circle",
         {"draw-circle",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              p.drawEllipse(QRectF(3.5, 3.5, 13, 13));
          }}},
        {"number.circle",
         {"format-list-ordered",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(3, 3, 14, 14));
              polyline(p, {{8.5, 7}, {10.5, 5.8}, {10.5, 14}});
          }}},
        {"highlighter",
         {"format-text-highlight",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{6, 13}, {13, 4}, {16, 7}, {9, 16}, {6, 13}});
              // The nib reuses the corners (6, 13) and (9, 16) of the body, so the two outlines
              // join without a gap. Move them in both lines together.
              polyline(p, {{6, 13}, {4, 17}, {9, 16}});
          }}},
        {"ellipsis.circle",
         {"view-more",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              // The ring needs a pen and no brush, the dots the opposite. With the pen left on,
              // each dot would grow from a radius of 1.1 to 1.8.
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              // The middle value is written 10.0 since the braces must hold one type for the loop
              // to deduce; a plain 10 among doubles fails to compile.
              for (qreal x : {6.5, 10.0, 13.5})
                  p.drawEllipse(QPointF(x, 10), 1.1, 1.1);
          }}},
        {"xmark",
         {"window-close",
          [](QPainter& p) {
              p.setPen(strokePen(1.8));
              p.drawLine(QPointF(5, 5), QPointF(15, 15));
              p.drawLine(QPointF(15, 5), QPointF(5, 15));
          }}},
        {"plus",
         {"list-add",
          [](QPainter& p) {
              p.setPen(strokePen(1.8));
              p.drawLine(QPointF(10, 4), QPointF(10, 16));
              p.drawLine(QPointF(4, 10), QPointF(16, 10));
          }}},
        {"plus.rectangle",
         {"list-add",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 2, 2);
              p.drawLine(QPointF(10, 7), QPointF(10, 13));
              p.drawLine(QPointF(7, 10), QPointF(13, 10));
          }}},
        {"minus",
         {"list-remove",
          [](QPainter& p) {
              p.setPen(strokePen(1.8));
              p.drawLine(QPointF(4, 10), QPointF(16, 10));
          }}},
        {"trash",
         {"edit-delete",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawLine(QPointF(3.5, 5.5), QPointF(16.5, 5.5));
              polyline(p, {{8, 5.5}, {8, 3.5}, {12, 3.5}, {12, 5.5}});
              polyline(p, {{5, 5.5}, {6, 16.5}, {14, 16.5}, {15, 5.5}});
          }}},
        {"doc.on.doc",
         {"edit-copy",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(7, 6, 9, 11), 1.5, 1.5);
              // Just the edges of the rear sheet that the front one leaves in view are drawn,
              // stopping at y = 13 and x = 12, so no fill is needed to hide the rest.
              polyline(p, {{4, 13}, {4, 3}, {12, 3}});
          }}},
        {"square.and.arrow.down",
         {"document-save",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{7, 8}, {4, 8}, {4, 17}, {16, 17}, {16, 8}, {13, 8}});
              p.drawLine(QPointF(10, 2.5), QPointF(10, 12.5));
              polyline(p, {{7, 9.5}, {10, 12.5}, {13, 9.5}});
          }}},
        {"square.and.arrow.up",
         {"document-send",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{7, 8}, {4, 8}, {4, 17}, {16, 17}, {16, 8}, {13, 8}});
              p.drawLine(QPointF(10, 2.5), QPointF(10, 12.5));
              // Tray and shaft match square.and.arrow.down; only the head differs, with its tip at
              // the shaft's upper end (y = 2.5) instead of the lower one (12.5). A change to the
              // tray belongs in both.
              polyline(p, {{7, 5.5}, {10, 2.5}, {13, 5.5}});
          }}},
        {"viewfinder",
         {"camera-photo",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              polyline(p, {{3, 7}, {3, 3}, {7, 3}});
              polyline(p, {{13, 3}, {17, 3}, {17, 7}});
              polyline(p, {{17, 13}, {17, 17}, {13, 17}});
              polyline(p, {{7, 17}, {3, 17}, {3, 13}});
          }}},
        {"paintpalette",
         {"preferences-desktop-color",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              QPainterPath palette;
              palette.moveTo(10, 3);
              palette.cubicTo(4, 3, 2.5, 8, 2.5, 10.5);
              palette.cubicTo(2.5, 14.5, 6, 17, 10, 17);
              // This curve and the next cut the bay into the lower right of the palette: the
              // outline turns in from (10, 17) to (11, 14), then out again to (13, 11.5).
              palette.cubicTo(12, 17, 12, 15, 11, 14);
              palette.cubicTo(10, 12.5, 11.5, 11.5, 13, 11.5);
              palette.cubicTo(16, 11.5, 17.5, 10.5, 17.5, 8.5);
              // Ends on the starting point (10, 3), which closes the shape to the eye without
              // closeSubpath().
              palette.cubicTo(17.5, 5, 14, 3, 10, 3);
              p.drawPath(palette);
              // Set only after the outline is drawn; an earlier black brush would fill the palette
              // and swallow the paint dots.
              p.setBrush(Qt::black);
              p.setPen(Qt::NoPen);
              for (const QPointF& dot :
                   {QPointF(6.5, 9), QPointF(9, 6.2), QPointF(13, 6.5), QPointF(6.8, 13)})
                  p.drawEllipse(dot, 1.2, 1.2);
          }}},
        {"rectangle.grid.1x2",
         {"view-split-top-bottom",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(4.5, 2.5, 11, 6.5), 1.5, 1.5);
              p.drawRoundedRect(QRectF(4.5, 11, 11, 6.5), 1.5, 1.5);
          }}},
        {"pin",
         {"pin",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // A push pin: head, collar and needle.
              p.drawRoundedRect(QRectF(7, 2.5, 6, 6), 1.5, 1.5);
              p.drawLine(QPointF(5, 10.5), QPointF(15, 10.5));
              polyline(p, {{7.5, 8.5}, {6.5, 10.5}});
              polyline(p, {{12.5, 8.5}, {13.5, 10.5}});
              p.drawLine(QPointF(10, 10.5), QPointF(10, 17.5));
          }}},
        {"eyedropper",
         {"color-picker",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // The bulb at the upper right and the glass tube down to the tip.
              p.drawLine(QPointF(11, 6), QPointF(14, 9));
              p.drawEllipse(QPointF(14.5, 5.5), 2.3, 2.3);
              polyline(p, {{12.5, 7.5}, {5, 15}, {4, 16.5}, {3.5, 16.5}, {3.5, 16}, {5, 15}});
              polyline(p, {{9.5, 6.5}, {13.5, 10.5}});
          }}},
        {"square.and.pencil",
         {"document-edit",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // The frame starts at (10, 4) and stops at (16, 10), leaving its upper right corner
              // open for the pencil that crosses there.
              polyline(p,
                       {{10, 4}, {4, 4}, {3.5, 4.5}, {3.5, 16}, {4, 16.5}, {15.5, 16.5}, {16, 16}, {16, 10}});
              polyline(p, {{9, 11.5}, {9.5, 9}, {15.5, 3}, {17.5, 5}, {11.5, 11}, {9, 11.5}});
          }}},
        {"crop",
         {"transform-crop",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              // Two angles cross at (5.5, 5.5) and (14.5, 14.5), which makes a square of 9 units
              // with every end running 3 units past the crossing.
              polyline(p, {{5.5, 2.5}, {5.5, 14.5}, {17.5, 14.5}});
              polyline(p, {{2.5, 5.5}, {14.5, 5.5}, {14.5, 17.5}});
          }}},
        {"doc",
         {"text-x-generic",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // The sheet and its folded corner are one line. After going round it returns to
              // (11.5, 2.5), then drops to (11.5, 6.5) and across to (15.5, 6.5) for the fold.
              polyline(p, {{11.5, 2.5},
                           {5, 2.5},
                           {4.5, 3},
                           {4.5, 17},
                           {5, 17.5},
                           {15, 17.5},
                           {15.5, 17},
                           {15.5, 6.5},
                           {11.5, 2.5},
                           {11.5, 6.5},
                           {15.5, 6.5}});
          }}},
        {"slider.horizontal.3",
         {"configure",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              for (qreal y : {5.0, 10.0, 15.0})
                  p.drawLine(QPointF(3, y), QPointF(17, y));
              // The tracks are already down at this point: the filled knobs must come after them,
              // or the lines would run across the knobs.
              p.setBrush(Qt::white);
              p.drawEllipse(QPointF(13, 5), 2, 2);
              p.drawEllipse(QPointF(7, 10), 2, 2);
              p.drawEllipse(QPointF(11, 15), 2, 2);
          }}},
        {"photo",
         {"image-x-generic",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 1.5, 1.5);
              polyline(p, {{4, 14}, {8, 9.5}, {11, 12.5}, {13, 10.5}, {16, 13.5}});
              p.drawEllipse(QPointF(13, 7.5), 1.2, 1.2);
          }}},
        {"star.fill",
         {"starred",
          [](QPainter& p) {
              QPainterPath star;
              // Ten points, outer and inner in turn, mirrored about x = 10 (12.2 and 7.8, 17.3 and
              // 2.7). The star entry strokes the same points, so edit both lists together.
              star.moveTo(10, 2.5);
              star.lineTo(12.2, 7.3);
              star.lineTo(17.3, 7.7);
              star.lineTo(13.4, 11.1);
              star.lineTo(14.6, 16.2);
              star.lineTo(10, 13.5);
              star.lineTo(5.4, 16.2);
              star.lineTo(6.6, 11.1);
              star.lineTo(2.7, 7.7);
              star.lineTo(7.8, 7.3);
              star.closeSubpath();
              // With no pen the fill ends exactly at the path, whereas the outlined star reaches
              // 0.7 further, half of its 1.4 pen.
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawPath(star);
          }}},
        {"star",
         {"non-starred",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{10, 2.5},
                           {12.2, 7.3},
                           {17.3, 7.7},
                           {13.4, 11.1},
                           {14.6, 16.2},
                           {10, 13.5},
                           {5.4, 16.2},
                           {6.6, 11.1},
                           {2.7, 7.7},
                           {7.8, 7.3},
                           {10, 2.5}});
          }}},
        {"gearshape", {"preferences-system", gear}},
        {"magnifyingglass",
         {"edit-find",
          [](QPainter& p) {
              p.setPen(strokePen(1.6));
              p.drawEllipse(QPointF(8.5, 8.5), 5, 5);
              // The lens has its centre at (8.5, 8.5) and a radius of 5. The handle starts about
              // 5.2 from the centre, within the rim's stroke, which reaches 5.8, so the two touch.
              p.drawLine(QPointF(12.2, 12.2), QPointF(16.5, 16.5));
          }}},
        {"folder",
         {"folder",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(
                  p, {{2.5, 15.5}, {2.5, 4.5}, {8, 4.5}, {9.5, 6.5}, {17.5, 6.5}, {17.5, 15.5}, {2.5, 15.5}});
          }}},
        {"arrow.uturn.backward",
         {"edit-undo",
          [](QPainter& p) {
              p.setPen(strokePen(1.6));
              QPainterPath path;
              path.moveTo(5, 8);
              path.lineTo(12, 8);
              // The control points at x = 18 only pull the curve; the turn itself reaches (12 + 3
              // x 18 + 3 x 18 + 12) / 8 = 16.5.
              path.cubicTo(18, 8, 18, 16, 12, 16);
              path.lineTo(8, 16);
              p.drawPath(path);
              polyline(p, {{8, 5}, {5, 8}, {8, 11}});
          }}},
        {"arrow.uturn.forward",
         {"edit-redo",
          [](QPainter& p) {
              p.setPen(strokePen(1.6));
              QPainterPath path;
              // The undo drawing mirrored, x becoming 20 - x: the tip moves from 5 to 15 and the
              // control points from 18 to 2. Keep the pair in step.
              path.moveTo(15, 8);
              path.lineTo(8, 8);
              path.cubicTo(2, 8, 2, 16, 8, 16);
              path.lineTo(12, 16);
              p.drawPath(path);
              polyline(p, {{12, 5}, {15, 8}, {12, 11}});
          }}},
        {"eye",
         {"view-visible",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              QPainterPath lid;
              lid.moveTo(2.5, 10);
              // Same lids as in eye.slash. They run between y = 6 and y = 14, halfway to their
              // control points, which leaves room for a pupil of radius 2.6 round (10, 10).
              lid.quadTo(10, 2, 17.5, 10);
              lid.quadTo(10, 18, 2.5, 10);
              p.drawPath(lid);
              p.drawEllipse(QPointF(10, 10), 2.6, 2.6);
          }}},
        {"paintbrush",
         {"draw-brush",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{16.5, 3.5}, {9.5, 11}, {11.5, 13}, {16.5, 3.5}});
              QPainterPath tip;
              tip.moveTo(9, 11.5);
              tip.cubicTo(5.5, 11.5, 6, 15, 3.5, 16.5);
              tip.cubicTo(8, 17.5, 11.5, 16, 11, 13.5);
              p.drawPath(tip);
          }}},
        {"house",
         {"go-home",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{2.5, 10}, {10, 3}, {17.5, 10}});
              // The walls start at y = 8.5, just below the roof line, which passes about 8.1 at x
              // = 4.5, so the strokes touch. The doorway is part of the same line, which is why
              // the floor breaks between 8.5 and 11.5.
              polyline(p, {{4.5, 8.5},
                           {4.5, 17},
                           {8.5, 17},
                           {8.5, 12},
                           {11.5, 12},
                           {11.5, 17},
                           {15.5, 17},
                           {15.5, 8.5}});
          }}},
        {"macwindow",
         {"window-new",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 3.5, 15, 13), 2, 2);
              p.drawLine(QPointF(2.5, 7.5), QPointF(17.5, 7.5));
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              // The dots sit on y = 5.5, midway between the window's top at 3.5 and the bar at
              // 7.5. Steps of 2.3 against a width of 1.6 leave 0.7 between them.
              for (qreal x : {5.0, 7.3, 9.6})
                  p.drawEllipse(QPointF(x, 5.5), 0.8, 0.8);
          }}},
        {"display",
         {"video-display",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 3.5, 15, 10), 1.5, 1.5);
              p.drawLine(QPointF(10, 13.5), QPointF(10, 16.5));
              p.drawLine(QPointF(6.5, 16.5), QPointF(13.5, 16.5));
          }}},
        {"display.2",
         {"video-display",
          [](QPainter& p) {
              p.setPen(strokePen(1.3));
              p.drawRoundedRect(QRectF(6, 2.5, 11.5, 8), 1.2, 1.2);
              p.setBrush(Qt::white);
              // Drawn second with a brush set, so it covers the part of the rear screen it
              // overlaps. Swapping the two would put the wrong screen in front.
              p.drawRoundedRect(QRectF(2.5, 6.5, 11.5, 8), 1.2, 1.2);
              // The stand is centred under the front screen alone: 2.5 + 11.5 / 2 = 8.25.
              p.drawLine(QPointF(8.25, 14.5), QPointF(8.25, 17));
              p.drawLine(QPointF(5.5, 17), QPointF(11, 17));
          }}},
        {"doc.on.clipboard",
         {"edit-paste",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // The board's top edge is left open from x = 7 to 13, the exact width of the clip
              // drawn next, so no line passes behind the clip.
              polyline(p, {{7, 4}, {4, 4}, {4, 17.5}, {16, 17.5}, {16, 4}, {13, 4}});
              p.drawRoundedRect(QRectF(7, 2.5, 6, 3), 1, 1);
              for (qreal y : {9.0, 12.0, 15.0})
                  p.drawLine(QPointF(7, y), QPointF(13, y));
          }}},
        {"clock.arrow.circlepath",
         {"document-open-recent",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // From 200 degrees, just below the left end, clockwise over the top to the bottom at
              // 270, leaving 70 degrees open at the lower left. The head sits by the starting end
              // and points down, so the arrow reads as turning back.
              p.drawArc(QRectF(3.5, 3.5, 13, 13), 200 * 16, -290 * 16);
              polyline(p, {{2.5, 9}, {4, 11.5}, {6, 9.5}});
              polyline(p, {{10, 6.5}, {10, 10}, {12.5, 11.5}});
          }}},
        {"arrow.clockwise", {"view-refresh", clockwise}},
        {"arrow.triangle.2.circlepath",
         {"view-refresh",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // Two arcs of 150 degrees, from 20 to 170 and from 200 to 350, leave two gaps of 30
              // degrees. The heads sit at the arcs' starting ends, so the pair reads clockwise
              // although the spans are positive.
              p.drawArc(QRectF(3.5, 3.5, 13, 13), 20 * 16, 150 * 16);
              p.drawArc(QRectF(3.5, 3.5, 13, 13), 200 * 16, 150 * 16);
              polyline(p, {{14.5, 5.5}, {16.4, 8.5}, {18.2, 5.8}});
              // The first head turned by half round (10, 10): (16.4, 8.5) becomes (3.6, 11.5).
              polyline(p, {{5.5, 14.5}, {3.6, 11.5}, {1.8, 14.2}});
          }}},
        {"rotate.right",
         {"object-rotate-right",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRect(QRectF(3, 9, 9, 8));
              // Centred on (12, 8) with radius 5; the arc goes clockwise from 150 degrees over the
              // top and ends at (17, 8), where the head's tip meets it.
              p.drawArc(QRectF(7, 3, 10, 10), 150 * 16, -150 * 16);
              polyline(p, {{15, 6}, {17, 8.3}, {19, 6}});
          }}},
        {"arrow.forward",
         {"go-next",
          [](QPainter& p) {
              p.setPen(strokePen(1.8));
              p.drawLine(QPointF(3.5, 10), QPointF(16, 10));
              polyline(p, {{11, 5}, {16, 10}, {11, 15}});
          }}},
        {"forward.end",
         {"go-last",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // Pen and brush are both on: the triangle is filled and widened by the stroke, and
              // the bar after it still has a pen to be drawn with.
              p.setBrush(Qt::black);
              QPolygonF triangle({{4, 4.5}, {13, 10}, {4, 15.5}});
              p.drawPolygon(triangle);
              p.drawLine(QPointF(15.5, 4.5), QPointF(15.5, 15.5));
          }}},
        {"arrow.up.left.and.arrow.down.right",
         {"view-fullscreen",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              p.drawLine(QPointF(4, 4), QPointF(16, 16));
              polyline(p, {{4, 9}, {4, 4}, {9, 4}});
              polyline(p, {{11, 16}, {16, 16}, {16, 11}});
          }}},
        {"checkmark.circle",
         {"emblem-default",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              polyline(p, {{6.5, 10.2}, {9, 12.8}, {13.8, 7.2}});
          }}},
        {"checkmark.circle.fill",
         {"emblem-default",
          [](QPainter& p) {
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              // Clear mode erases wherever the tick's stroke falls, whatever the pen's colour, so
              // the tick becomes a see-through cut in the disc. The disc has to be painted first,
              // and the target needs an alpha channel. The mode stays set on the painter
              // afterwards.
              p.setCompositionMode(QPainter::CompositionMode_Clear);
              p.setPen(strokePen(1.6));
              polyline(p, {{6.5, 10.2}, {9, 12.8}, {13.8, 7.2}});
          }}},
        {"checkmark.square",
         {"checkbox",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(3, 3, 14, 14), 2.5, 2.5);
              // The tick uses the same three points as both round check marks, which keeps it in
              // one place when the pictures are swapped for each other.
              polyline(p, {{6.5, 10.2}, {9, 12.8}, {13.8, 7.2}});
          }}},
        {"minus.circle",
         {"list-remove",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
          }}},
        {"questionmark.circle",
         {"help-about",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              QPainterPath hook;
              hook.moveTo(7.6, 8);
              // The hook peaks at (8 + 3 x 5 + 3 x 5 + 8) / 8 = 5.75, below its control points at
              // 5. The second curve then brings it back to the middle and ends at y = 12, above
              // the dot's upper edge at 13.4.
              hook.cubicTo(7.6, 5, 12.4, 5, 12.4, 8);
              hook.cubicTo(12.4, 10, 10, 10, 10, 12);
              p.drawPath(hook);
              // Turned off so that the dot keeps its radius of 0.9 and does not close the gap to
              // the hook.
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawEllipse(QPointF(10, 14.3), 0.9, 0.9);
          }}},
        {"pause.circle",
         {"media-playback-pause",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              // The bars stand 1.7 to either side of the ring's centre at x = 10; shift both by
              // the same amount to keep them centred.
              p.drawLine(QPointF(8.3, 7), QPointF(8.3, 13));
              p.drawLine(QPointF(11.7, 7), QPointF(11.7, 13));
          }}},
    };
}

} // namespace zavo::symbolIcons
