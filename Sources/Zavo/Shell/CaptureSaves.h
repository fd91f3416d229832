#pragma once

#include "Shell/Peer.h"

#include <QObject>
#include <QPointer>

namespace zavo {

class AppHost;
class AppPresentation;
class FileExportQueue;
class Localizer;
class SavedImageNotices;
class UserDefaults;
class CaptureSaver;
class OutputPreferences;
struct CaptureSaveRequest;

// Saving a capture task's image to the destination the output preferences give. Owned by the
// application object.
class CaptureSaves : public QObject {
    Q_OBJECT
public:
    CaptureSaves(QObject& context, AppHost& host, UserDefaults& defaults, const Localizer& localizer,
                 FileExportQueue& outputQueue, Peer<AppPresentation> presentation,
                 Peer<SavedImageNotices> savedImages);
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
    // The application object: the capture output preferences live as long as it.
    QObject& context_;
    AppHost& host_;
    UserDefaults& defaults_;
    const Localizer& localizer_;
    FileExportQueue& outputQueue_;
    Peer<AppPresentation> presentation_;
    Peer<SavedImageNotices> savedImages_;
    QPointer<CaptureSaver> captureSaver_;
};

} // namespace zavo
