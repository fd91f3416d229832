#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <vector>

namespace zavo {

class ActionButton;

// The category buttons of the settings page, laid out by hand: as many equal columns as the widest
// button allows, rows of consecutive buttons, and titles that wrap (growing their row) once a column is
// narrower than a button needs.
class SettingsCategoryNavigation : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = 6;

    struct Row {
        int first = 0;
        int end = 0;
        double itemWidth = 0;
        double height = 0;
        bool operator==(const Row&) const = default;
    };
    // What a button needs: its natural width and minimum height, the inset its symbol takes from a
    // wrapped title (0 without a symbol), and the height of its title wrapped in a given width.
    struct Item {
        double naturalWidth = 0;
        double minimumHeight = 0;
        double symbolInset = 0;
        std::function<double(double textWidth)> wrappedTextHeight;
    };

    // The rows for `width`: columns C = floor((width + 6) / (M + 6)) for the widest natural width M, at
    // most the number of items and at least 1, each (width - 6 (C - 1)) / C wide.
    static std::vector<Row> rows(double width, const std::vector<Item>& items);
    // The height of those rows with 6 points between them.
    static double totalHeight(const std::vector<Row>& rows);

    explicit SettingsCategoryNavigation(const QList<ActionButton*>& buttons, QWidget* parent = nullptr);

    const QList<ActionButton*>& buttons() const { return buttons_; }
    double fittedHeight() const { return fittedHeight_; }
    std::vector<Row> rows(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<Item> items() const;
    void layoutButtons();

    QList<ActionButton*> buttons_;
    std::vector<double> naturalWidths_;
    std::vector<double> minimumHeights_;
    double fittedHeight_ = 0;
};

} // namespace zavo
