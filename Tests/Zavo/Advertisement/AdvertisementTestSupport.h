/*
 * Puts the notice controller among substitutes that a test can steer and inspect. The controller
 * asks the fake host about the program's state and reports to it, and hands links to a callback
 * that records them. Tests set the plain fields first, act through the controller or its banners,
 * and then read what was recorded.
 */
#pragma once

#include "Advertisement/GeneralAdvertisementBannerView.h"
#include "Advertisement/GeneralAdvertisementController.h"
#include "Advertisement/GeneralAdvertisementHost.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Kit/ActionButton.h"
#include "Kit/MonochromePropertyControls.h"
#include "KitTestSupport.h"

#include <QApplication>
#include <QUrl>

namespace zavo::test {

// The program around the notice, answering from plain fields; windows are presented as the application
// presents auxiliary windows.
class FakeAdvertisementHost : public GeneralAdvertisementHost {
public:
    void toast(const QString& message) override { toasts.append(message); }
    // The exception is thrown again to reach its text; the prefix shows a test that a message came
    // through this method.
    QString localizedError(const std::exception_ptr& failure) override {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            return QStringLiteral("localized: ") + QString::fromUtf8(error.what());
        }
    }
    bool captureRunning() override { return capturing; }
    bool longCaptureActive() override { return longCapture; }
    bool desktopShowing() override { return desktop; }
    bool applicationActive() override { return active; }
    bool applicationHidden() override { return hidden; }
    bool presentAuxiliary(QWidget* window, QWidget* owner) override {
        // Counted before the refusal, so a refused attempt shows up as well.
        ++presentations;
        if (refuses)
            return false;
        return EditingAuxiliaryPresentation::present(window, owner, nullptr, false);
    }
    void dismissAuxiliary(QWidget* window, bool returnFocus) override {
        // Keeps the focus choice of each dismissal, in order, so the list's length is also their
        // number.
        dismissals.append(returnFocus);
        EditingAuxiliaryPresentation::dismiss(window, returnFocus);
    }

    QStringList toasts;
    QList<bool> dismissals;
    int presentations = 0;
    bool capturing = false;
    bool longCapture = false;
    bool desktop = false;
    bool active = true;
    bool hidden = false;
    bool refuses = false;
};

// A complete notice with banner and link on. The body holds a line break, and the popup can be
// left out by the argument.
inline GeneralAdvertisementConfiguration sampleNotice(bool popup = true) {
    GeneralAdvertisementConfiguration notice;
    notice.title = QStringLiteral("Spring sale");
    notice.body =
        QStringLiteral("Everything in the shop is half price this week,\nonly in the shop on Main Street.");
    notice.link = QStringLiteral("https://example.com/sale");
    notice.bannerEnabled = true;
    notice.popupEnabled = popup;
    notice.frequency = GeneralAdvertisementConfiguration::Frequency::startupOnce;
    return notice;
}

// The notice controller over in-memory defaults, a fake host and the kit's manual clock, with a shown
// host window that the start page would be.
class AdvertisementTest : public KitTest {
protected:
    // The application has to exist before anything here makes a widget. The link callback reads
    // opens when it is called, so a test can change the outcome midway.
    AdvertisementTest() {
        ensureApplication();
        controller = std::make_unique<GeneralAdvertisementController>(
            host, defaults,
            [this](const QUrl& url) {
                opened.append(url);
                return opens;
            },
            &clock);
    }
    ~AdvertisementTest() override {
        // The controller goes first, then deletions it may have left to the event loop are carried
        // out while the host still exists, so none spill into the next test.
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void store(const GeneralAdvertisementConfiguration& notice) { controller->store().save(notice); }
    // A visible, active window 800 x 600.
    std::unique_ptr<QWidget> shownWindow(const QString& name = QStringLiteral("home")) {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(name);
        window->setGeometry(60, 60, 800, 600);
        window->show();
        window->activateWindow();
        // The window system activates a window in its own time. The wait is bounded and its result
        // is not checked here.
        spinUntil([&] { return QApplication::activeWindow() == window.get(); }, 2000);
        return window;
    }

    // Declared before the controller, which is built with a reference to it and so must not
    // outlive it.
    FakeAdvertisementHost host;
    QList<QUrl> opened;
    bool opens = true;
    std::unique_ptr<GeneralAdvertisementController> controller;
};

} // namespace zavo::test
