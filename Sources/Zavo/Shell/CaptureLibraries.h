#pragma once

#include <QPointer>
#include <memory>

namespace zavo {

class CaptureLibraryHost;
class CaptureLibraryController;

// The screenshot history and the recoverable drafts, each one window made on first use. Owned by the
// application object.
class CaptureLibraries {
public:
    // The libraries reach the program through `host`.
    explicit CaptureLibraries(std::unique_ptr<CaptureLibraryHost> host);
    ~CaptureLibraries();
    CaptureLibraries(const CaptureLibraries&) = delete;
    CaptureLibraries& operator=(const CaptureLibraries&) = delete;

    void showHistory();
    void recoverDrafts();
    CaptureLibraryController* screenshotLibrary() const;
    CaptureLibraryController* draftLibrary() const;
    void refreshLanguage();

private:
    std::unique_ptr<CaptureLibraryHost> host_;
    QPointer<CaptureLibraryController> screenshotLibrary_;
    QPointer<CaptureLibraryController> draftLibrary_;
};

} // namespace zavo
