/*
 * Turns a symbol name into a small square image, taken from the desktop's icon theme when it has
 * one and otherwise painted here in code. One table, gathered on first use and only read
 * afterwards, gives for each symbol name a theme icon name and a drawing function. The drawings
 * share a grid of about 20 by 20 units with y growing downwards, and each expects a fresh painter,
 * since they change pen, brush and transform without putting them back. The theme is asked first,
 * and the drawing is the fallback.
 */
#include "Desktop/SymbolIcons.h"

#include "Desktop/SymbolIconsTable.h"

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

using symbolIcons::Drawing;
using symbolIcons::SymbolEntry;
using symbolIcons::SymbolTable;

} // namespace

namespace symbolIcons {

// Round caps and joins let separately drawn lines meet without notches. A caller that needs hard
// line ends changes the cap on the returned pen.
QPen strokePen(qreal width) {
    return QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Strokes one connected line through the points with the pen already set. The line is not closed
// by itself: a closed outline repeats its first point at the end. An empty list draws nothing.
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

// Holds the drawings that are used by reference elsewhere. They are built on the first call and
// live until the program ends, so references to them may be kept.
const SharedDrawings& sharedDrawings() {
    static const SharedDrawings shared = [] {
        SharedDrawings drawings;
        drawings.gear = [](QPainter& p) {
            p.setPen(strokePen(1.4));
            p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
            p.drawEllipse(QPointF(10, 10), 6, 6);
            // Eight teeth, 45 degrees apart, from the ring at radius 6 out to 8. Saving and
            // restoring keeps the turns from adding up: with i = 2 the line is turned by 90
            // degrees and runs from (16, 10) to (18, 10).
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(10, 10);
                p.rotate(45.0 * i);
                p.drawLine(QPointF(0, -6), QPointF(0, -8));
                p.restore();
            }
        };
        drawings.pause = [](QPainter& p) {
            // Solid shapes are filled without a pen, as a stroke would widen them by half its
            // width on each side.
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(5, 4, 3.5, 12), 1, 1);
            p.drawRoundedRect(QRectF(11.5, 4, 3.5, 12), 1, 1);
        };
        drawings.play = [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawPolygon(QPolygonF({QPointF(6, 3.5), QPointF(16, 10), QPointF(6, 16.5)}));
        };
        drawings.layers = [](QPainter& p) {
            p.setPen(strokePen(1.3));
            polyline(p, {{10, 2.5}, {17.5, 6}, {10, 9.5}, {2.5, 6}, {10, 2.5}});
            // The lower two sheets show only their front edges, as the sheet above covers the
            // rest.
            polyline(p, {{2.5, 9.5}, {10, 13}, {17.5, 9.5}});
            polyline(p, {{2.5, 13.5}, {10, 17}, {17.5, 13.5}});
        };
        drawings.clockwise = [](QPainter& p) {
            p.setPen(strokePen(1.4));
            // Angles are in sixteenths of a degree, counted counterclockwise from three o'clock.
            // The arc starts at 60 degrees and goes 300 clockwise to 120, which leaves a gap of 60
            // degrees at the top; the arrow head sits at the gap's right end.
            p.drawArc(QRectF(3.5, 3.5, 13, 13), 60 * 16, -300 * 16);
            polyline(p, {{11.5, 1.8}, {14, 4.2}, {11.2, 6.2}});
        };
        drawings.outOfSquare = [](QPainter& p) {
            p.setPen(strokePen(1.4));
            p.drawRoundedRect(QRectF(3, 3, 14, 14), 2.5, 2.5);
            p.drawLine(QPointF(7.5, 12.5), QPointF(13, 7));
            polyline(p, {{9, 7}, {13, 7}, {13, 11}});
        };
        return drawings;
    }();
    return shared;
}

