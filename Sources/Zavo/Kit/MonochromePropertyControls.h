#pragma once

#include "Kit/CommandStack.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/FastCommandTooltip.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>

namespace zavo {

// The property bar's checkbox, drawn in black and white instead of the accent colour.
class MonochromePropertyCheckbox : public QCheckBox {
    Q_OBJECT
public:
    explicit MonochromePropertyCheckbox(const QString& title, QWidget* parent = nullptr);
    // Never narrower than 22 nor lower than 18; the title adds its rounded-up width.
    static QSize sizeFor(qreal titleWidth, qreal titleHeight);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The property bar's pop-up: a white rounded frame, the caption (and image) and a black arrow badge.
class MonochromePropertyPopup : public ContentSizedPropertyPopup {
    Q_OBJECT
public:
    explicit MonochromePropertyPopup(bool smallControl = true, QWidget* parent = nullptr);

    // The caption's width with the image (capped at 16) and its gap.
    int compactCaptionWidth() const;
    static int cellWidth(int compactCaptionWidth) { return std::max(compactCaptionWidth + 31, 44); }
    static int cellHeight(bool smallControl) { return smallControl ? 22 : 26; }
    // Where the caption goes in a frame; never narrower than 0.
    static QRectF titleRect(const QRectF& bounds, const QFont& font);
    int contentWidth() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool small_;
};

// Shared by the hint groups of one property bar, so that they stay quiet together.
struct PropertyGroupHintState {
    bool suppressed = false;
    QPointer<QWidget> window;
};

// A few property controls that explain themselves on hover through the fast tooltip. Any click, drag,
// scroll or key press inside silences the hints of the whole bar until the pointer really leaves.
class PropertyGroupHintView : public CommandStack, public FastCommandTooltipSource {
    Q_OBJECT
public:
    PropertyGroupHintView(const QList<QWidget*>& views, const QString& hintKey,
                          std::shared_ptr<PropertyGroupHintState> state, int spacing);
    ~PropertyGroupHintView() override;

    const std::shared_ptr<PropertyGroupHintState>& hintState() const { return state_; }
    bool isHintHovered() const { return hovered_; }

    std::optional<QString> fastCommandTooltipText() const override;
    bool fastCommandTooltipAllowsPresentation() const override;
    void fastCommandTooltipInteractionBegan() override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchInteractions(QWidget* widget);
    void noteWindow();

    QString hintKey_;
    std::shared_ptr<PropertyGroupHintState> state_;
    bool hovered_ = false;
    QWidget* lastParent_ = nullptr;
    QWidget* lastWindow_ = nullptr;
    QUuid languageObserver_;
};

// The round close button of notices and banners.
class GlassCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GlassCloseButton(std::function<void()> dismiss, QWidget* parent = nullptr);
    ~GlassCloseButton() override;

    bool isHovered() const { return hovered_; }
    // Reduced transparency has no desktop-wide setting here; hosts may still ask for the flat fill.
    void setReducedTransparency(bool reduced);

    // The two ends of the fill's vertical gradient (top, bottom), as alphas of white.
    static std::pair<qreal, qreal> fillAlphas(bool pressed, bool hovered, bool reducedTransparency);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<void()> dismiss_;
    bool hovered_ = false;
    bool reducedTransparency_ = false;
    QUuid languageObserver_;
};

// The frosted disc behind a close button; it never takes a click.
class GlassCloseBackground : public QWidget {
    Q_OBJECT
public:
    explicit GlassCloseBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zavo
