#pragma once

#include <QComboBox>
#include <QString>

namespace zavo {

// The header's chooser of open documents. It is as wide as the name it shows, within its bounds, so a
// name is never cut off; a name wider than the widest chooser is shortened in the middle, keeping its
// beginning and its end readable. Where the row holding it is too narrow, the row scrolls instead.
class DocumentChooser : public QComboBox {
    Q_OBJECT
public:
    DocumentChooser(int narrowest, int widest, QWidget* parent = nullptr);

    // The current name as it is drawn at the chooser's present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int widthShowing(const QString& text) const;
    QRect textArea() const;

    int narrowest_;
    int widest_;
};

} // namespace zavo
