#include "Rendering/GaussianBlur.h"

#include <QColor>
#include <cmath>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Weighted second moment of the alpha channel along one row around `centre`.
double rowVariance(const QImage& image, int y, int centre) {
    double total = 0, moment = 0;
    for (int x = 0; x < image.width(); ++x) {
        const double a = qAlpha(image.pixel(x, y));
        total += a;
        moment += a * (x - centre) * (x - centre);
    }
    return moment / total;
}

TEST(GaussianBlur, SpreadsAnImpulseLikeAGaussianOfTheRadius) {
    for (double radius : {2.0, 6.5, 20.0, 100.0}) {
        SCOPED_TRACE(radius);
        const int side = int(radius * 12) + 9;
        QImage image(side, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int x = side / 2 - 2; x <= side / 2 + 2; ++x)
            image.setPixel(x, 0, qRgba(255, 255, 255, 255));
        gaussianBlur(image, radius);
        // Five lit pixels add a variance of 2 to the kernel's.
        const double sigma = std::sqrt(rowVariance(image, 0, side / 2) - 2);
        EXPECT_NEAR(sigma, radius, radius * 0.08 + 0.3);
    }
}

TEST(GaussianBlur, KeepsFlatAreasAndEdgesUnchanged) {
    // Edges repeat the border pixel, so nothing fades in from outside even with a radius far larger
    // than the image.
    for (double radius : {1.0, 30.0, 100.0}) {
        QImage image(17, 9, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 40, 90));
        gaussianBlur(image, radius);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), QColor(200, 40, 90).rgb()) << radius << " at " << x << "," << y;
    }
}

TEST(GaussianBlur, MixesAcrossAnEdgeInBothDirections) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    QImage turned = image.transformed(QTransform().rotate(90));
    gaussianBlur(image, 4);
    gaussianBlur(turned, 4);
    EXPECT_NEAR(qRed(image.pixel(19, 20)), 128, 30);
    EXPECT_LT(qRed(image.pixel(10, 20)), 5);
    EXPECT_GT(qRed(image.pixel(30, 20)), 250);
    // The vertical pass behaves as the horizontal one.
    for (int x = 0; x < 40; ++x)
        EXPECT_NEAR(qRed(image.pixel(x, 5)), qRed(turned.pixel(5, x)), 1) << x;
}

} // namespace
} // namespace zavo
