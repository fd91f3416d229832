#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>

class QPainterPath;
class QVBoxLayout;

namespace zavo {

// The action band of a command panel: its content 8 points below the band's top, 56 high.
class CommandActionBand : public QWidget {
    Q_OBJECT
public:
    explicit CommandActionBand(QWidget* content);
    QWidget* content() const { return content_; }
    QSize sizeHint() const override;

private:
    QPointer<QWidget> content_;
};

// The three-row command panel of the capture and editor toolbars: tools, properties, then the actions in
// their band; any later row is 48 high.
class CommandPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 3> rowHeights{48, 48, 56};
    static constexpr int laterRowHeight = 48;
    static constexpr int preferredHeight = 48 + 48 + 56 + 16;

    explicit CommandPanelView(const QList<QWidget*>& rows);

    // The rows as shown (the third one is its band).
    const QList<QWidget*>& rows() const { return rows_; }
    // An index past the last row is ignored.
    void replaceRow(int index, QWidget* view);
    QSize preferredCommandSize() const;
    static int rowHeight(int index);
    QSize sizeHint() const override { return preferredCommandSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* prepareRow(int index, QWidget* view);
    // The panel's shape over `bounds`, which its shadow follows.
    QPainterPath outline(const QRectF& bounds) const;

    QList<QWidget*> rows_;
    QVBoxLayout* content_;
};

} // namespace zavo
