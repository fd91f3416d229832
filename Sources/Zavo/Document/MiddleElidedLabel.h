#pragma once

#include <QLabel>
#include <QString>

namespace zavo {

// A one-line label that shortens its text in the middle to fit its width, so that both the start and
// the end of a long status line stay readable. It asks for its full text's width but lets a layout
// squeeze it down to `minimumWidth`; the shown text follows every resize.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 24;

    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int fullTextWidth() const;
    void elide();
    QString fullText_;
};

} // namespace zavo
