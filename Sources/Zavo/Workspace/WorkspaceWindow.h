#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace zavo {

// The home window: one page at a time, created once and reused; closing only hides it, and only when
// the page may be left. Its minimum size is 500 by 400, or what the page needs when that is more, so a
// page is never cut.
class WorkspaceWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceWindow(QWidget* parent = nullptr);

    // Replaces the page; the previous one is destroyed.
    void setPage(QWidget* page);
    QWidget* page() const { return page_; }
    // Asked before the window closes.
    std::function<bool()> shouldClose;
    std::function<void()> quit;
    // Whether the focused field of this window holds uncommitted input-method text.
    bool hasMarkedText() const;

    static constexpr QSize baseMinimumSize{500, 400};

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> page_;
    QPointer<QWidget> composing_;
};

} // namespace zavo
