/*
 * Draws the program's own icons with QPainter and keeps the table describing the annotation tools.
 * ToolArtwork::image() asks a shared cache, which calls ToolArtwork::make() for a name it lacks;
 * make() picks a drawing function or passes the name on to SymbolIcons. The restore and brand
 * icons also have image() functions of their own, which draw anew on each call without the cache.
 */
#include "Kit/ToolArtwork.h"

#include "Desktop/SymbolIcons.h"
#include "Kit/KitServices.h"

#include <QPainter>
#include <QPainterPath>

namespace zavo {

namespace {

constexpr qreal pixelRatio = 2;

// The painter works in points while the image holds twice as many pixels each way: a side of 20
// gives 40 x 40 pixels. The fill is needed because a new QImage starts with undefined contents.
QImage canvas(int side) {
    QImage image(int(side * pixelRatio), int(side * pixelRatio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

QPen roundPen(qreal width) {
    return QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Joins the points in order and leaves the end open; a caller wanting a closed outline calls
// closeSubpath() itself.
QPainterPath openPath(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        first ? path.moveTo(p) : path.lineTo(p);
        first = false;
    }
    return path;
}

QImage chevron(std::initializer_list<QPointF> points) {
    QImage image = canvas(ToolArtwork::side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(1.65));
    p.drawPath(openPath(points));
    return image;
}

void drawFrame(QPainter& p) {
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 3.5, 15, 13), 2, 2);
}

QImage textTool() {
    QImage image = canvas(ToolArtwork::side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
    // The top bar with its two short ends, the stem and the foot are separate subpaths, each begun
    // by moveTo() so that no stroke joins them.
    QPainterPath path = openPath({{4, 6}, {4, 4}, {16, 4}, {16, 6}});
    path.moveTo(10, 4);
    path.lineTo(10, 16);
    path.moveTo(7, 16);
    path.lineTo(13, 16);
    p.drawPath(path);
    return image;
}

QImage mosaicTool() {
    static constexpr double alphas[3][4] = {
        {1.0, 0.35, 0.8, 0.25}, {0.45, 0.85, 0.3, 0.75}, {0.75, 0.25, 1.0, 0.4}};
    static constexpr double xs[4] = {4.5, 7.3, 10.1, 12.9};
    QImage image = canvas(ToolArtwork::side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawFrame(p);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            QColor black(Qt::black);
            black.setAlphaF(float(alphas[row][column]));
            // Cells are 2.2 wide on a 2.8 step, leaving gaps of 0.6. The rows start at 6, 8.8 and
            // 11.6, so the last ends at 13.8, inside the frame's lower edge at 16.5.
            p.fillRect(QRectF(xs[column], 6 + 2.8 * row, 2.2, 2.2), black);
        }
    }
    return image;
}

QImage coverTool() {
    QImage image = canvas(ToolArtwork::side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawFrame(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(5, 6, 7, 1));
    p.drawRoundedRect(QRectF(4.5, 8, 11, 4), 1, 1);
    p.drawRect(QRectF(5, 13, 9, 1));
    return image;
}

ArtworkCache& sharedCache() {
    // Built on first use and shared by image() and cachedCount(), so the count reflects what
    // image() has requested.
    static ArtworkCache cache(&ToolArtwork::make, ToolArtwork::cacheLimit);
    return cache;
}

} // namespace

const std::array<ToolDescription, 11>& toolDescriptions() {
    static const std::array<ToolDescription, 11> table{{
        {Tool::select, "Edit", "hand.draw.fill", "select"},
        {Tool::pen, "Pen", "pencil.tip", "pen"},
        {Tool::line, "Line", "line.diagonal", "line"},
        {Tool::arrow, "Arrow", "arrow.up.right", "arrow"},
        {Tool::rectangle, "Rectangle", "rectangle", "rectangle"},
        {Tool::ellipse, "Ellipse", "circle", "ellipse"},
        {Tool::text, "Text", "zavo.text-tool", "text"},
        {Tool::number, "Number", "number.circle", "number"},
        {Tool::highlight, "Highlight", "highlighter", "highlight"},
        {Tool::mosaic, "Mosaic", "zavo.mosaic-tool", "mosaic"},
        {Tool::cover, "Cover", "zavo.cover-tool", "cover"},
    }};
    return table;
}

const ToolDescription& describe(Tool tool) {
    // The enum value is used directly as the row index, with no search or range check. Rows in the
    // table must therefore stand in the order of the Tool values.
    return toolDescriptions()[static_cast<std::size_t>(tool)];
}

QImage ArtworkCache::image(const QString& name) {
    const auto found = originals_.constFind(name);
    if (found != originals_.constEnd())
        return *found;
    QImage made = maker_(name);
    // A null picture is not stored, so the next request for that name calls the maker again.
    if (made.isNull())
        return made;
    // Checked before inserting: with a limit of 256, the 257th distinct name empties the cache and
    // is then its only entry. Pictures handed out earlier survive, since QImage shares its data by
    // reference count.
    if (originals_.size() >= limit_)
        originals_.clear();
    originals_.insert(name, made);
    return made;
}

// Names are matched exactly. Whatever SymbolIcons returns for other names goes back unchanged, and
// a null image there becomes an empty optional in ToolArtwork::image().
QImage ToolArtwork::make(const QString& symbol) {
    if (symbol == QLatin1String("zavo.reset-initial"))
        return ResetCommandIcon::picture();
    if (symbol == QLatin1String("chevron.right"))
        return chevron({{8, 5.5}, {12.5, 10}, {8, 14.5}});
    if (symbol == QLatin1String("chevron.left"))
        return chevron({{12, 5.5}, {7.5, 10}, {12, 14.5}});
    if (symbol == QLatin1String("chevron.up"))
        return chevron({{5.5, 12}, {10, 7.5}, {14.5, 12}});
    if (symbol == QLatin1String("chevron.down"))
        return chevron({{5.5, 8}, {10, 12.5}, {14.5, 8}});
    if (symbol == QLatin1String("zavo.text-tool"))
        return textTool();
    if (symbol == QLatin1String("zavo.mosaic-tool"))
        return mosaicTool();
    if (symbol == QLatin1String("zavo.cover-tool"))
        return coverTool();
    return SymbolIcons::image(symbol);
}

std::optional<ArtworkImage> ToolArtwork::image(const QString& symbol, const QString& description) {
    QImage original = sharedCache().image(symbol);
    if (original.isNull())
        return std::nullopt;
    // A copy of its own, so the caller may tint or resize it without touching the cached picture.
    original.detach();
    return ArtworkImage{original, description};
}

int ToolArtwork::cachedCount() {
    return sharedCache().count();
}

QImage ResetCommandIcon::picture() {
    QImage image = canvas(24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(1.8));
    // The second arc and arrowhead are the first pair turned half a circle about the centre (12,
    // 12): each point (x, y) becomes (24 - x, 24 - y), as (5, 6.5) becomes (19, 17.5). A change to
    // one half needs the same change in the other.
    QPainterPath path;
    path.moveTo(5, 6.5);
    path.cubicTo(10, -0.2, 20, 3, 20, 11);
    path.moveTo(16.8, 8);
    path.lineTo(20, 11.2);
    path.lineTo(22.2, 7.4);
    path.moveTo(19, 17.5);
    path.cubicTo(14, 24.2, 4, 21, 4, 13);
    path.moveTo(7.2, 16);
    path.lineTo(4, 12.8);
    path.lineTo(1.8, 16.6);
    p.drawPath(path);
    return image;
}

ArtworkImage ResetCommandIcon::image() {
    // The description is translated at the time of the call, so after a language switch the owner
    // has to ask again.
    return {picture(), KitServices::current().tr(QStringLiteral("Restore initial"))};
}

ArtworkImage BrandMenuIcon::image() {
    QImage image = canvas(20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(1.6));
    // Four corner brackets frame the picture, and a closed pen outline lies across them. All are
    // collected in one path and stroked together.
    QPainterPath path = openPath({{7, 3}, {3, 3}, {3, 7}});
    path.addPath(openPath({{3, 13}, {3, 17}, {7, 17}}));
    path.addPath(openPath({{13, 17}, {17, 17}, {17, 13}}));
    path.addPath(openPath({{13, 3}, {17, 3}, {17, 7}}));
    QPainterPath pen = openPath({{7, 13}, {8, 10}, {14, 4}, {16, 6}, {10, 12}});
    pen.closeSubpath();
    path.addPath(pen);
    p.drawPath(path);
    // The painter is still alive at the return statement, so painting ends before the image is
    // copied into the result.
    p.end();
    return {image, QStringLiteral("Zavo")};
}

} // namespace zavo
