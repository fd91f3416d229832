#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QTextLayout;

namespace zavo {

// The laid-out text of one chip: a single line, or lines wrapped to a width when asked to or when the
// text holds line breaks. Chips fit and centre what is actually drawn, so the layout keeps the union of
// its glyphs' tight bounds (`ink`) beside the advance widths. Made once and shared by copies.
class OCRBlockTextLayout {
public:
    OCRBlockTextLayout(const QString& text, const QFont& font, double width, bool wrapping);

    // The system font of the chips at a size in points (device-independent pixels), which may be
    // fractional, with the Chinese and Thai fallbacks of the font table.
    static QFont systemFont(double size);
    // The text with its line breaks left out (a CR LF pair being one): what a text of several lines
    // measures as when it is set as one line, each break taking no room.
    static QString withoutLineBreaks(const QString& text);

    // Union of the drawn glyphs' outline boxes in layout coordinates; null when nothing is drawn.
    QRectF ink() const { return ink_; }
    bool isWrapped() const { return wrapped_; }
    // The widest line's advance and the height of all lines.
    double typographicWidth() const { return typographicWidth_; }
    double height() const { return height_; }

    // Draws the text with its layout origin at `origin`, in the painter's pen colour.
    void draw(QPainter& painter, const QPointF& origin) const;

private:
    std::shared_ptr<const QTextLayout> layout_;
    QRectF ink_;
    // Drawn size over the whole pixel size the text was laid out at.
    double scale_ = 1;
    bool wrapped_ = false;
    double typographicWidth_ = 0;
    double height_ = 0;
};

} // namespace zavo
