#pragma once

#include "Kit/CommandStack.h"

#include <QRectF>
#include <QScrollArea>
#include <QSize>
#include <QWidget>
#include <optional>
#include <vector>

namespace zavo {

// The page background of every window page: the plain fill of the appearance with a blue glow at the top.
class ProductPageView : public QWidget {
    Q_OBJECT
public:
    explicit ProductPageView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A rounded card with a one-point outline inside its bounds (two with high contrast).
class ProductSurfaceView : public QWidget {
    Q_OBJECT
public:
    explicit ProductSurfaceView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A titled card: the translated title (17 semibold), an optional wrapping subtitle, then the content.
ProductSurfaceView* productSection(const QString& title, const std::optional<QString>& subtitle,
                                   QWidget* content);
// A settings page: fixed title, scrolling sections, and a footer card kept 18 points from the bottom.
ProductPageView* productSettingsPanel(const QString& title, const QList<QWidget*>& sections, QWidget* footer);
// A page that fills the visible height when short and scrolls from the top when long.
QScrollArea* productScrollingPage(QWidget* page, int inset);
// The same page, asking its window for the width of its narrowest layout so that no row is cut.
QScrollArea* productWholeWidthScrollingPage(QWidget* page, int inset);

// A page that scrolls only vertically: it asks for the width of its document's narrowest layout, so the
// window that holds it never cuts a row at the right.
class VerticalPageScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit VerticalPageScrollArea(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    // A change of the document's layout (rows shown, texts translated) changes what the page needs.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Two or more panes side by side that collapse into one column below the breakpoint.
class ProductAdaptiveColumns : public CommandStack {
    Q_OBJECT
public:
    ProductAdaptiveColumns(const QList<QWidget*>& panes, int spacing, int breakpoint);
    bool isSingleColumn() const { return single_; }
    QSize minimumSizeHint() const override { return stackedMinimumSize(); }
    static bool singleColumn(int width, int breakpoint) { return width < breakpoint; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateSizing(bool single);
    int breakpoint_;
    bool single_ = true;
};

// Cards in one column, or two from 700 points on; a short last row stretches its cards across.
class ProductAdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    explicit ProductAdaptiveGrid(const QList<QWidget*>& cards);
    int columnCount() const { return columns_; }
    static int columnsFor(int width) { return width >= 700 ? 2 : 1; }
    // How many cards each row holds for `count` cards in `columns` columns.
    static std::vector<int> rowSizes(int count, int columns);
    QList<CommandStack*> rows() const { return rows_; }
    // One card's width is enough: a narrower grid turns into one column.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reflow(int columns);
    QList<QWidget*> cards_;
    QList<CommandStack*> rows_;
    int columns_ = 0;
};

// Controls in a row while they fit, else stacked, labels then taking the full width.
class ProductAdaptiveRow : public CommandStack {
    Q_OBJECT
public:
    ProductAdaptiveRow(const QList<QWidget*>& views, int spacing);
    bool isVertical() const { return vertical_; }
    QSize minimumSizeHint() const override { return stackedMinimumSize(); }
    static bool prefersVertical(int width, int neededWidth) { return width + 1 < neededWidth; }
    int neededWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateSizing(bool vertical);
    bool vertical_ = true;
};

// The pixel size of what a canvas shows: its base image, or in region capture the selection scaled from
// logical points to the image's pixels (rounded, at least 1 x 1).
QSize canvasEffectiveNativeSize(QSize basePixels, QSizeF logicalSize, std::optional<QRectF> selection,
                                bool regionCapture);

} // namespace zavo
