/*
 * Stands in for the window system with plain public fields that a test fills in and reads back.
 * Each grab first records its call, then either queues its callback or answers before returning.
 * The order of the checks matters: holding comes before the configured error, and the error before
 * a configured image.
 */
#pragma once

#include "Capture/CaptureError.h"
#include "Capture/ScreenCaptureBackend.h"

#include <QHash>
#include <deque>
#include <exception>

namespace zavo::platform {

// A window system in memory. Grabs answer at once with the configured image or error, or wait in
// `pending` for the test to answer them (`holdGrabs`).
class FakeScreenCaptureBackend : public ScreenCaptureBackend {
public:
    bool hasPermission() const override { return permission; }
    std::vector<CaptureDisplayState> displays() const override { return screens; }
    Point pointerLocation() const override { return pointer; }
    std::vector<CaptureWindowCandidate> windows() override { return windowList; }

    void grabDisplay(const CaptureDisplayState& display, bool includeCursor, ImageDone done) override {
        ++displayGrabs;
        lastIncludeCursor = includeCursor;
        if (holdGrabs) {
            pending.push_back(std::move(done));
            return;
        }
        if (grabError) {
            done(AsyncResult<QImage>::failure(grabError));
            return;
        }
        if (displayImages.contains(display.screenID)) {
            done(AsyncResult<QImage>::success(displayImages.value(display.screenID)));
            return;
        }
        // Without a configured image the display gets a plain one of its pixel size, so a 100 by
        // 50 point display at scale 2, given as 200 by 100 pixels, yields 200 by 100.
        QImage image(static_cast<int>(display.pixelSize.width), static_cast<int>(display.pixelSize.height),
                     QImage::Format_RGB32);
        image.fill(fillColour);
        done(AsyncResult<QImage>::success(image));
    }

    void grabWindow(std::uint32_t windowID, bool includeCursor, ImageDone done) override {
        ++windowGrabs;
        lastIncludeCursor = includeCursor;
        if (holdGrabs) {
            pending.push_back(std::move(done));
            return;
        }
        // Unlike a display, a window without a configured image has no fallback and fails as a
        // changed target.
        if (grabError || !windowImages.contains(windowID)) {
            done(AsyncResult<QImage>::failure(
                grabError ? grabError : std::make_exception_ptr(CaptureError::targetChanged())));
            return;
        }
        done(AsyncResult<QImage>::success(windowImages.value(windowID)));
    }

    // Answers the oldest held grab.
    void answer(AsyncResult<QImage> result) {
        // Needs a non-empty queue. The callback leaves the queue before it runs, so it may start
        // another held grab itself.
        auto done = std::move(pending.front());
        pending.pop_front();
        done(std::move(result));
    }

    bool permission = true;
    std::vector<CaptureDisplayState> screens;
    Point pointer;
    std::vector<CaptureWindowCandidate> windowList;
    QHash<std::uint32_t, QImage> displayImages;
    QHash<std::uint32_t, QImage> windowImages;
    QRgb fillColour = 0xff204060;
    std::exception_ptr grabError;
    bool holdGrabs = false;
    std::deque<ImageDone> pending;
    int displayGrabs = 0;
    int windowGrabs = 0;
    bool lastIncludeCursor = false;
};

} // namespace zavo::platform
