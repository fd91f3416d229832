#pragma once

#include <QLabel>
#include <QPointer>

class QScrollArea;

namespace zavo {

// A label in a scrolling command row that lays itself out again whenever the row's visible width
// changes: a long translation closes up or wraps instead of being cut at the row's end.
class RowFittingLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Lays the label (and, where it chooses, its row) out for `room`, the row's visible width.
    virtual void fit(int room) = 0;
    // The scrolling row the label stands in; null until it is placed in one.
    QScrollArea* scroller() const { return scroller_; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchRow();
    int visibleWidth() const;

    QPointer<QScrollArea> scroller_;
};

} // namespace zavo
