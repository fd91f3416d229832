#pragma once

#include "Recognition/OCRBlockTextLayout.h"
#include "TextBlocks/OCRTextBlock.h"

#include <QAbstractButton>
#include <QPixmap>
#include <optional>

namespace zavo {

// One recognised block as a toggle chip (checked = selected). Spatial chips stand at the block's image
// box with their text fitted into it; the others are rounded chips with a check symbol and wrapped text.
class OCRBlockButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr const char* helpKey = "Click to select or deselect this text block";

    explicit OCRBlockButton(const OCRTextBlock& block, QWidget* parent = nullptr);

    const OCRTextBlock& block() const { return block_; }
    bool spatialLayout() const { return spatialLayout_; }
    // Set by the sheet's arrangement.
    void setSpatialLayout(bool spatial);
    // The chip's font at a size in points; kept when equal so the cached layout stays valid.
    void setChipFontSize(double size);
    double chipFontSize() const { return fontSize_; }
    const QFont& chipFont() const { return chipFont_; }

    // Texts for assistive technology: the block text is the label; these are the help and the value.
    QString accessibleHelp() const { return help_; }
    QString accessibleValue() const { return value_; }
    void setAccessibleTexts(const QString& help, const QString& value);

    // Draws the text fitted into `r`: its drawn glyphs start at r's left edge and are centred vertically.
    // The text layout is made once per font, width, title and wrapping.
    void drawText(QPainter& painter, const QRectF& r);
    // How often the text layout was made (the cache's misses).
    int textLayoutBuilds() const { return layoutBuilds_; }
    // Installs a text layout made while arranging, so drawing at the same font and width reuses it.
    void adoptTextLayout(const OCRBlockTextLayout& layout, double width, bool wrapping);
    // Draws the whole chip (outline, text, check symbol) in its bounds.
    void drawChip(QPainter& painter);
    // How often the chip was drawn afresh rather than copied from its kept picture.
    int chipDrawings() const { return chipDrawings_; }

    // A chip no larger than this (in device pixels) keeps its drawn picture for the next paint.
    static constexpr qint64 largestKeptPicture = 128 * 1024;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void forgetPicture() { picture_ = QPixmap(); }

    OCRTextBlock block_;
    bool spatialLayout_ = false;
    double fontSize_ = 0;
    QFont chipFont_;
    std::optional<OCRBlockTextLayout> textLayout_;
    std::optional<QFont> layoutFont_;
    double layoutWidth_ = -1.0;
    std::optional<QString> layoutTitle_;
    bool layoutWrapping_ = true;
    int layoutBuilds_ = 0;
    int chipDrawings_ = 0;
    QPixmap picture_;
    bool pictureSelected_ = false;
    QString help_;
    QString value_;
};

} // namespace zavo
