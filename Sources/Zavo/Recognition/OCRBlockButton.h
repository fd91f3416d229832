#pragma once

#include "Recognition/OCRBlockTextLayout.h"
#include "TextBlocks/OCRTextBlock.h"

#include <QAbstractButton>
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OCRTextBlock block_;
    bool spatialLayout_ = false;
    double fontSize_ = 0;
    std::optional<OCRBlockTextLayout> textLayout_;
    std::optional<QFont> layoutFont_;
    double layoutWidth_ = -1.0;
    std::optional<QString> layoutTitle_;
    bool layoutWrapping_ = true;
    int layoutBuilds_ = 0;
    QString help_;
    QString value_;
};

} // namespace zavo
