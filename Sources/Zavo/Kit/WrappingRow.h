#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

namespace zavo {

// Lays its items out left to right and starts a new line where the next one would not fit, so every
// command keeps its whole title at any width instead of running out of the window.
class WrappingLayout : public QLayout {
public:
    WrappingLayout(int horizontalSpacing, int verticalSpacing);
    ~WrappingLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items inside `rect` (when `apply`) and returns the height they take.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int horizontal_;
    int vertical_;
};

// A row of controls that wraps onto further lines when the width runs out.
class WrappingRow : public QWidget {
    Q_OBJECT
public:
    WrappingRow(const QList<QWidget*>& views, int horizontalSpacing, int verticalSpacing,
                QWidget* parent = nullptr);
};

} // namespace zavo
