/*
 * Logs a capture's steps against one shared clock that start() restarts and mark() reads, both
 * doing nothing while debug output is off.
 */
#include "Capture/CaptureLatencyLog.h"

#include <QElapsedTimer>

namespace zavo {

Q_LOGGING_CATEGORY(captureLatencyLog, "zavo.capture-latency", QtWarningMsg)

namespace captureLatency {

namespace {

QElapsedTimer& clock() {
    static QElapsedTimer timer;
    return timer;
}

} // namespace

void start(const char* what) {
    if (!captureLatencyLog().isDebugEnabled())
        return;
    clock().start();
    qCDebug(captureLatencyLog, "%s", what);
}

void mark(const char* step) {
    // The timer is invalid until first started, so an earlier mark logs nothing.
    if (!captureLatencyLog().isDebugEnabled() || !clock().isValid())
        return;
    qCDebug(captureLatencyLog, "%s after %.1f ms", step, clock().nsecsElapsed() / 1e6);
}

} // namespace captureLatency

} // namespace zavo
