#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace zavo::test {

// How far a picture may stray from its reference. Antialiased edges and font hinting differ slightly
// between builds, so a pixel counts as different only past a per-channel tolerance, and a small share of
// such pixels is allowed.
struct GoldenTolerance {
    int channel = 40;
    double differentShare = 0.002;
};

// The number of pixels of which some channel differs by more than `channelTolerance`; `diff`, when
// given, receives those pixels in red over a faded copy of `expected`.
inline qsizetype differingPixels(const QImage& actual, const QImage& expected, int channelTolerance,
                                 QImage* diff = nullptr) {
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    if (diff)
        *diff = QImage(b.size(), QImage::Format_ARGB32);
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d =
                std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                          std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
            if (d > channelTolerance)
                ++count;
            if (diff) {
                const int grey = 255 - qGray(rb[x]) / 4;
                diff->setPixel(x, y, d > channelTolerance ? qRgb(255, 0, 0) : qRgb(grey, grey, grey));
            }
        }
    }
    return count;
}

// Compares `actual` with the committed reference Tests/Fixtures/`name`.png. A mismatch writes the
// actual picture and a diff next to the build (the working folder of the test) and fails. References are
// written only when the tests run under scripts/update-goldens (ZAVO_UPDATE_GOLDENS=1), never by a plain
// test run, and are checked by eye before they are committed.
inline void expectMatchesGolden(const QImage& actual, const QString& name, GoldenTolerance tolerance = {}) {
    ASSERT_FALSE(actual.isNull()) << name.toStdString();
    const QString file = fixturePath(name + QStringLiteral(".png"));
    if (qEnvironmentVariableIntValue("ZAVO_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(actual.save(file, "PNG")) << file.toStdString();
        GTEST_SKIP() << "wrote " << file.toStdString();
    }
    const QImage expected(file);
    ASSERT_FALSE(expected.isNull()) << "missing reference " << file.toStdString();
    ASSERT_EQ(actual.size(), expected.size()) << name.toStdString();
    QImage diff;
    const qsizetype different = differingPixels(actual, expected, tolerance.channel, &diff);
    const auto allowed = qsizetype(tolerance.differentShare * actual.width() * actual.height());
    if (different > allowed) {
        QString flat = name;
        flat.replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString actualFile = QDir::current().filePath(QStringLiteral("golden-%1-actual.png").arg(flat));
        const QString diffFile = QDir::current().filePath(QStringLiteral("golden-%1-diff.png").arg(flat));
        actual.save(actualFile, "PNG");
        diff.save(diffFile, "PNG");
        ADD_FAILURE() << name.toStdString() << ": " << different << " of " << actual.width() * actual.height()
                      << " pixels differ by more than " << tolerance.channel << " (allowed " << allowed
                      << "); wrote " << actualFile.toStdString() << " and " << diffFile.toStdString();
    }
}

} // namespace zavo::test
