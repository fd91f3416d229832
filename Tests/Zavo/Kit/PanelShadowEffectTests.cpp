#include "Kit/PanelShadowEffect.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace zavo {
namespace {

QPainterPath rounded(const QRectF& bounds) {
    QPainterPath shape;
    shape.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    return shape;
}

// A rounded panel on a white page, shadowed by `effect`.
struct ShadowedPanel {
    class Panel : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QPainterPath shape = rounded(QRectF(rect()));
            painter.fillPath(shape, QColor(250, 250, 250, 240));
            painter.strokePath(shape, QPen(QColor(200, 200, 200), 1));
        }
    };

    explicit ShadowedPanel(QGraphicsEffect* effect) {
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, Qt::white);
        page.setPalette(palette);
        page.resize(260, 160);
        panel = new Panel;
        panel->setParent(&page);
        panel->setGeometry(30, 30, 160, 70);
        panel->setGraphicsEffect(effect);
    }
    QImage picture() { return page.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QWidget page;
    Panel* panel = nullptr;
};

QGraphicsDropShadowEffect* stockShadow() {
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setColor(QColor(0, 0, 0, 26));
    effect->setBlurRadius(8);
    effect->setOffset(0, 0);
    return effect;
}

int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The shadow cast by the outline looks like the stock drop shadow it replaces, and a panel that changes
// size gets a new one rather than the old one stretched or cut, as does a second panel.
TEST(PanelShadowEffect, LooksLikeTheStockDropShadowAtEverySize) {
    ShadowedPanel stock(stockShadow());
    ShadowedPanel ours(new PanelShadowEffect(QColor(0, 0, 0, 26), 8, rounded));
    for (const QRect& geometry :
         {QRect(30, 30, 160, 70), QRect(20, 40, 210, 90), QRect(50, 20, 90, 60), QRect(30, 30, 160, 70)}) {
        stock.panel->setGeometry(geometry);
        ours.panel->setGeometry(geometry);
        const QImage expected = stock.picture();
        const QImage actual = ours.picture();
        EXPECT_LE(largestDifference(actual, expected), 4) << geometry.x() << "," << geometry.y();
        // The shadow is there: just outside each edge the page is darker than far from the panel.
        const QRgb far = actual.pixel(2, 2);
        for (const QPoint& beside : {QPoint(geometry.left() - 2, geometry.center().y()),
                                     QPoint(geometry.right() + 3, geometry.center().y()),
                                     QPoint(geometry.center().x(), geometry.top() - 2),
                                     QPoint(geometry.center().x(), geometry.bottom() + 3)})
            EXPECT_LT(qGray(actual.pixel(beside)), qGray(far) - 3) << beside.x() << "," << beside.y();
    }
}

} // namespace
} // namespace zavo
