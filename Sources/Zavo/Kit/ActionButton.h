#pragma once

#include "Kit/FastCommandTooltip.h"

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace zavo {

// The sizes of a drawn command button, as pure functions of what it shows.
struct CommandButtonMetrics {
    static qreal height(bool large) { return large ? 40 : 34; }
    static qreal iconSide(bool large) { return large ? 21 : 18; }
    // Left inset of a wrapping title: past the icon when there is one.
    static qreal wrappedTextInset(bool hasImage, bool large) { return hasImage ? (large ? 39 : 36) : 12; }
    static qreal width(qreal textWidth, bool hasTitle, bool hasImage, bool wraps, bool large);
    // The width a wrapping title may use in a button `buttonWidth` wide (at least 1).
    static qreal wrappedTextWidth(qreal buttonWidth, bool hasImage, bool large);
    // The height of a wrapping button whose title is `textHeight` tall at its width.
    static qreal wrappedHeight(qreal textHeight, bool large);
};

// The one button of the interface. Made from an English key, an optional icon name and a callback. With a
// command role it draws itself (hover, pressed, selected, unavailable) and sizes itself; an icon-only one
// explains itself through the fast tooltip. An unavailable command stays a live widget (Qt delivers no
// input to disabled widgets) so that using it can say why it cannot run; the callback is then not called.
class ActionButton : public QPushButton, public FastCommandTooltipSource {
    Q_OBJECT

public:
    enum class CommandRole { quiet, tool, primary };

    static constexpr const char* defaultUnavailableReason =
        "This action is unavailable in the current state.";

    ActionButton(const QString& key, const QString& symbol, std::function<void()> action,
                 QWidget* parent = nullptr);
    ~ActionButton() override;

    QString localizationKey() const { return key_; }
    QString symbol() const { return symbol_; }
    std::optional<CommandRole> commandRole() const { return role_; }
    void setCommandRole(std::optional<CommandRole> role);

    // The visible title; the translated key unless a caller replaced it.
    QString title() const { return text(); }
    void setTitle(const QString& title);
    bool hasImage() const { return !image_.isNull(); }
    void setImage(const QImage& image);

    bool commandEnabled() const { return commandEnabled_; }
    void setCommandEnabled(bool enabled);
    bool commandSelected() const { return selected_; }
    void setCommandSelected(bool selected);
    bool wrapsCommandTitle() const { return wraps_; }
    void setWrapsCommandTitle(bool wraps);
    // A one-line title that starts at the leading edge and is cut off at the far one when it is too long,
    // instead of being centred (and cut off at both ends).
    bool leadingCommandTitle() const { return leading_; }
    void setLeadingCommandTitle(bool leading);
    bool usesBlackOutputPalette() const { return blackOutput_; }
    void setUsesBlackOutputPalette(bool black);
    bool commandHovered() const { return hovered_; }
    QString unavailableReason() const { return unavailableReason_; }
    void setUnavailableReason(const QString& key) { unavailableReason_ = key; }
    std::optional<QString> commandDisplayKey() const { return displayKey_; }
    void setCommandDisplayKey(const std::optional<QString>& key);
    QMenu* commandMenu() const { return menu_; }
    void setCommandMenu(QMenu* menu);

    // The tooltip: routed to the fast tooltip for an icon-only command, otherwise the widget's own.
    std::optional<QString> commandToolTip() const;
    void setCommandToolTip(const std::optional<QString>& text);
    // The colour of the title and icon of an enabled, unselected quiet button (a warning in orange, say),
    // chosen for the light or dark appearance; none keeps the label colour.
    void setContentTint(std::function<QColor(bool dark)> tint) {
        contentTint_ = std::move(tint);
        update();
    }
    bool routesFastTooltip() const { return routesFast_; }
    // The accessible name follows the translated key until a caller sets another.
    QString accessibleLabel() const { return accessibleName(); }

    // A width or height that follows "largeControls": set to `regular` or `large` now and afterwards,
    // unless a caller fixes another value in between.
    void configureControlDimension(Qt::Orientation orientation, int regular, int large);
    // The managed font: `regular` or `large` pixels in the given weight, resized with "largeControls".
    void setManagedFont(QFont::Weight weight);

    // Clicks in code: an unavailable command explains itself instead of running.
    void performClick();
    void explainUnavailable();

    bool largeControlSnapshot() const { return largeSnapshot_; }
    void refreshControlSizePreference();
    void refreshLocalization();

    std::optional<QString> fastCommandTooltipText() const override;
    bool fastCommandTooltipAllowsPresentation() const override;
    void fastCommandTooltipInteractionBegan() override {}

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // Colours of a drawn button, for its state; exposed so the drawing rules can be checked directly.
    struct Colors {
        QColor fill;
        std::optional<QColor> outline;
        qreal outlineWidth = 1;
        QColor content;
    };
    Colors commandColors() const;

signals:
    // Told when the unavailable explanation was asked for (the accessible announcement).
    void unavailableExplained(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct ManagedDimension {
        Qt::Orientation orientation;
        int regular;
        int large;
    };

    bool qualifiesForFastTooltip() const;
    void synchronizeTooltipRouting();
    void fire();
    QFont commandFont() const;
    qreal titleWidth() const;
    qreal wrappedTitleHeight(qreal width) const;
    QImage tintedImage(const QColor& color);
    FastCommandTooltip* tooltip() const;

    QString key_;
    QString symbol_;
    std::function<void()> action_;
    std::optional<CommandRole> role_;
    bool wraps_ = false;
    bool leading_ = false;
    bool selected_ = false;
    bool blackOutput_ = false;
    bool hovered_ = false;
    bool commandEnabled_ = true;
    std::optional<QString> tooltipSource_;
    bool routesFast_ = false;
    QImage image_;
    struct Tint {
        qint64 source = 0;
        QRgb color = 0;
        bool dark = false;
        QImage tinted;
    };
    std::optional<Tint> tint_;
    std::function<QColor(bool dark)> contentTint_;
    qreal wrappedLayoutWidth_ = -1;
    bool largeSnapshot_ = false;
    std::optional<QFont> managedFont_;
    QFont::Weight managedWeight_ = QFont::Normal;
    std::vector<ManagedDimension> dimensions_;
    std::optional<QString> displayKey_;
    QMenu* menu_ = nullptr;
    QString unavailableReason_ = QString::fromLatin1(defaultUnavailableReason);
    QString translatedTitle_;
    QWidget* lastParent_ = nullptr;
    QWidget* lastWindow_ = nullptr;
    std::vector<QUuid> observers_;
};

} // namespace zavo
