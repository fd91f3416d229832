#include "Capture/ScreenCaptureBackend.h"

#include "X11/X11ScreenCaptureBackend.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace zavo::platform {

std::uint32_t displayNumber(const QString& screenName) {
    // FNV-1a over the output's name: the same output keeps its number across the run and across
    // screen changes, which is what a capture target compares.
    std::uint32_t hash = 2166136261u;
    for (const char byte : screenName.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

std::vector<CaptureDisplayState> qtDisplays() {
    std::vector<CaptureDisplayState> displays;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const double scale = screen->devicePixelRatio();
        const Rect frame(geometry.x(), geometry.y(), geometry.width(), geometry.height());
        const Size pixels{std::round(geometry.width() * scale), std::round(geometry.height() * scale)};
        displays.push_back({displayNumber(screen->name()), frame, scale, pixels, frame});
    }
    return displays;
}

std::unique_ptr<ScreenCaptureBackend> ScreenCaptureBackend::makeDefault() {
    return std::make_unique<X11ScreenCaptureBackend>();
}

} // namespace zavo::platform
