// One frame of the notice banner's ticker: the scroll step (which first decides again whether the ticker
// may scroll) and the drawing of its laid-out text, measured beside a bare drawStaticText of the same
// text into the same picture in one run, so the two figures are comparable (goal: a frame no more than
// 1.2 times the bare drawing).
#include "Advertisement/GeneralAdvertisementBannerView.h"
#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Kit/KitServices.h"
#include "ManualKitClock.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace zavo;

namespace {

GeneralAdvertisementConfiguration notice() {
    GeneralAdvertisementConfiguration configuration;
    configuration.title = QStringLiteral("Spring sale");
    configuration.body =
        QStringLiteral("Everything in the shop is half price this week, only in the shop on Main "
                       "Street, from nine in the morning until late in the evening.");
    configuration.bannerEnabled = true;
    return configuration;
}

QFont tickerFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

// A banner 640 points wide in a shown window, scrolling on a clock the benchmark moves.
struct Banner {
    Banner() {
        test::ensureWidgetApplication();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        banner = new GeneralAdvertisementBannerView(notice(), {}, {}, {&clock, [] {
                                                                           return true;
                                                                       }});
        layout->addWidget(banner);
        window->resize(640, 80);
        window->show();
        QCoreApplication::processEvents();
        banner->ticker()->refreshAnimation();
        picture = QImage(banner->ticker()->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
    }
    test::ManualKitClock clock;
    std::unique_ptr<QWidget> window;
    GeneralAdvertisementBannerView* banner = nullptr;
    QImage picture;
};

void BM_TickerFrame(benchmark::State& state) {
    Banner b;
    GeneralAdvertisementTicker* ticker = b.banner->ticker();
    if (!ticker->isAnimating()) {
        state.SkipWithError("the ticker does not scroll");
        return;
    }
    for (auto _ : state) {
        b.clock.advance(1.0 / 15);
        ticker->tick();
        QPainter painter(&b.picture);
        ticker->paint(painter);
    }
}
BENCHMARK(BM_TickerFrame);

void BM_BareDrawStaticText(benchmark::State& state) {
    Banner b;
    QStaticText text(notice().bannerText());
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), tickerFont());
    const double wrap = std::ceil(text.size().width()) + 40;
    double offset = 0;
    for (auto _ : state) {
        offset += 28.0 / 15;
        if (offset >= wrap)
            offset = 0;
        QPainter painter(&b.picture);
        painter.setFont(tickerFont());
        painter.drawStaticText(QPointF(-offset, 13), text);
    }
}
BENCHMARK(BM_BareDrawStaticText);

} // namespace
