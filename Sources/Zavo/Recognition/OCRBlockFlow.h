#pragma once

#include "Foundation/Geometry.h"
#include "Recognition/OCRBlockGeometry.h"

#include <QWidget>
#include <optional>
#include <vector>

namespace zavo {

class OCRBlockButton;

// The white sheet that holds the chips of one page: where their text stands in the image (a sheet the
// size of the image at the current zoom) or, without usable boxes, in wrapped rows by recognised line.
class OCRBlockFlow : public QWidget {
    Q_OBJECT

public:
    explicit OCRBlockFlow(QWidget* parent = nullptr);

    // The page's chips in block order; the page owner fills and empties the list.
    std::vector<OCRBlockButton*>& buttons() { return buttons_; }
    const std::vector<OCRBlockButton*>& buttons() const { return buttons_; }

    std::optional<Size> sourceSize() const { return sourceSize_; }
    void setSourceSize(const std::optional<Size>& size);
    std::optional<double> imageWidth() const { return imageWidth_; }
    void setImageWidth(const std::optional<double>& width);
    // The chips or their texts changed: the next `setSheetWidth` arranges whatever the width.
    void setNeedsArrange() { needsArrange_ = true; }

    // Places every chip, sets its font and layout kind, then takes the content's height.
    void arrange();
    // Takes `width` (keeping the height); arranges when it changed by more than half a point or when
    // something else asked for it.
    void setSheetWidth(double width);
    bool isSpatial() const { return spatial_; }
    int arrangeCount() const { return arrangeCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeHeight(double height);

    std::vector<OCRBlockButton*> buttons_;
    std::optional<Size> sourceSize_;
    std::optional<double> imageWidth_;
    double arrangedWidth_ = -1;
    bool spatial_ = false;
    bool resizing_ = false;
    bool needsArrange_ = true;
    int arrangeCount_ = 0;
};

} // namespace zavo
