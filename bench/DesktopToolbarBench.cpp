// The desktop toolbar rebuilds its whole content on every tool or display change. Measured beside
// building as many plain buttons in plain row layouts, in one run, so the two figures are comparable
// (goal: the refresh no more than twice the plain build).
#include "Application/NotificationCenter.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopHost.h"
#include "Desktop/DesktopToolbar.h"
#include "Kit/KitServices.h"
#include "Localization/Localizer.h"
#include "MemoryDefaults.h"
#include "WidgetTestSupport.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zavo;

namespace {

// One 1920 x 1080 display, no pointer held, a compositing manager, and timers that never fire.
class StillPlatform : public DesktopPlatform {
public:
    std::vector<DesktopDisplayState> displays() const override {
        return {{1, Rect(0, 0, 1920, 1080), 1, QString()}};
    }
    std::optional<std::uint32_t> mainDisplay() const override { return 1; }
    Point pointerLocation() const override { return {}; }
    bool leftButtonHeld() const override { return false; }
    bool compositing() const override { return true; }
    std::optional<std::uint32_t> foreignActiveWindow() const override { return std::nullopt; }
    bool thisProgramActive() const override { return false; }
    void activate(std::uint32_t) override {}
    void grabDisplay(std::uint32_t, std::function<void(std::optional<QImage>)>) override {}
    DesktopPoll schedule(int, std::function<void()>) override {
        return DesktopPoll(std::make_shared<bool>(true));
    }
};

class Host : public DesktopHost, public DesktopToolbarHost {
public:
    NotificationCenter& notifications() override { return center; }
    DefaultsStore& defaults() override { return store; }
    NotificationCenter center;
    test::MemoryDefaults store;
};

// The running session over one display with its full toolbar.
struct Session {
    Session() {
        test::ensureWidgetApplication();
        localizer.setChoice(LocaleChoice::english);
        KitServices::install({&host.store, &host.center, &localizer, nullptr, {}});
        desktop = std::make_unique<DesktopController>(host, std::make_unique<StillPlatform>());
        desktop->show(std::nullopt);
        ToolPanel::Screens screens;
        screens.visibleFrames = [] {
            return std::vector<QRectF>{QRectF(0, 0, 1920, 1080)};
        };
        screens.pointer = [] {
            return QPointF();
        };
        toolbar = std::make_unique<ToolPanel>(static_cast<DesktopToolbarHost&>(host), *desktop, screens);
    }
    ~Session() {
        toolbar.reset();
        desktop.reset();
        KitServices::install({});
    }
    Host host;
    Localizer localizer;
    std::unique_ptr<DesktopController> desktop;
    std::unique_ptr<ToolPanel> toolbar;
};

void BM_ToolbarRefresh(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        session.toolbar->refresh();
        // The surface it replaced goes at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["buttons"] = double(session.toolbar->panel()->findChildren<QAbstractButton*>().size());
}
BENCHMARK(BM_ToolbarRefresh)->Unit(benchmark::kMicrosecond);

void BM_PlainButtons(benchmark::State& state) {
    Session session;
    const int count = int(session.toolbar->panel()->findChildren<QAbstractButton*>().size());
    for (auto _ : state) {
        auto panel = std::make_unique<QWidget>();
        auto* rows = new QVBoxLayout(panel.get());
        QHBoxLayout* row = nullptr;
        for (int index = 0; index < count; ++index) {
            if (index % 8 == 0) {
                row = new QHBoxLayout;
                rows->addLayout(row);
            }
            row->addWidget(new QPushButton(QStringLiteral("Button %1").arg(index)));
        }
        panel->resize(980, 300);
        rows->activate();
        benchmark::DoNotOptimize(panel->sizeHint());
    }
    state.counters["buttons"] = count;
}
BENCHMARK(BM_PlainButtons)->Unit(benchmark::kMicrosecond);

} // namespace
