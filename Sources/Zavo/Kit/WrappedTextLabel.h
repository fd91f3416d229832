#pragma once

#include <QLabel>
#include <QList>

namespace zavo {

// A word-wrapped plain-text label whose lines break where the interface text's language allows
// (wrapInterfaceText): a Thai line never splits a compound the dictionary cuts apart, and an opening
// quotation mark stays with the word after it. Rich text is left to QLabel.
class WrappedTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedTextLabel(const QString& text = {}, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines as shown at `width`.
    QStringList lines(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ownsLayout() const;
    int lineHeight() const;
    int contentWidth(int width) const;
};

} // namespace zavo