// Each entry reads: symbol name, theme icon name, then the drawing used when the theme has no such
// icon. The references are static, which lets a drawing without captures call another one, as the
// counterclockwise arrow does.
SymbolTable commandSymbols() {
    static const Drawing& gear = sharedDrawings().gear;
    static const Drawing& pause = sharedDrawings().pause;
    static const Drawing& play = sharedDrawings().play;
    static const Drawing& layers = sharedDrawings().layers;
    static const Drawing& clockwise = sharedDrawings().clockwise;
    static const Drawing& outOfSquare = sharedDrawings().outOfSquare;
    return {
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
              // Together with the shift before it this maps x to 20 - x, so the arrow tip at 14
              // lands at 6. The shift has to come first; the other way round, the picture would
              // fall left of the image.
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
              // The board's top edge stays open from x = 7 to 13, where the clip is drawn.
              polyline(p, {{7, 4}, {4, 4}, {4, 17.5}, {16, 17.5}, {16, 4}, {13, 4}});
              p.drawRoundedRect(QRectF(7, 2.5, 6, 3), 1, 1);
          }}},
        {"eraser",
         {"draw-eraser",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // A block of rubber lying at a slant, its worn end at the lower left.
              p.translate(10, 9.5);
              // The negative angle turns counterclockwise on screen, so the block's left end, (-7,
              // 0) before the turn, comes to about (5, 14.5).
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
              // A polygon closes itself, so the first point is not repeated here. The five rays
              // below start about 3 units from the arrow's tip at (8.5, 8) and leave out the side
              // where its body lies.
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
              // The pen and brush change only after the ring is drawn; with the brush set earlier
              // the ring would be filled and hide the square.
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawRoundedRect(QRectF(7, 7, 6, 6), 1, 1);
          }}},
        {"rectangle.dashed",
         {"select-rectangular",
          [](QPainter& p) {
              QPen pen = strokePen(1.4);
              // Dash lengths count in pen widths: 2.2 and 1.6 at width 1.4 give dashes of about
              // 3.1 units and gaps of 2.2. Round caps would add 0.7 to both ends of a dash and
              // shrink the gaps to about 0.8.
              pen.setCapStyle(Qt::FlatCap);
              pen.setDashPattern({2.2, 1.6});
              p.setPen(pen);
              p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 2, 2);
          }}},
        {"rectangle.on.rectangle",
         {"window-restore",
          [](QPainter& p) {
              p.setPen(strokePen(1.4));
              // The rear window is an open line that begins and ends on the front window's edges,
              // so nothing of it shows through the front one.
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
}

} // namespace symbolIcons

namespace {

// One table, gathered from its parts.
const std::map<QString, SymbolEntry>& table() {
    // Merging moves over only names not yet present, so for a name found in two parts the earlier
    // one wins: tools, then panels, then commands.
    static const SymbolTable entries = [] {
        SymbolTable all = symbolIcons::toolSymbols();
        all.merge(symbolIcons::panelSymbols());
        all.merge(symbolIcons::commandSymbols());
        return all;
    }();
    return entries;
}

// The image has side times pixelRatio pixels each way, but its device pixel ratio lets painters
// work in units of side. It must be filled, since a new image's pixels are uninitialised.
QImage blankImage() {
    const int pixels = static_cast<int>(SymbolIcons::side * SymbolIcons::pixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(SymbolIcons::pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// Gives an empty string for an unknown name, which the image lookup takes as the sign that there
// is no such symbol. An entry therefore needs a theme name even if only its drawing matters.
QString SymbolIcons::themeName(const QString& symbolName) {
    const auto found = table().find(symbolName);
    return found == table().end() ? QString() : QString::fromLatin1(found->second.themeName);
}

// Paints the built-in drawing whatever the theme offers. An unknown name gives a null image,
// without a warning.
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
        // An empty name is accepted silently as no icon wanted; only a name that was given and not
        // found is logged. Both return a null image.
        if (!symbolName.isEmpty())
            qCWarning(symbolIconsLog, "No icon is known by the symbol name \"%s\"",
                      qUtf8Printable(symbolName));
        return {};
    }
    // The theme's name is checked first, so that without a named theme the icon lookup, and the
    // index reading it may bring, is skipped.
    if (desktopNamesIconTheme() && QIcon::hasThemeIcon(theme)) {
        const QIcon icon = QIcon::fromTheme(theme);
        QImage image = blankImage();
        QPainter painter(&image);
        // The rectangle is in logical units; the image's pixel ratio scales it up to the full
        // pixel size.
        icon.paint(&painter, QRect(0, 0, side, side));
        painter.end();
        if (!image.isNull())
            return image;
    }
    return drawnImage(symbolName);
}

} // namespace zavo
