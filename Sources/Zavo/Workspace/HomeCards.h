#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zavo {

class ActionButton;

// Colours and line widths shared by the home page's drawn pieces.
struct HomeSurfaceStyle {
    static QColor cardColor(bool dark);
    // The system orange of a missing permission's status button.
    static QColor warningColor(bool dark);
    // Two points when the user asked for more contrast, else one.
    static qreal outlineWidth();
};

// The tinted rounded square behind a card's symbol.
class HomeIconTile : public QWidget {
    Q_OBJECT
public:
    explicit HomeIconTile(bool disabled, QWidget* parent = nullptr);
    bool isDisabledTile() const { return disabled_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool disabled_;
};

// The rounded panel behind one recent file.
class HomeSurface : public QWidget {
    Q_OBJECT
public:
    explicit HomeSurface(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A large clickable card: icon tile, title, subtitle and, while a permission is missing, a status row.
// The card acts as one button for the pointer, the keyboard and accessibility; buttons inside it stay
// clickable on their own. A card without an action is inert and drawn disabled.
class HomeCardView : public QWidget {
    Q_OBJECT
public:
    HomeCardView(const QString& title, const QString& subtitle, const QString& symbol, bool featured,
                 std::function<void()> action, QWidget* parent = nullptr);

    bool hasAction() const { return static_cast<bool>(action_); }
    bool isFeatured() const { return featured_; }
    bool isHovering() const { return hovering_; }
    QLabel* titleField() const { return titleField_; }
    QLabel* subtitleField() const { return subtitleField_; }
    QVBoxLayout* text() const { return text_; }
    QWidget* statusRow() const { return statusRow_; }
    const std::optional<QString>& statusKey() const { return statusKey_; }
    // Adds a view below the texts (the image card's commands).
    void addAccessory(QWidget* view);

    // Shows the status button for `key` (none removes it); the same key again changes nothing.
    void updateStatus(const std::optional<QString>& key, std::function<void()> action);
    // Runs the action as the accessibility press does; false without an action.
    bool press();

    struct Drawing {
        QColor fill;
        std::optional<QColor> overlay;
        QColor stroke;
        bool accentBar;
    };
    Drawing drawing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void()> action_;
    bool featured_;
    QLabel* titleField_;
    QLabel* subtitleField_;
    QVBoxLayout* text_;
    HomeIconTile* tile_;
    QPointer<QWidget> statusRow_;
    std::optional<QString> statusKey_;
    bool hovering_ = false;
};

} // namespace zavo

namespace zavo {

// A label of the home pages: `pixelSize` points in `weight`, wrapping when asked.
QLabel* homeLabel(const QString& text, int pixelSize, QFont::Weight weight, bool wraps);
// Colours a label's text with one of the palette's roles (secondary text and the like).
void tintLabel(QLabel* label, const QColor& color);
// A symbol's picture tinted with `color`, `side` points square (null for an unknown symbol).
QImage tintedSymbol(const QString& symbol, const QColor& color, int side);
// A command that opens something takes a double click as the one click it began with: the second press
// would open it a second time.
ActionButton* onePerDoubleClick(ActionButton* button);

} // namespace zavo
