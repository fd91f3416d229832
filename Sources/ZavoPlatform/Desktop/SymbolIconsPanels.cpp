// The symbols of the cards, inspectors and windows besides the editor, and of the settings page.
#include "Desktop/SymbolIconsTable.h"

#include <QPainterPath>
#include <QPolygonF>

namespace zavo::symbolIcons {

// Builds a fresh map on each call, pairing a symbol name with a theme icon name and a function
// able to draw the picture. Nothing is painted here: the functions run later, when handed a
// painter. The drawings written out in place capture nothing and set their own pen, while a few
// entries copy one from sharedDrawings(). Many set no brush, so they stay outlines only if the
// painter arrives without one, and several leave a changed pen or brush behind. Names must be
// unique, as a map keeps one entry per key and drops a repeated name without an error.
SymbolTable panelSymbols() {
    // These references are bound on the first call and reused by later ones, so the object behind
    // sharedDrawings() must stay alive. The entries below hold their own copies of the functions.
    static const Drawing& pause = sharedDrawings().pause;
    static const Drawing& play = sharedDrawings().play;
    static const Drawing& layers = sharedDrawings().layers;
    static const Drawing& outOfSquare = sharedDrawings().outOfSquare;
    return {
        // The reading reminder card's commands.
        {"power",
         {"system-shutdown",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              // Qt counts arc angles in sixteenths of a degree from three o'clock, positive spans
              // turning counter-clockwise. From 60 degrees, a span of -300 runs clockwise round
              // the bottom to 120 degrees and leaves a 60 degree gap at the top for the upright
              // stroke.
              p.drawArc(QRectF(3.5, 4, 13, 13), 60 * 16, -300 * 16);
              p.drawLine(QPointF(10, 2.5), QPointF(10, 9.5));
          }}},
        {"pause", {"media-playback-pause", pause}},
        {"play", {"media-playback-start", play}},
        {"book",
         {"accessories-dictionary",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // Both halves start and end on the spine at x = 10. The right page is the left one
              // mirrored, x becoming 20 - x (6.5 to 13.5, 2.5 to 17.5), so a change to one side
              // needs the same on the other.
              polyline(p, {{10, 5.5}, {6.5, 4}, {2.5, 4}, {2.5, 15.5}, {6.5, 15.5}, {10, 17}});
              polyline(p, {{10, 5.5}, {13.5, 4}, {17.5, 4}, {17.5, 15.5}, {13.5, 15.5}, {10, 17}});
              p.drawLine(QPointF(10, 5.5), QPointF(10, 17));
          }}},
        {"arrow.left.and.right",
         {"zoom-fit-width",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              p.drawLine(QPointF(3, 10), QPointF(17, 10));
              polyline(p, {{6.5, 6.5}, {3, 10}, {6.5, 13.5}});
              polyline(p, {{13.5, 6.5}, {17, 10}, {13.5, 13.5}});
          }}},
        {"plus.magnifyingglass",
         {"zoom-in",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // The lens is 10.5 wide from 3, so its centre is 3 + 5.25 = 8.25, where the two
              // strokes of the plus cross. The handle starts at (12, 12), about 5.3 from that
              // centre, and so meets the rim.
              p.drawEllipse(QRectF(3, 3, 10.5, 10.5));
              p.drawLine(QPointF(12, 12), QPointF(17, 17));
              p.drawLine(QPointF(5.5, 8.25), QPointF(11, 8.25));
              p.drawLine(QPointF(8.25, 5.5), QPointF(8.25, 11));
          }}},
        {"minus.magnifyingglass",
         {"zoom-out",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(3, 3, 10.5, 10.5));
              p.drawLine(QPointF(12, 12), QPointF(17, 17));
              p.drawLine(QPointF(5.5, 8.25), QPointF(11, 8.25));
          }}},
        {"lock.shield",
         {"security-high",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{10, 2.5}, {16, 5}, {16, 10}, {10, 17.5}, {4, 10}, {4, 5}, {10, 2.5}});
              p.drawRect(QRectF(7.5, 9, 5, 4));
              // The upper half of an ellipse centred on (10, 9): it ends at x = 8.3 and 11.7 on y
              // = 9, exactly the top edge of the lock's body.
              p.drawArc(QRectF(8.3, 6.5, 3.4, 5), 0, 180 * 16);
          }}},
        {"exclamationmark.shield",
         {"security-low",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{10, 2.5}, {16, 5}, {16, 10}, {10, 17.5}, {4, 10}, {4, 5}, {10, 2.5}});
              p.drawLine(QPointF(10, 6.5), QPointF(10, 10.5));
              // Without a pen the dot keeps its radius of 0.9; with the 1.4 pen still on, half the
              // pen width would be added and make it 1.6.
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawEllipse(QPointF(10, 13), 0.9, 0.9);
          }}},
        {"doc.badge.plus",
         {"document-new",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // The outline is left open from (14.5, 10) to (11, 17), so that the plus centred on
              // (15, 15) does not run into the sheet's edge.
              polyline(p, {{11, 17}, {4, 17}, {4, 3}, {10.5, 3}, {14.5, 7}, {14.5, 10}});
              p.drawLine(QPointF(15, 12), QPointF(15, 18));
              p.drawLine(QPointF(12, 15), QPointF(18, 15));
          }}},
        {"doc.text",
         {"text-x-generic",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{4, 3}, {11.5, 3}, {16, 7.5}, {16, 17}, {4, 17}, {4, 3}});
              // All values are written as doubles because the loop deduces one element type from
              // the braces: 14 beside 11.5 would not compile.
              for (qreal y : {9.0, 11.5, 14.0})
                  p.drawLine(QPointF(7, y), QPointF(13, y));
          }}},
        {"doc.richtext",
         {"text-x-generic",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{4, 3}, {11.5, 3}, {16, 7.5}, {16, 17}, {4, 17}, {4, 3}});
              // This peak stands in place of the upper text lines and sets the picture apart from
              // doc.text. Both names ask for the same theme icon, so they differ only when drawn.
              polyline(p, {{7, 11}, {9, 8.5}, {11, 11}});
              for (qreal y : {13.5, 15.0})
                  p.drawLine(QPointF(7, y), QPointF(13, y));
          }}},
        {"list.number",
         {"format-list-ordered",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              for (qreal y : {5.0, 10.0, 15.0})
                  p.drawLine(QPointF(8, y), QPointF(17, y));
              // The digits 1, 2 and 3 are drawn as lines, not as text, so no font is involved. The
              // thinner pen keeps their strokes apart, and each digit is centred on its row: the 2
              // runs from y = 8.8 to 11.2 round the row at 10.
              p.setPen(strokePen(1.1));
              polyline(p, {{2.8, 4}, {4, 3.3}, {4, 6.5}});
              polyline(p, {{2.8, 8.8}, {4.8, 8.8}, {2.8, 11.2}, {4.9, 11.2}});
              polyline(p, {{2.8, 13.5}, {4.8, 13.5}, {3.6, 15}, {4.8, 16.5}, {2.8, 16.5}});
          }}},
        {"list.bullet.rectangle",
         {"view-list-details",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 3.5, 15, 13), 2, 2);
              for (qreal y : {7.5, 10.0, 12.5})
                  p.drawLine(QPointF(8, y), QPointF(14.5, y));
              // The bullets need no pen and a brush, the lines the reverse, hence two loops. Their
              // lists of heights must stay equal or bullets and lines drift apart.
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              for (qreal y : {7.5, 10.0, 12.5})
                  p.drawEllipse(QPointF(5.7, y), 0.8, 0.8);
          }}},
        {"photo.badge.plus",
         {"insert-image",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{11, 16}, {2.5, 16}, {2.5, 4}, {15.5, 4}, {15.5, 10}});
              polyline(p, {{2.5, 13.5}, {6.5, 9}, {10, 12.5}});
              p.drawEllipse(QPointF(11.5, 7.5), 1.3, 1.3);
              p.drawLine(QPointF(15.5, 12.5), QPointF(15.5, 18.5));
              p.drawLine(QPointF(12.5, 15.5), QPointF(18.5, 15.5));
          }}},
        {"photo.on.rectangle.angled",
         {"image-x-generic",
          [](QPainter& p) {
              p.setPen(strokePen(1.3));
              // Only the part of the tilted picture that shows is drawn. The line stops at (4, 6),
              // above the front frame's top at 7, and at (16, 11.6), right of its edge at 15, so
              // nothing has to be covered.
              polyline(p, {{4, 6}, {15.5, 2.5}, {18, 11}, {16, 11.6}});
              p.drawRect(QRectF(2, 7, 13, 10));
              polyline(p, {{2, 15}, {6, 11}, {9.5, 14.5}, {11.5, 12.5}, {15, 16}});
          }}},
        {"photo.stack",
         {"folder-pictures",
          [](QPainter& p) {
              p.setPen(strokePen(1.3));
              // The sheets behind widen towards the front, 9, 12 and then 15 units, all centred on
              // x = 10, which gives the stack its depth.
              p.drawLine(QPointF(5.5, 3), QPointF(14.5, 3));
              p.drawLine(QPointF(4, 5.5), QPointF(16, 5.5));
              p.drawRoundedRect(QRectF(2.5, 8, 15, 9.5), 1.5, 1.5);
              polyline(p, {{2.5, 15.5}, {7, 11.5}, {10.5, 14.5}, {13, 12.5}, {17.5, 16}});
          }}},
        {"rectangle.inset.filled",
         {"zoom-fit-best",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 3.5, 15, 13), 2, 2);
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              // The filled part lies 3 units inside the frame on every side (5.5 against 2.5, 6.5
              // against 3.5). Half the frame's 1.4 pen takes 0.7 of that, leaving a clear gap of
              // 2.3.
              p.drawRoundedRect(QRectF(5.5, 6.5, 9, 7), 1, 1);
          }}},
        {"rectangle.portrait",
         {"document-page-setup",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              p.drawRoundedRect(QRectF(5, 2.5, 10, 15), 1.5, 1.5);
          }}},
        {"square.3.layers.3d", {"view-list-icons", layers}},
        {"square.stack.badge.plus",
         {"list-add",
          [](QPainter& p) {
              p.setPen(strokePen(1.3));
              polyline(p, {{5, 4.5}, {5, 2.5}, {15.5, 2.5}, {15.5, 9}});
              polyline(p, {{11, 15.5}, {2.5, 15.5}, {2.5, 6}, {13, 6}, {13, 10}});
              p.drawLine(QPointF(15.5, 12.5), QPointF(15.5, 18.5));
              p.drawLine(QPointF(12.5, 15.5), QPointF(18.5, 15.5));
          }}},
        {"text.viewfinder",
         {"edit-select-text",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{3, 7}, {3, 3}, {7, 3}});
              polyline(p, {{13, 3}, {17, 3}, {17, 7}});
              polyline(p, {{17, 13}, {17, 17}, {13, 17}});
              polyline(p, {{7, 17}, {3, 17}, {3, 13}});
              for (qreal y : {8.0, 10.5})
                  p.drawLine(QPointF(6.5, y), QPointF(13.5, y));
              p.drawLine(QPointF(6.5, 13), QPointF(11, 13));
          }}},
        {"clock",
         {"appointment-soon",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QPointF(10, 10), 7, 7);
              polyline(p, {{10, 5.5}, {10, 10}, {13, 12}});
          }}},
        // The layer inspector's row and action symbols.
        {"eye.slash",
         {"view-hidden",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              QPainterPath lid;
              lid.moveTo(2.5, 10);
              // The control point pulls the curve without lying on it: with ends at y = 10 and
              // control at 2, the lid peaks at 10 / 4 + 2 / 2 + 10 / 4 = 6. The lower curve
              // mirrors this and reaches 14.
              lid.quadTo(10, 2, 17.5, 10);
              lid.quadTo(10, 18, 2.5, 10);
              p.drawPath(lid);
              p.drawLine(QPointF(4, 16), QPointF(16, 4));
          }}},
        {"lock.fill",
         {"object-locked",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{6.5, 9}, {6.5, 6.5}, {8, 4}, {12, 4}, {13.5, 6.5}, {13.5, 9}});
              // Set after the shackle, so that the fill is there for the body alone; the pen stays
              // on and widens the body by 0.7 all round.
              p.setBrush(Qt::black);
              p.drawRoundedRect(QRectF(4.5, 9, 11, 8), 1.5, 1.5);
          }}},
        {"lock.open",
         {"object-unlocked",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // The right leg ends at y = 6, three units above the body's top at 9, while in
              // lock.fill it reaches 9. That gap is what shows the lock as open.
              polyline(p, {{6.5, 9}, {6.5, 6.5}, {8, 4}, {12, 4}, {13.5, 6}});
              p.drawRoundedRect(QRectF(4.5, 9, 11, 8), 1.5, 1.5);
          }}},
        {"zavo.layer-clear-selection",
         {"checkbox",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 2.5, 2.5);
          }}},
        {"arrow.up",
         {"go-up",
          [](QPainter& p) {
              p.setPen(strokePen(1.6));
              p.drawLine(QPointF(10, 16), QPointF(10, 4));
              polyline(p, {{5, 9}, {10, 4}, {15, 9}});
          }}},
        {"arrow.down",
         {"go-down",
          [](QPainter& p) {
              p.setPen(strokePen(1.6));
              p.drawLine(QPointF(10, 4), QPointF(10, 16));
              polyline(p, {{5, 11}, {10, 16}, {15, 11}});
          }}},
        // The stitching window's reverse order and reset crop commands.
        {"arrow.up.arrow.down",
         {"object-flip-vertical",
          [](QPainter& p) {
              p.setPen(strokePen(1.6));
              p.drawLine(QPointF(6.5, 16), QPointF(6.5, 4));
              polyline(p, {{3, 7.5}, {6.5, 4}, {10, 7.5}});
              // The second arrow is the first turned by half round (10, 10): (6.5, 4) becomes
              // (13.5, 16). Moving one means moving the other by the same rule.
              p.drawLine(QPointF(13.5, 4), QPointF(13.5, 16));
              polyline(p, {{10, 12.5}, {13.5, 16}, {17, 12.5}});
          }}},
        {"crop.rotate",
         {"transform-crop",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{6.5, 5}, {6.5, 13.5}, {15, 13.5}});
              polyline(p, {{4, 7.5}, {12.5, 7.5}, {12.5, 16}});
              // Runs clockwise from the left end (11, 5) over the top and stops 240 degrees on, at
              // the lower right. The arrowhead sits on the starting end, so the arrow itself reads
              // counter-clockwise.
              p.drawArc(QRectF(11, 1.5, 7, 7), 180 * 16, -240 * 16);
              polyline(p, {{9.5, 3.2}, {11, 5}, {12.8, 3.4}});
          }}},
        // The update window's download and open commands.
        {"arrow.down.to.line",
         {"go-bottom",
          [](QPainter& p) {
              p.setPen(strokePen(1.6));
              p.drawLine(QPointF(10, 3), QPointF(10, 13));
              polyline(p, {{5.5, 8.5}, {10, 13}, {14.5, 8.5}});
              p.drawLine(QPointF(4, 16.5), QPointF(16, 16.5));
          }}},
        {"arrow.up.forward.square", {"document-open", outOfSquare}},
        {"plus.square.on.square",
         {"edit-copy",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // Only the two edges of the rear square that stick out are drawn, so the front one
              // needs no fill to hide it.
              polyline(p, {{3.5, 13}, {3.5, 3.5}, {13, 3.5}});
              p.drawRoundedRect(QRectF(6.5, 6.5, 10, 10), 2, 2);
              p.drawLine(QPointF(11.5, 9), QPointF(11.5, 14));
              p.drawLine(QPointF(9, 11.5), QPointF(14, 11.5));
          }}},
        // The settings page's categories.
        {"keyboard",
         {"input-keyboard",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 5.5, 15, 10), 2, 2);
              // The keys are bare points, so their size comes from the pen width of 1.4 and
              // changes with it.
              for (qreal x : {5.5, 8.5, 11.5, 14.5})
                  p.drawPoint(QPointF(x, 8.5));
              p.drawLine(QPointF(6.5, 12.5), QPointF(13.5, 12.5));
          }}},
        {"hand.raised",
         {"security-medium",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{6, 11}, {6, 5}, {7.5, 3.5}, {9, 5}, {9, 10}});
              polyline(p, {{9, 5}, {10.5, 3}, {12, 4.5}, {12, 10}});
              polyline(p, {{12, 5.5}, {13.5, 4.5}, {15, 6}, {15, 12}});
              // Closes the hand: it leaves the first finger's foot at (6, 11), goes round thumb
              // and palm, and ends at (15, 12), where the last finger stopped. The fingers share
              // their edges at x = 9 and x = 12.
              polyline(p, {{6, 11}, {4, 9.5}, {3, 10.5}, {6.5, 16}, {13, 17}, {15, 14}, {15, 12}});
          }}},
        // The settings page's entries to the banner, the reading reminders and the default frame.
        {"megaphone",
         {"preferences-desktop-notification",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              QPolygonF horn;
              horn << QPointF(3, 8) << QPointF(8, 8) << QPointF(16, 4) << QPointF(16, 16) << QPointF(8, 12)
                   << QPointF(3, 12);
              p.drawPolygon(horn);
              // Both ends lie on the horn's lower outline. The slanted edge from (8, 12) to (16,
              // 16) passes y = 12.4 at x = 8.8, so a reshaped horn needs new end points here.
              polyline(p, {{6, 12}, {7, 16.5}, {9.5, 16.5}, {8.8, 12.4}});
          }}},
        {"square.dashed",
         {"image-x-generic",
          [](QPainter& p) {
              QPen pen = strokePen(1.4);
              // Caps other than flat lengthen each dash by half the pen width at both ends. The
              // pattern counts in pen widths, so a gap is 1.6 x 1.4 = 2.24 units, and such caps
              // would eat 1.4 of it.
              pen.setCapStyle(Qt::FlatCap);
              pen.setDashPattern({2.2, 1.6});
              p.setPen(pen);
              p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 2, 2);
          }}},
    };
}

} // namespace zavo::symbolIcons
