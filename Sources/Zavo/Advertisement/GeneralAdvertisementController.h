#pragma once

#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Advertisement/GeneralAdvertisementStore.h"
#include "Advertisement/GeneralAdvertisementTicker.h"
#include "Workspace/ProductNavigation.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace zavo {

class DefaultsStore;
class GeneralAdvertisementBannerView;
class GeneralAdvertisementEditor;
class GeneralAdvertisementHost;
class KitClock;
class ScheduledTask;

// The user's notice for the whole run: hands out the banners of the workspace windows and keeps them in
// step with the stored notice, shows the notice as a popup once per launch above the start page when the
// user wants it and nothing stands in the way, watches that popup, and opens the notice editor. Owned by
// the application object; main thread only.
class GeneralAdvertisementController : public QObject {
    Q_OBJECT
public:
    static constexpr double monitorInterval = 0.2;

    // `openWeb` asks the desktop to open an address and answers whether it did; `clock` times the popup's
    // watch and the tickers (the real clock when null).
    GeneralAdvertisementController(GeneralAdvertisementHost& host, DefaultsStore& defaults,
                                   std::function<bool(const QUrl&)> openWeb = {}, KitClock* clock = nullptr);
    ~GeneralAdvertisementController() override;

    GeneralAdvertisementHost& host() const { return host_; }
    GeneralAdvertisementStore& store() { return store_; }
    const std::function<bool(const QUrl&)>& openWeb() const { return openWeb_; }

    // A new live banner for a window's banner slot; the caller owns it.
    GeneralAdvertisementBannerView* makeBanner();
    // A banner that is no live banner (the editor's preview), with this controller's ticker clock.
    GeneralAdvertisementBannerView* makeDetachedBanner(std::function<void(const QUrl&)> open,
                                                       std::function<void()> dismiss);
    // Applies the stored notice (none once a banner was closed) to every live banner.
    void refreshBanners();
    void workspacePresented(QWidget* window, ProductNavigationSection section);
    // Shows `configuration` above `owner`; true when the popup shows (a new one, or the same brought
    // forward).
    bool showPopup(const GeneralAdvertisementConfiguration& configuration, QWidget* owner, bool preview);
    void dismissPopup(bool returnFocus);
    // "Configure advertisements…": the editor above `sourceWindow`, made on first use and then kept.
    void showSettings(QWidget* sourceWindow);

    // Set by the capture flows: the startup popup is given up for this launch.
    bool startupSuppressed = false;
    // A banner was closed during this run; the editor's save or clear resets it.
    bool bannerDismissed = false;
    bool startupShown() const { return startupShown_; }

    QWidget* popupWindow() const { return popupWindow_; }
    QWidget* popupOwner() const { return popupOwner_; }
    const std::optional<GeneralAdvertisementConfiguration>& popupValue() const { return popupValue_; }
    GeneralAdvertisementEditor* editor() const { return editor_.get(); }
    QList<GeneralAdvertisementBannerView*> banners() const;
    ProductNavigationSection section() const { return section_; }

    // The popup's close from its title bar.
    void popupWillClose(QWidget* window);
    // What a window's content view is (a workspace window's page); the popup stays only over the same.
    static QWidget* contentOf(QWidget* window);
    // One inspection of the shown popup (what the 0.2-second watch runs).
    void inspectPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GeneralAdvertisementTicker::Environment tickerEnvironment();
    std::optional<GeneralAdvertisementConfiguration> bannerConfiguration() const;
    void maybeShowStartup();
    bool startupBlockedByWork(QWidget* host) const;
    void windowBecameKey(QWidget* window);
    void scheduleInspection();
    void openLink(const QUrl& url);

    GeneralAdvertisementHost& host_;
    GeneralAdvertisementStore store_;
    std::function<bool(const QUrl&)> openWeb_;
    KitClock* clock_;
    QList<QPointer<GeneralAdvertisementBannerView>> banners_;
    bool startupShown_ = false;
    QPointer<QWidget> host_window_;
    QPointer<QWidget> hostContent_;
    ProductNavigationSection section_ = ProductNavigationSection::start;
    QPointer<QWidget> popupWindow_;
    std::optional<GeneralAdvertisementConfiguration> popupValue_;
    QPointer<QWidget> popupOwner_;
    QPointer<QWidget> popupOwnerContent_;
    std::shared_ptr<ScheduledTask> monitor_;
    std::unique_ptr<GeneralAdvertisementEditor> editor_;
};

} // namespace zavo
