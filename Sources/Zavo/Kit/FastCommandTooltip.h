#pragma once

#include "Kit/KitClock.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace zavo {

class NotificationCenter;

// What a control offers to the fast tooltip. The text is shown unchanged (the control translates it).
class FastCommandTooltipSource {
public:
    virtual ~FastCommandTooltipSource() = default;
    // Read each time a caption is about to show; absent or empty means nothing to show.
    virtual std::optional<QString> fastCommandTooltipText() const = 0;
    // Whether the control wants a caption now.
    virtual bool fastCommandTooltipAllowsPresentation() const = 0;
    // Told when the user clicks, drags, scrolls, types or changes modifiers while this control owns the
    // caption.
    virtual void fastCommandTooltipInteractionBegan() = 0;
};

// The one caption panel of the program: it explains icon-only commands 0.18 s after the pointer enters
// them (0.03 s when moving on from a caption just shown) and shows at once, for 2.5 s, why a disabled
// command cannot run. Nothing is scheduled while no caption is waiting or visible.
class FastCommandTooltip : public QObject {
    Q_OBJECT

public:
    static constexpr double hoverDelay = 0.18;
    static constexpr double quickDelay = 0.03;
    static constexpr double quickWindow = 0.3;
    static constexpr double watchInterval = 0.06;
    static constexpr double explanationDuration = 2.5;

    struct Environment {
        // Whether the program is the active application (default: Qt's application state).
        std::function<bool()> applicationActive;
    };

    // `center` delivers the language notice, which hides any caption; it may be null.
    FastCommandTooltip(KitClock& clock, NotificationCenter* center, Environment environment = {});
    ~FastCommandTooltip() override;

    // The program's presenter, on the real clock and the default notification center.
    static FastCommandTooltip& shared();

    void enter(QWidget* view);
    void exit(QWidget* view);
    // Hides the caption when no view is given or when `view` owns it, and closes the quick window.
    void cancel(QWidget* view = nullptr);
    // Shows `text` at `button` now, for 2.5 seconds, without the hover rules.
    void explain(const QString& text, QWidget* button);

    QWidget* owner() const { return owner_; }
    bool isShowing() const;
    QString captionText() const;
    QWidget* panel() const { return panel_; }

    // Where the caption goes, in screen coordinates with y growing downward: centred under the anchor,
    // 6 points away, above it when there is no room below, always inside `visibleArea`.
    static QRectF panelFrame(const QRectF& anchor, const QRectF& visibleArea, qreal textWidth,
                             qreal textHeight);
    // The widest a caption line may be on a screen whose visible frame (already inset by 8) is this wide.
    static qreal maximumTextWidth(qreal visibleAreaWidth);
    // The caption's visible area on a screen: its available geometry inset by 8 on every side.
    static QRectF visibleArea(const QRectF& availableGeometry) {
        return availableGeometry.adjusted(8, 8, -8, -8);
    }

    bool canPresent(QWidget* view) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const QString& text, QWidget* view);
    void dismiss(bool resetReplacement);
    void ensurePanel();
    void startWatch(quint64 generation);
    void handleInteraction();

    KitClock& clock_;
    NotificationCenter* center_;
    Environment environment_;
    QPointer<QWidget> owner_;
    QWidget* panel_ = nullptr;
    QLabel* caption_ = nullptr;
    std::shared_ptr<ScheduledTask> pending_;
    std::shared_ptr<ScheduledTask> visibilityWatch_;
    quint64 generation_ = 0;
    double quickReplacementDeadline_ = 0;
    QUuid languageObserver_;
    // Lets delayed actions see whether the presenter still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zavo
