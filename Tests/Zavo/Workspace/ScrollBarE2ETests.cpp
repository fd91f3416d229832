#include "E2EDocumentSupport.h"

#include <QColor>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

const QString program = QStringLiteral(ZAVO_E2E_PROGRAM);

// How many pixels of column `x` between `top` and `bottom` are clearly darker than the page around them.
int darkPixels(const QImage& screen, int x, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        count += QColor(screen.pixel(x, y)).lightness() < 200 ? 1 : 0;
    return count;
}

// The home page opens at its top, so its scroll bar's thumb stands at the top of the bar: a column near
// the window's right edge is dark along its upper part and light along its lower part.
TEST(ScrollBars, TheHomePageThumbStandsAtTheTopOfItsBar) {
    E2EHarness session;
    ASSERT_TRUE(session.ready()) << session.problem().toStdString();
    QProcess* zavo = session.start(program);
    const auto window = session.waitForWindow("^Zavo$", 60000);
    ASSERT_TRUE(window.has_value()) << session.output(zavo).toStdString();
    const auto frame = windowFrame(session, *window);
    ASSERT_TRUE(frame.has_value());
    // The body's bar runs between the page's header and its footer.
    const int top = frame->top() + 160;
    const int bottom = frame->bottom() - 140;
    const int middle = (top + bottom) / 2;
    bool thumbAtTop = false;
    for (int attempt = 0; attempt < 50 && !thumbAtTop; ++attempt) {
        zavo->waitForReadyRead(100);
        const QImage screen = session.grabScreen();
        for (int x = frame->right() - 40; x < frame->right() - 4 && !thumbAtTop; ++x) {
            const int upper = darkPixels(screen, x, top, middle);
            const int lower = darkPixels(screen, x, middle, bottom);
            thumbAtTop = upper > (middle - top) / 2 && lower < upper / 4;
        }
    }
    EXPECT_TRUE(thumbAtTop);
    session.stop(zavo);
}

} // namespace
} // namespace zavo::test
