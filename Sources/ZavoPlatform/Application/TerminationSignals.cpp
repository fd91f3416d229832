/*
 * Turns SIGTERM and SIGINT into a Qt signal through a pipe. The handler writes the signal number
 * as one byte, the notifier wakes the event loop, and drain() emits once per byte read. The pipe
 * belongs to the process and outlives the object, so a later object reuses it.
 */
#include "Application/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(signalLog, "zavo.signals")

namespace zavo::platform {

namespace {

// Both ends are non-blocking: a full pipe cannot hang the handler, and drain() ends its loop once
// the pipe is empty.
int wakePipe[2] = {-1, -1};

void wake(int signalNumber) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(signalLog) << "termination signals keep their default action:" << strerror(errno);
        return;
    }
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = wake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void TerminationSignals::drain() {
    char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(wakePipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t index = 0; index < count; ++index)
            emit terminationRequested(static_cast<unsigned char>(bytes[index]));
}

} // namespace zavo::platform
