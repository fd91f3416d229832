#pragma once

#include <QObject>
#include <QPointer>

namespace zavo {

class AppController;
class CaptureSaver;
class OutputPreferences;
struct CaptureSaveRequest;

// Saving a capture task's image to the destination the output preferences give. Owned by the
// application object.
class CaptureSaves : public QObject {
    Q_OBJECT
public:
    explicit CaptureSaves(AppController& app);
    ~CaptureSaves() override;

    // Writes a capture task's image to the destination the output preferences give and announces it;
    // the task is left as it is. Dialogs open over the request's own window, never over whichever
    // window happens to be active.
    void saveCapture(CaptureSaveRequest request);
    OutputPreferences& captureOutput();
    // Where capture saves ask for their destination; empty uses the program's preferences.
    OutputPreferences* captureOutputPreferences = nullptr;
    // Also holds the sources of desktop project saves, so that one source runs one save at a time.
    CaptureSaver& captureSaver();

private:
    AppController& app_;
    QPointer<CaptureSaver> captureSaver_;
};

} // namespace zavo
