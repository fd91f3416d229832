#pragma once

#include "E2EHarness.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <optional>

namespace zavo::test {

// Helpers for end-to-end tests that open an image in the real program and look at what it draws.

// A plain picture of one colour in the session's home folder; its path.
inline QString writePlainPicture(const E2EHarness& session, const QString& name, const QColor& colour,
                                 QSize size = {400, 300}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = session.home() + QLatin1Char('/') + name;
    image.save(path, "PNG");
    return path;
}

// The environment that makes the program log the object count of its documents.
inline QProcessEnvironment documentLogging() {
    QProcessEnvironment logging;
    logging.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zavo.*.info=true"));
    return logging;
}

// Waits until the program's log holds `line` after `from` characters; where the line ends, or -1. The
// bound is wall-clock time: a wait for output returns early whenever the program writes, so counting the
// waits would cut a talkative program short. It is generous for a sanitized program on a busy two-core
// machine, and costs nothing when the line comes.
inline qsizetype waitForLogLine(const E2EHarness& session, QProcess* program, const QString& line,
                                qsizetype from = 0, int timeoutMs = 60000) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const bool ended = program->state() == QProcess::NotRunning;
        const qsizetype at = session.output(program).indexOf(line, from);
        if (at >= 0)
            return at + line.size();
        // A program that had ended before its output was read writes nothing more.
        if (ended || deadline.hasExpired())
            return -1;
        program->waitForReadyRead(50);
    }
}

// Where a window stands on the screen, as xdotool reports it.
inline std::optional<QRect> windowFrame(const E2EHarness& session, const QString& window) {
    QString text;
    if (session.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &text) != 0)
        return std::nullopt;
    QRect rect;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            rect.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            rect.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            rect.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            rect.setHeight(value);
    }
    return rect;
}

// Where the window's own area starts on the screen. xwininfo's absolute position stays right under a
// reparenting window manager, where xdotool's geometry counts the frame twice.
inline std::optional<QPoint> clientOrigin(const E2EHarness& session, const QString& window) {
    QProcess xwininfo;
    xwininfo.setProcessEnvironment(session.environment());
    xwininfo.start(QStringLiteral("xwininfo"), {"-id", window});
    xwininfo.waitForFinished(3000);
    const QString text = QString::fromUtf8(xwininfo.readAllStandardOutput());
    const auto x = QRegularExpression(R"(Absolute upper-left X:\s*(-?\d+))").match(text);
    const auto y = QRegularExpression(R"(Absolute upper-left Y:\s*(-?\d+))").match(text);
    if (!x.hasMatch() || !y.hasMatch())
        return std::nullopt;
    return QPoint(x.captured(1).toInt(), y.captured(1).toInt());
}

// Runs xrandr on the session's server; its exit code, or -1 when it did not finish within 5 seconds.
inline int runXrandr(const E2EHarness& session, const QStringList& arguments) {
    QProcess xrandr;
    xrandr.setProcessEnvironment(session.environment());
    xrandr.start(QStringLiteral("xrandr"), arguments);
    return xrandr.waitForFinished(5000) ? xrandr.exitCode() : -1;
}

inline bool nearColour(QRgb pixel, const QColor& colour, int tolerance = 8) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The pixels of `area` (clipped to the image) for which `test` holds.
inline int countPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// The centre of the pixels of `area` near `colour`, when there are at least `minimum` of them.
inline std::optional<QPoint> colourCentre(const QImage& image, const QRect& area, const QColor& colour,
                                          int minimum = 20) {
    long sumX = 0, sumY = 0, count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (nearColour(image.pixel(x, y), colour, 3)) {
                sumX += x;
                sumY += y;
                ++count;
            }
    if (count < minimum)
        return std::nullopt;
    return QPoint(int(sumX / count), int(sumY / count));
}

// Drags with the left button from `from` through the middle to `to`, in screen coordinates.
inline int dragOnScreen(const E2EHarness& session, QPoint from, QPoint to) {
    const QPoint middle = (from + to) / 2;
    return session.xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                            QString::number(middle.x()), QString::number(middle.y()),
                            QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
                            QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Polls the screen until `ready` holds for it; the last picture taken.
inline QImage waitForScreen(const E2EHarness& session, const std::function<bool(const QImage&)>& ready,
                            int timeoutMs = 10000) {
    QImage screen;
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        screen = session.grabScreen();
        if (!screen.isNull() && ready(screen))
            break;
        QThread::msleep(100);
    }
    return screen;
}

inline int clickOnScreen(const E2EHarness& session, QPoint at, int repeat = 1) {
    return session.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                            QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                            QStringLiteral("1")});
}

// The program's shown windows that `before` did not hold.
inline QStringList newWindows(const E2EHarness& session, const QStringList& before) {
    QStringList added;
    for (const QString& window : session.findWindowsByClass("^zavo$"))
        if (!before.contains(window))
            added.append(window);
    return added;
}

// Clicks at `at` and waits until a new window of the program (the menu that the click opens) is shown,
// so that the keys sent next reach the menu and not the window below it. New means a window that was not
// shown before the click: a count would miss the menu when a short-lived window of the program (a tip
// under the pointer) was shown before the click and is gone by the time the menu is, and a second click
// on the title would then close the menu the first one opened.
inline bool openMenuAt(const E2EHarness& session, QPoint at) {
    const QStringList before = session.findWindowsByClass("^zavo$");
    // A sanitized program busy finishing the last gesture now and then misses a click that arrives
    // meanwhile: a click that opened nothing is given once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (clickOnScreen(session, at) != 0)
            return false;
        for (int waited = 0; waited <= 8000; waited += 50) {
            if (!newWindows(session, before).isEmpty()) {
                // Shown is not yet drawn and grabbing the keyboard: a moment more, and a window that
                // came and went meanwhile was not the menu.
                QThread::msleep(150);
                if (!newWindows(session, before).isEmpty())
                    return true;
            }
            QThread::msleep(50);
        }
    }
    return false;
}

// Where a plain picture of `size` in `colour` shows inside `frame`, once most of it shows.
inline QRect shownPicture(const E2EHarness& session, const QRect& frame, const QColor& colour,
                          QSize size = QSize(400, 300)) {
    const QImage screen = waitForScreen(session, [&](const QImage& shot) {
        return countPixels(shot, frame, [&](QRgb pixel) { return nearColour(pixel, colour, 2); }) >
               size.width() * size.height() * 9 / 10;
    });
    QRect image;
    const QRect visible = frame.intersected(screen.rect());
    for (int y = visible.top(); y <= visible.bottom(); ++y)
        for (int x = visible.left(); x <= visible.right(); ++x)
            if (nearColour(screen.pixel(x, y), colour, 2))
                image = image.united(QRect(x, y, 1, 1));
    return image;
}

// The number of marks in the scene of the one draft package, or -1 while there is none.
inline int draftMarks(const E2EHarness& session) {
    const QDir drafts(session.dataHome() + QStringLiteral("/zavo.orvik.app/Drafts"));
    const QStringList packages =
        drafts.entryList({QStringLiteral("*.zavo")}, QDir::Dirs | QDir::NoDotAndDotDot);
    if (packages.size() != 1)
        return -1;
    QFile scene(drafts.filePath(packages.first() + QStringLiteral("/scene.json")));
    if (!scene.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject root = QJsonDocument::fromJson(scene.readAll()).object();
    return root.contains(QStringLiteral("marks")) ? int(root.value(QStringLiteral("marks")).toArray().size())
                                                  : -1;
}

} // namespace zavo::test
