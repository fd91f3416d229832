#pragma once

#include <QObject>

class QSocketNotifier;

namespace zavo::platform {

// Turns SIGTERM and SIGINT into a signal on the main thread, so that a termination request goes
// through the same review as quitting from the menu. The handler only writes one byte to a pipe that
// the event loop watches; nothing else is safe inside a signal handler.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made; the signals then keep their default action.
    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zavo::platform
