#include "Input/HotKeyService.h"

#include "Input/FakeHotKeyService.h"
#include "Input/KeyboardLayout.h"
#include "X11/X11HotKeyService.h"

#include <QGuiApplication>

namespace zavo {

namespace {

// Where no X server is at hand: registrations succeed and key names come from the session's layout.
class LocalOnlyHotKeyService : public FakeHotKeyService {
public:
    LocalOnlyHotKeyService() : layout_(KeyboardLayout::fromEnvironment()) {}
    std::optional<QString> keyText(std::uint32_t keyCode) const override {
        return layout_ ? layout_->text(keyCode) : std::nullopt;
    }

private:
    std::unique_ptr<KeyboardLayout> layout_;
};

} // namespace

std::unique_ptr<HotKeyService> HotKeyService::createForApplication() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto service = X11HotKeyService::forApplication())
            return service;
    }
    return std::make_unique<LocalOnlyHotKeyService>();
}

} // namespace zavo
