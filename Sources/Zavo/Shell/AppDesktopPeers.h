/*
 * Gathers the stores and coordinators that the desktop session works with into one object that
 * guarded pointers can watch. The bundle is filled by whoever constructs it and copied in;
 * afterwards the accessors only hand out references from it. Code that may run later holds a
 * QPointer to this object and checks it before asking for a peer, since the references themselves
 * cannot tell whether their targets still exist.
 */
#pragma once

#include "Capture/CaptureRecords.h"
#include "Shell/Peer.h"

#include <QObject>
#include <cstdint>
#include <optional>

namespace zavo {

class AppCapture;
class AppCaptureHost;
class AppHost;
class AppMenus;
class AppPresentation;
struct AppSessions;
class CaptureFlow;
class CaptureSaves;
class CaptureService;
class ClipboardCopier;
class DesktopPins;
class DocumentRegistry;
class DraftsAndHistory;
class FileExportQueue;
class FileOpening;
class Localizer;
class NotificationCenter;
class OperationRegistry;
class SavedImageNotices;
class TaskAuxiliaries;
class TaskHistories;
class TaskInspectors;
class UserDefaults;
class WorkspaceController;
class WorkspaceWindow;

// The program as the desktop session, its toolbar, its page and its exports see it: the stores and
// coordinators they use, named as the application object names them. A child of the application object,
// so that what the session finishes later ends with the program.
class AppDesktopPeers : public QObject {
public:
    // An aggregate of references, so each plain reference must be bound when the bundle is made.
    // Positional initializers follow the declaration order: a member inserted in the middle shifts
    // the ones after it.
    struct Peers {
        AppHost& host;
        DocumentRegistry& documents;
        AppSessions& sessions;
        UserDefaults& defaults;
        const Localizer& localizer;
        NotificationCenter& center;
        CaptureService& captureService;
        FileExportQueue& outputQueue;
        Peer<AppPresentation> presentation;
        Peer<AppCapture> capture;
        Peer<WorkspaceController> workspace;
        Peer<AppMenus> menus;
        Peer<DraftsAndHistory> drafts;
        Peer<TaskHistories> histories;
        Peer<TaskInspectors> inspectors;
        Peer<FileOpening> files;
        Peer<DesktopPins> pins;
        Peer<CaptureSaves> captureSaves;
        Peer<SavedImageNotices> savedImages;
        Peer<TaskAuxiliaries> auxiliaries;
    };
    // Copying the bundle copies the references, not the objects behind them, so those objects have
    // to outlive the accessors' use.
    AppDesktopPeers(const Peers& peers, QObject* parent) : QObject(parent), peers_(peers) {}

    DocumentRegistry& documentRegistry() const { return peers_.documents; }
    AppSessions& sessions() const { return peers_.sessions; }
    UserDefaults& defaults() const { return peers_.defaults; }
    const Localizer& localizer() const { return peers_.localizer; }
    NotificationCenter& notifications() const { return peers_.center; }
    CaptureService& captureService() const { return peers_.captureService; }
    FileExportQueue& outputQueue() const { return peers_.outputQueue; }
    // The Peer members are dereferenced at each call rather than at construction, so a peer has to
    // be there by the time its accessor is first used.
    AppPresentation& presentation() const { return *peers_.presentation; }
    WorkspaceController& workspace() const { return *peers_.workspace; }
    AppMenus& menus() const { return *peers_.menus; }
    DraftsAndHistory& drafts() const { return *peers_.drafts; }
    TaskHistories& histories() const { return *peers_.histories; }
    TaskInspectors& inspectors() const { return *peers_.inspectors; }
    FileOpening& files() const { return *peers_.files; }
    DesktopPins& pins() const { return *peers_.pins; }
    CaptureSaves& captureSaves() const { return *peers_.captureSaves; }
    SavedImageNotices& savedImages() const { return *peers_.savedImages; }
    TaskAuxiliaries& auxiliaries() const { return *peers_.auxiliaries; }
    // The capture in flight and its copier (AppDesktopPeers.cpp).
    CaptureFlow& captureFlow() const;
    ClipboardCopier& clipboardCopier() const;
    AppCaptureHost& captureHost() const;
    // Leaving out `screenID` passes an empty value on to the capture flow; no display is chosen
    // here.
    void capture(CaptureKind kind, std::optional<std::uint32_t> screenID = std::nullopt) const;
    // The application object's own steps.
    WorkspaceWindow* home() const;
    void showHome() const;
    bool canSwitchWorkspace() const;
    OperationRegistry& operations() const;

private:
    // Held by value, so the caller's own bundle may be a temporary.
    Peers peers_;
};

} // namespace zavo
