#pragma once

#include <QWidget>
#include <functional>

namespace zavo {

// The ordinary clipboard window's navigation row, filled when the program shows the page: its menu row and
// "Return to Home".
class ClipboardProductNavigation : public QWidget {
public:
    explicit ClipboardProductNavigation(QWidget* parent = nullptr);

    // Replaces what the row held; takes `menuRow`. Hidden inside a host window or without a menu row.
    void install(QWidget* menuRow, std::function<void()> showHome, bool embedded);
};

} // namespace zavo
