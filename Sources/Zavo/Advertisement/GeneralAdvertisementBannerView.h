#pragma once

#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Advertisement/GeneralAdvertisementTicker.h"

#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace zavo {

class ActionButton;
class GlassCloseButton;

// A 50-point strip in a workspace window's banner slot: the "Advertisement" badge, the notice scrolling
// in its ticker, a link button and a round close button. With nothing to show it is hidden and takes no
// height. Made in code only, by the notice controller (live banners) and the editor (its preview).
class GeneralAdvertisementBannerView : public QWidget {
    Q_OBJECT
public:
    GeneralAdvertisementBannerView(const std::optional<GeneralAdvertisementConfiguration>& configuration,
                                   std::function<void(const QUrl&)> open, std::function<void()> dismiss,
                                   GeneralAdvertisementTicker::Environment environment = {});
    ~GeneralAdvertisementBannerView() override;

    // Shows `configuration` when it has content and its banner is switched on; nothing otherwise.
    void setConfiguration(const std::optional<GeneralAdvertisementConfiguration>& configuration);
    const std::optional<GeneralAdvertisementConfiguration>& value() const { return value_; }

    GeneralAdvertisementTicker* ticker() const { return ticker_; }
    QLabel* badge() const { return badge_; }
    ActionButton* link() const { return link_; }
    GlassCloseButton* closeButton() const { return close_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, height_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshLanguage();
    void layoutParts();
    void openLink();

    GeneralAdvertisementTicker* ticker_;
    QLabel* badge_;
    ActionButton* link_;
    QWidget* closeGlass_;
    GlassCloseButton* close_;
    int height_ = 0;
    std::optional<GeneralAdvertisementConfiguration> value_;
    std::function<void(const QUrl&)> open_;
    QUuid languageObserver_;
};

} // namespace zavo
