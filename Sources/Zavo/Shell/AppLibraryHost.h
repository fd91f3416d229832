/*
 * Adapts the application object to the interface through which the capture library's windows reach
 * the rest of the program. Each override looks up the responsible part of the application at the
 * moment of the call and hands the request on, so the adapter keeps no state besides the reference
 * to the application. Results of long work come back through the completion callbacks, which are
 * passed along untouched. Only the workspace shell is put together here.
 */
#pragma once

#include "Library/CaptureLibraryHost.h"
#include "Shell/AppController.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppPresentation.h"
#include "Shell/DraftsAndHistory.h"
#include "Shell/FileOpening.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/WorkspaceController.h"

namespace zavo {

// The application object as its library windows see it.
class AppLibraryHost : public CaptureLibraryHost {
public:
    explicit AppLibraryHost(AppController& app) : app_(app) {}
    const Localizer& localizer() override { return app_.localizer(); }
    UserDefaults& defaults() override { return app_.defaults(); }
    OperationRegistry& operations() override { return app_.operations(); }
    QString supportURL() override { return app_.supportURL(); }
    void error(const std::exception_ptr& failure) override { app_.presentation().error(failure); }
    QString localizedError(const std::exception_ptr& failure) override {
        return app_.presentation().localizedError(failure);
    }
    // Reads the flag the launch sequence sets, so the answer changes from false to true during the
    // run and should be asked again rather than remembered.
    bool hasFinishedLaunching() override { return app_.launch().launched(); }
    // The last argument is fixed to false, so a library window can choose only the paths and
    // whether they count as recovered.
    void loadURLs(const QStringList& paths, bool recovered) override {
        app_.files().loadURLs(paths, recovered, false);
    }
    void openFiles(const QStringList& paths) override { app_.files().openFiles(paths); }
    // The keys arrive by value and are moved on, while the cancellation stays shared: the caller
    // keeps its own handle and can cancel after this call has returned.
    void deleteLibraryDrafts(QStringList keys, const std::shared_ptr<OperationCancellation>& cancellation,
                             std::function<void(std::exception_ptr)> completion) override {
        app_.drafts().deleteLibraryDrafts(std::move(keys), cancellation, std::move(completion));
    }
    void clearHistory(std::function<void(bool)> completion) override {
        app_.drafts().clearHistory(std::move(completion));
    }
    void clearDrafts(std::function<void(bool)> completion) override {
        app_.drafts().clearDrafts(std::move(completion));
    }
    // Wraps a library page in the common shell with the start section's navigation. Advertisements
    // are optional: without a banner control the shell gets a null banner. The new view is not
    // kept here, so its lifetime is up to the caller.
    QWidget* workspaceShell(QWidget* content) override {
        WorkspaceController& workspace = app_.workspace();
        BannerControl* banners = app_.sessions().advertisements.get();
        return new ProductWorkspaceShellView(workspace.productMenuRow(),
                                             workspace.productNavigation(ProductNavigationSection::start),
                                             content, banners ? banners->makeBanner() : nullptr);
    }

private:
    // Held by reference, so the application must outlive this host.
    AppController& app_;
};

} // namespace zavo
