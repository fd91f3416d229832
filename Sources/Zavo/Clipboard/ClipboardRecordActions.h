#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <utility>

class QScrollArea;

namespace zavo {

// The window's one row of record commands: a horizontal, scrollable line of buttons, 42 high. It stands
// either inside the row of the one checked record or above the list while several are checked.
class ClipboardRecordActions : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardRecordActions(QWidget* parent = nullptr);
    ~ClipboardRecordActions() override;

    // Replaces the buttons.
    void configure(const QList<QWidget*>& buttons);
    const QList<QPointer<QWidget>>& buttons() const { return buttons_; }
    // The visible buttons with their frames, in order.
    QList<std::pair<QWidget*, QRectF>> metrics() const;
    QScrollArea* scroll() const { return scroll_; }
    QWidget* content() const { return content_; }

    QSize sizeHint() const override;
    // Places the buttons now, at the widths of their current titles and images. A button whose size hint
    // changes asks for this by itself; callers that change several titles at once call it after the last.
    void layoutButtons();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* scroll_;
    QWidget* content_;
    QList<QPointer<QWidget>> buttons_;
    QList<QUuid> observers_;
};

} // namespace zavo
