#pragma once

#include <QObject>

namespace zavo {

// Single-image capture of displays and windows. This form holds only the state the application object
// creates it with; captures themselves arrive with the capture pipeline.
class CaptureService : public QObject {
    Q_OBJECT
public:
    // Seconds a capture may take before it is given up.
    static constexpr double defaultDeadline = 12.0;

    explicit CaptureService(QObject* parent = nullptr);

    bool inFlight() const { return inFlight_; }
    double deadline() const { return deadline_; }
    // Warms the capture targets up once; nothing to warm up yet.
    void prepareTargets() {}

private:
    bool inFlight_ = false;
    double deadline_ = defaultDeadline;
};

} // namespace zavo
