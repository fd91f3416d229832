#include "Desktop/SymbolIcons.h"

#include <QIcon>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <functional>
#include <map>

namespace zavo {

namespace {

// A name missing from the table leaves a button or menu item without its icon, which nobody notices in a
// crowded window: it is said aloud, and the widget tests fail on it.
Q_LOGGING_CATEGORY(symbolIconsLog, "zavo.symbols")

using Drawing = std::function<void(QPainter&)>;

struct SymbolEntry {
    const char* themeName;
    Drawing draw;
};

QPen strokePen(qreal width = 1.6) {
    return QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void polyline(QPainter& p, std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    p.drawPath(path);
}

// One table: symbol name, theme icon, stand-in drawing on a 20 x 20 grid with y growing downward.
const std::map<QString, SymbolEntry>& table() {
    // Drawings that more than one name shows.
    static const Drawing gear = [](QPainter& p) {
        p.setPen(strokePen(1.4));
        p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
        p.drawEllipse(QPointF(10, 10), 6, 6);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(10, 10);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, -6), QPointF(0, -8));
            p.restore();
        }
    };
    static const Drawing pause = [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(5, 4, 3.5, 12), 1, 1);
        p.drawRoundedRect(QRectF(11.5, 4, 3.5, 12), 1, 1);
    };
    static const Drawing play = [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(6, 3.5), QPointF(16, 10), QPointF(6, 16.5)}));
    };
    static const Drawing layers = [](QPainter& p) {
        p.setPen(strokePen(1.3));
        polyline(p, {{10, 2.5}, {17.5, 6}, {10, 9.5}, {2.5, 6}, {10, 2.5}});
        polyline(p, {{2.5, 9.5}, {10, 13}, {17.5, 9.5}});
        polyline(p, {{2.5, 13.5}, {10, 17}, {17.5, 13.5}});
    };
    static const Drawing clockwise = [](QPainter& p) {
        p.setPen(strokePen(1.4));
        p.drawArc(QRectF(3.5, 3.5, 13, 13), 60 * 16, -300 * 16);
        polyline(p, {{11.5, 1.8}, {14, 4.2}, {11.2, 6.2}});
    };
    static const Drawing outOfSquare = [](QPainter& p) {
        p.setPen(strokePen(1.4));
        p.drawRoundedRect(QRectF(3, 3, 14, 14), 2.5, 2.5);
        p.drawLine(QPointF(7.5, 12.5), QPointF(13, 7));
        polyline(p, {{9, 7}, {13, 7}, {13, 11}});
    };
    static const std::map<QString, SymbolEntry> entries{
        {"hand.draw.fill",
         {"input-mouse",
          [](QPainter& p) {
              p.setPen(strokePen());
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
              polyline(p, {{6, 13}, {4, 17}, {9, 16}});
          }}},
        {"ellipsis.circle",
         {"view-more",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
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
              palette.cubicTo(12, 17, 12, 15, 11, 14);
              palette.cubicTo(10, 12.5, 11.5, 11.5, 13, 11.5);
              palette.cubicTo(16, 11.5, 17.5, 10.5, 17.5, 8.5);
              palette.cubicTo(17.5, 5, 14, 3, 10, 3);
              p.drawPath(palette);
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
              polyline(p,
                       {{10, 4}, {4, 4}, {3.5, 4.5}, {3.5, 16}, {4, 16.5}, {15.5, 16.5}, {16, 16}, {16, 10}});
              polyline(p, {{9, 11.5}, {9.5, 9}, {15.5, 3}, {17.5, 5}, {11.5, 11}, {9, 11.5}});
          }}},
        {"crop",
         {"transform-crop",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              polyline(p, {{5.5, 2.5}, {5.5, 14.5}, {17.5, 14.5}});
              polyline(p, {{2.5, 5.5}, {14.5, 5.5}, {14.5, 17.5}});
          }}},
        {"doc",
         {"text-x-generic",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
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
              p.drawRoundedRect(QRectF(2.5, 6.5, 11.5, 8), 1.2, 1.2);
              p.drawLine(QPointF(8.25, 14.5), QPointF(8.25, 17));
              p.drawLine(QPointF(5.5, 17), QPointF(11, 17));
          }}},
        {"doc.on.clipboard",
         {"edit-paste",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{7, 4}, {4, 4}, {4, 17.5}, {16, 17.5}, {16, 4}, {13, 4}});
              p.drawRoundedRect(QRectF(7, 2.5, 6, 3), 1, 1);
              for (qreal y : {9.0, 12.0, 15.0})
                  p.drawLine(QPointF(7, y), QPointF(13, y));
          }}},
        {"clock.arrow.circlepath",
         {"document-open-recent",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawArc(QRectF(3.5, 3.5, 13, 13), 200 * 16, -290 * 16);
              polyline(p, {{2.5, 9}, {4, 11.5}, {6, 9.5}});
              polyline(p, {{10, 6.5}, {10, 10}, {12.5, 11.5}});
          }}},
        {"arrow.clockwise", {"view-refresh", clockwise}},
        {"arrow.triangle.2.circlepath",
         {"view-refresh",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawArc(QRectF(3.5, 3.5, 13, 13), 20 * 16, 150 * 16);
              p.drawArc(QRectF(3.5, 3.5, 13, 13), 200 * 16, 150 * 16);
              polyline(p, {{14.5, 5.5}, {16.4, 8.5}, {18.2, 5.8}});
              polyline(p, {{5.5, 14.5}, {3.6, 11.5}, {1.8, 14.2}});
          }}},
        {"rotate.right",
         {"object-rotate-right",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRect(QRectF(3, 9, 9, 8));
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
              p.setCompositionMode(QPainter::CompositionMode_Clear);
              p.setPen(strokePen(1.6));
              polyline(p, {{6.5, 10.2}, {9, 12.8}, {13.8, 7.2}});
          }}},
        {"checkmark.square",
         {"checkbox",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(3, 3, 14, 14), 2.5, 2.5);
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
              hook.cubicTo(7.6, 5, 12.4, 5, 12.4, 8);
              hook.cubicTo(12.4, 10, 10, 10, 10, 12);
              p.drawPath(hook);
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawEllipse(QPointF(10, 14.3), 0.9, 0.9);
          }}},
        {"pause.circle",
         {"media-playback-pause",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              p.drawLine(QPointF(8.3, 7), QPointF(8.3, 13));
              p.drawLine(QPointF(11.7, 7), QPointF(11.7, 13));
          }}},
        // The reading reminder card's commands.
        {"power",
         {"system-shutdown",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              p.drawArc(QRectF(3.5, 4, 13, 13), 60 * 16, -300 * 16);
              p.drawLine(QPointF(10, 2.5), QPointF(10, 9.5));
          }}},
        {"pause", {"media-playback-pause", pause}},
        {"play", {"media-playback-start", play}},
        {"book",
         {"accessories-dictionary",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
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
              p.drawArc(QRectF(8.3, 6.5, 3.4, 5), 0, 180 * 16);
          }}},
        {"exclamationmark.shield",
         {"security-low",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{10, 2.5}, {16, 5}, {16, 10}, {10, 17.5}, {4, 10}, {4, 5}, {10, 2.5}});
              p.drawLine(QPointF(10, 6.5), QPointF(10, 10.5));
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawEllipse(QPointF(10, 13), 0.9, 0.9);
          }}},
        {"doc.badge.plus",
         {"document-new",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{11, 17}, {4, 17}, {4, 3}, {10.5, 3}, {14.5, 7}, {14.5, 10}});
              p.drawLine(QPointF(15, 12), QPointF(15, 18));
              p.drawLine(QPointF(12, 15), QPointF(18, 15));
          }}},
        {"doc.text",
         {"text-x-generic",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{4, 3}, {11.5, 3}, {16, 7.5}, {16, 17}, {4, 17}, {4, 3}});
              for (qreal y : {9.0, 11.5, 14.0})
                  p.drawLine(QPointF(7, y), QPointF(13, y));
          }}},
        {"doc.richtext",
         {"text-x-generic",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{4, 3}, {11.5, 3}, {16, 7.5}, {16, 17}, {4, 17}, {4, 3}});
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
              polyline(p, {{4, 6}, {15.5, 2.5}, {18, 11}, {16, 11.6}});
              p.drawRect(QRectF(2, 7, 13, 10));
              polyline(p, {{2, 15}, {6, 11}, {9.5, 14.5}, {11.5, 12.5}, {15, 16}});
          }}},
        {"photo.stack",
         {"folder-pictures",
          [](QPainter& p) {
              p.setPen(strokePen(1.3));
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
              p.setBrush(Qt::black);
              p.drawRoundedRect(QRectF(4.5, 9, 11, 8), 1.5, 1.5);
          }}},
        {"lock.open",
         {"object-unlocked",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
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
              p.drawLine(QPointF(13.5, 4), QPointF(13.5, 16));
              polyline(p, {{10, 12.5}, {13.5, 16}, {17, 12.5}});
          }}},
        {"crop.rotate",
         {"transform-crop",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{6.5, 5}, {6.5, 13.5}, {15, 13.5}});
              polyline(p, {{4, 7.5}, {12.5, 7.5}, {12.5, 16}});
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
              polyline(p, {{6, 12}, {7, 16.5}, {9.5, 16.5}, {8.8, 12.4}});
          }}},
        {"square.dashed",
         {"image-x-generic",
          [](QPainter& p) {
              QPen pen = strokePen(1.4);
              pen.setCapStyle(Qt::FlatCap);
              pen.setDashPattern({2.2, 1.6});
              p.setPen(pen);
              p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 2, 2);
          }}},
        // Command buttons: confirming, editing, settings, selection and resets.
        {"checkmark",
         {"dialog-ok",
          [](QPainter& p) {
              p.setPen(strokePen(1.8));
              polyline(p, {{4.5, 10.5}, {8.2, 14.2}, {15.5, 5.8}});
          }}},
        {"pencil",
         {"document-edit",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{3.5, 16.5}, {4.5, 12.5}, {13.5, 3.5}, {16.5, 6.5}, {7.5, 15.5}, {3.5, 16.5}});
              p.drawLine(QPointF(4.5, 12.5), QPointF(7.5, 15.5));
              p.drawLine(QPointF(11.5, 5.5), QPointF(14.5, 8.5));
          }}},
        {"gear", {"preferences-system", gear}},
        {"square",
         {"edit-select-none",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(3, 3, 14, 14), 2.5, 2.5);
          }}},
        {"arrow.counterclockwise",
         {"edit-reset",
          [](QPainter& p) {
              // The clockwise arrow seen in a mirror.
              p.translate(20, 0);
              p.scale(-1, 1);
              clockwise(p);
          }}},
        {"arrow.left.arrow.right",
         {"object-flip-horizontal",
          [](QPainter& p) {
              p.setPen(strokePen(1.5));
              p.drawLine(QPointF(3, 6.5), QPointF(16, 6.5));
              polyline(p, {{12.5, 3}, {16, 6.5}, {12.5, 10}});
              p.drawLine(QPointF(4, 13.5), QPointF(17, 13.5));
              polyline(p, {{7.5, 10}, {4, 13.5}, {7.5, 17}});
          }}},
        {"arrow.up.right.square", {"go-jump", outOfSquare}},
        {"aspectratio",
         {"transform-scale",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 2, 2);
              polyline(p, {{5.5, 10}, {5.5, 7.5}, {8.5, 7.5}});
              polyline(p, {{14.5, 10}, {14.5, 12.5}, {11.5, 12.5}});
          }}},
        {"bookmark",
         {"bookmark-new",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{5.5, 2.5}, {14.5, 2.5}, {14.5, 17.5}, {10, 13.5}, {5.5, 17.5}, {5.5, 2.5}});
          }}},
        {"clipboard",
         {"edit-paste",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{7, 4}, {4, 4}, {4, 17.5}, {16, 17.5}, {16, 4}, {13, 4}});
              p.drawRoundedRect(QRectF(7, 2.5, 6, 3), 1, 1);
          }}},
        {"eraser",
         {"draw-eraser",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // A block of rubber lying at a slant, its worn end at the lower left.
              p.translate(10, 9.5);
              p.rotate(-45);
              p.drawRoundedRect(QRectF(-7, -3.5, 14, 7), 1.5, 1.5);
              p.drawLine(QPointF(-2, -3.5), QPointF(-2, 3.5));
          }}},
        {"text.cursor",
         {"draw-text",
          [](QPainter& p) {
              p.setPen(strokePen(1.6));
              p.drawLine(QPointF(3, 4.5), QPointF(11, 4.5));
              p.drawLine(QPointF(7, 4.5), QPointF(7, 16));
              p.setPen(strokePen(1.4));
              p.drawLine(QPointF(14.5, 3.5), QPointF(14.5, 16.5));
              p.drawLine(QPointF(13, 3.5), QPointF(16, 3.5));
              p.drawLine(QPointF(13, 16.5), QPointF(16, 16.5));
          }}},
        {"text.badge.plus",
         {"insert-text",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawLine(QPointF(3, 4.5), QPointF(14, 4.5));
              p.drawLine(QPointF(3, 8.5), QPointF(12, 8.5));
              p.drawLine(QPointF(3, 12.5), QPointF(8.5, 12.5));
              p.drawLine(QPointF(14.5, 11), QPointF(14.5, 18));
              p.drawLine(QPointF(11, 14.5), QPointF(18, 14.5));
          }}},
        {"square.3.layers", {"view-list-icons", layers}},
        // The desktop annotation page and its toolbar.
        {"cursorarrow.rays",
         {"input-mouse",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              QPolygonF arrow;
              arrow << QPointF(8.5, 8) << QPointF(8.5, 17) << QPointF(10.8, 14.8) << QPointF(12.5, 17.8)
                    << QPointF(14, 17) << QPointF(12.4, 14.1) << QPointF(15.5, 13.8);
              p.drawPolygon(arrow);
              p.drawLine(QPointF(8.5, 5), QPointF(8.5, 2.5));
              p.drawLine(QPointF(5.5, 8), QPointF(3, 8));
              p.drawLine(QPointF(6.4, 5.9), QPointF(4.6, 4.1));
              p.drawLine(QPointF(10.6, 5.9), QPointF(12.4, 4.1));
              p.drawLine(QPointF(6.4, 10.1), QPointF(4.6, 11.9));
          }}},
        {"pause.fill", {"media-playback-pause", pause}},
        {"play.fill", {"media-playback-start", play}},
        {"stop.circle",
         {"media-playback-stop",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawRoundedRect(QRectF(7, 7, 6, 6), 1, 1);
          }}},
        {"rectangle.dashed",
         {"select-rectangular",
          [](QPainter& p) {
              QPen pen = strokePen(1.4);
              pen.setCapStyle(Qt::FlatCap);
              pen.setDashPattern({2.2, 1.6});
              p.setPen(pen);
              p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 2, 2);
          }}},
        {"rectangle.on.rectangle",
         {"window-restore",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              polyline(p, {{6.5, 7.5}, {6.5, 3.5}, {17, 3.5}, {17, 12.5}, {15, 12.5}});
              p.drawRoundedRect(QRectF(3, 7.5, 12, 9), 1.5, 1.5);
          }}},
        {"sidebar.left",
         {"view-split-left-right",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 3.5, 15, 13), 2, 2);
              p.drawLine(QPointF(8, 3.5), QPointF(8, 16.5));
              p.drawLine(QPointF(4.5, 7), QPointF(6, 7));
              p.drawLine(QPointF(4.5, 9.5), QPointF(6, 9.5));
          }}},
        {"rectangle.topthird.inset.filled",
         {"view-preview",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              p.drawRoundedRect(QRectF(2.5, 3.5, 15, 13), 2, 2);
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawRoundedRect(QRectF(5, 6, 10, 3.5), 1, 1);
          }}},
    };
    return entries;
}

