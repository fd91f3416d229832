#pragma once

#include "Workspace/ProductNavigation.h"

#include <QPointer>
#include <QWidget>

namespace zavo {

// The user's own banner above every workspace page and the popup the start page may show once after
// launch. The banner subsystem brings the real controller; until then `NoGeneralAdvertisements` keeps the
// banner area empty and never shows a popup.
class GeneralAdvertisementController {
public:
    virtual ~GeneralAdvertisementController() = default;

    // Once set, the startup popup is not shown any more in this run (a capture started meanwhile).
    bool startupSuppressed = false;

    // Closes the startup popup if one shows, handing focus back to its window only when asked.
    virtual void dismissPopup(bool returnFocus) = 0;
    // The workspace window now shows `section`: a popup of another window or page closes, and the
    // start page may show the startup popup.
    virtual void workspacePresented(QWidget* window, ProductNavigationSection section) = 0;
    // A new banner view for the top of a workspace page; an empty one when no banner is configured or
    // the user dismissed it. Never null; the caller owns it.
    virtual QWidget* makeBanner() = 0;
};

class NoGeneralAdvertisements final : public GeneralAdvertisementController {
public:
    void dismissPopup(bool) override {}
    void workspacePresented(QWidget* window, ProductNavigationSection section) override;
    // A hidden view, so the page keeps its layout as if there were no banner area at all.
    QWidget* makeBanner() override;

    QWidget* presentedWindow() const { return window_; }
    ProductNavigationSection presentedSection() const { return section_; }

private:
    QPointer<QWidget> window_;
    ProductNavigationSection section_ = ProductNavigationSection::start;
};

} // namespace zavo
