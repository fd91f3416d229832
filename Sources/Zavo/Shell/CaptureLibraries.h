#pragma once

#include <QPointer>
#include <memory>

namespace zavo {

class AppController;
class AppLibraryHost;
class CaptureLibraryController;

// The screenshot history and the recoverable drafts, each one window made on first use. Owned by the
// application object.
class CaptureLibraries {
public:
    explicit CaptureLibraries(AppController& app);
    ~CaptureLibraries();
    CaptureLibraries(const CaptureLibraries&) = delete;
    CaptureLibraries& operator=(const CaptureLibraries&) = delete;

    void showHistory();
    void recoverDrafts();
    CaptureLibraryController* screenshotLibrary() const;
    CaptureLibraryController* draftLibrary() const;
    void refreshLanguage();

private:
    AppController& app_;
    std::unique_ptr<AppLibraryHost> host_;
    QPointer<CaptureLibraryController> screenshotLibrary_;
    QPointer<CaptureLibraryController> draftLibrary_;
};

} // namespace zavo