QImage blankImage() {
    const int pixels = static_cast<int>(SymbolIcons::side * SymbolIcons::pixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(SymbolIcons::pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QString SymbolIcons::themeName(const QString& symbolName) {
    const auto found = table().find(symbolName);
    return found == table().end() ? QString() : QString::fromLatin1(found->second.themeName);
}

QImage SymbolIcons::drawnImage(const QString& symbolName) {
    const auto found = table().find(symbolName);
    if (found == table().end())
        return {};
    QImage image = blankImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    found->second.draw(painter);
    return image;
}

namespace {

// Without a desktop naming an icon theme the toolkit falls back to "hicolor", which holds programs' own
// icons, not the generic ones asked for here; reading its large index would only delay the first window.
bool desktopNamesIconTheme() {
    const QString theme = QIcon::themeName();
    return !theme.isEmpty() && theme != QLatin1String("hicolor");
}

} // namespace

QImage SymbolIcons::image(const QString& symbolName) {
    const QString theme = themeName(symbolName);
    if (theme.isEmpty()) {
        if (!symbolName.isEmpty())
            qCWarning(symbolIconsLog, "No icon is known by the symbol name \"%s\"",
                      qUtf8Printable(symbolName));
        return {};
    }
    if (desktopNamesIconTheme() && QIcon::hasThemeIcon(theme)) {
        const QIcon icon = QIcon::fromTheme(theme);
        QImage image = blankImage();
        QPainter painter(&image);
        icon.paint(&painter, QRect(0, 0, side, side));
        painter.end();
        if (!image.isNull())
            return image;
    }
    return drawnImage(symbolName);
}

} // namespace zavo
