#pragma once

#include <QLabel>

namespace zavo {

// A label whose shown text is also told to assistive technology as its value (the selected count, the
// zoom), under a name of its own.
class OCRValueLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    QString accessibleValue() const { return value_; }
    void setAccessibleValue(const QString& value);

private:
    QString value_;
};

// Makes Qt's accessibility ask the block page's chips and value labels for their help and value texts.
// Installing more than once does nothing.
void installOCRBlockAccessibility();

} // namespace zavo
