/*
 * Lets a test drive the real settings controller while the services around it are answered from
 * fields of the fixture. A test sets fields such as loginStatus or capacityBusy, calls open() to
 * build a page, acts on widgets it gets from find(), and reads what the callbacks recorded. The
 * controller is made on the first open() and reused after that. settle() has to follow an action
 * whose effect arrives through posted events or deferred deletion.
 */
#pragma once

#include "Input/FakeHotKeyService.h"
#include "KitTestSupport.h"
#include "Output/OutputPreferences.h"
#include "Preferences/UserDefaults.h"
#include "Settings/HotKeyManager.h"
#include "Settings/SettingsController.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace zavo::test {

// The settings page in a plain window over in-memory defaults, a hot-key manager on a fake service and
// an in-memory clipboard capacity; toasts and reported errors are recorded.
class SettingsTest : public KitTest {
protected:
    using Category = SettingsController::Category;

    SettingsTest() {
        ensureWidgetApplication();
        auto service = std::make_unique<FakeHotKeyService>();
        // Stored key codes of the letters the tests press.
        service->layout = {{0, QStringLiteral("a")}, {1, QStringLiteral("s")},  {2, QStringLiteral("d")},
                           {4, QStringLiteral("h")}, {12, QStringLiteral("q")}, {15, QStringLiteral("r")},
                           {3, QStringLiteral("f")}, {6, QStringLiteral("z")}};
        // Taken before the move below: the manager then owns the service, and this pointer is good
        // only as long as hotkeys lives.
        fake = service.get();
        hotkeys = std::make_unique<HotKeyManager>(hotKeyDefaults, std::move(service));
        output = std::make_unique<OutputPreferences>(defaults, &localizer());
        window.resize(560, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
    }
    // Members go in reverse order of declaration, which would destroy output before the controller
    // whose callbacks hand it out. So the controller goes first, its deferred deletions run while
    // the window and services still exist, and output follows.
    ~SettingsTest() override {
        controller.reset();
        settle();
        output.reset();
    }

    // The callbacks capture the fixture and read its fields when called, so a test can change an
    // answer after open(). The result must not outlive the fixture.
    SettingsServices services() {
        SettingsServices s;
        s.defaults = &defaults;
        s.center = &center;
        s.localizer = &localizer();
        s.hotkeys = hotkeys.get();
        s.toast = [this](const QString& message, std::optional<TransientToastContent::Kind> kind) {
            toasts.append(message);
            toastKinds.push_back(kind);
        };
        // Rethrowing is the way to reach the message inside an exception_ptr. Only types derived
        // from std::exception are caught here; others would leave the callback.
        s.error = [this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                errors.append(QString::fromUtf8(error.what()));
            }
        };
        s.general.loginItemStatus = [this] {
            return loginStatus;
        };
        s.checkLoginItemAuthorization = [this] {
            ++loginChecks;
        };
        s.privacy.clearPrivateData = [this](bool history) {
            cleared.push_back(history);
        };
        s.privacy.clipboardCapacity = [this] {
            return capacity;
        };
        // Answers before it returns, and records the request whatever the outcome. With the
        // starting capacity of 500 and 200, a request for 1000 and 400 stores that pair and
        // reports true. If busy, it sets the error text and reports false; if refusing, it reports
        // false and leaves the error text alone. The stored pair stays 500 and 200 in both cases.
        s.privacy.configureClipboardCapacity = [this](int entries, int miB, std::function<void(bool)> done) {
            capacityRequests.push_back({entries, miB});
            if (capacityBusy) {
                lastClipboardError = QStringLiteral("The clipboard history is busy.");
                return done(false);
            }
            if (!capacityRefuses)
                capacity = {entries, miB};
            done(!capacityRefuses);
        };
        s.privacy.clipboardLastError = [this] {
            return lastClipboardError;
        };
        s.appearance.loadStylePresets = [this] {
            return presets;
        };
        // The last callback ignores its argument, so loginStatus stays as the test set it.
        s.restore.restoreServices = [this] {
            return PreferenceRestoreServices{defaults,
                                             center,
                                             localizer(),
                                             *hotkeys,
                                             [this] { return loginStatus; },
                                             [](bool) {
                                             }};
        };
        // Unlike the capacity request above, configure keeps the callback and does not answer. The
        // test ends the restore by calling pendingRestore with true or false, and can look at the
        // page in between. A second request replaces the callback of the first.
        s.restore.restoreClipboard = [this]() -> std::optional<ProductPreferencesRestore::ClipboardCapacity> {
            ProductPreferencesRestore::ClipboardCapacity capacityService;
            capacityService.configure = [this](int, int, std::function<void(bool)> done) {
                pendingRestore = std::move(done);
            };
            capacityService.lastError = [] {
                return std::optional<QString>();
            };
            return capacityService;
        };
        s.output.outputPreferences = [this] {
            return output.get();
        };
        s.output.generalCaptureParameters = [this] {
            return GeneralCaptureParameters{CaptureSelectionDefaults(), frame, output->options()};
        };
        // Stores the frame and the output options whatever the flags say, so the next read above
        // returns them. The flags are only recorded, in the order selection, frame, output; the
        // selection defaults are not kept.
        s.output.applyGeneralCaptureParameters = [this](const GeneralCaptureParameters& parameters,
                                                        bool selection, bool frameChanged,
                                                        bool outputChanged) {
            applied.push_back({selection, frameChanged, outputChanged});
            frame = parameters.frame;
            output->setOptions(parameters.output);
            return true;
        };
        return s;
    }

    // Makes the controller, puts its page into the window, shows it and builds `category`.
    SettingsController& open(Category category = Category::general) {
        if (!controller) {
            controller = std::make_unique<SettingsController>(services());
            QObject::connect(controller.get(), &SettingsController::advertisementSettingsRequested,
                             [this](QWidget* anchor) { advertisementAnchors.append(anchor); });
            QWidget* holder = controller->makePageHolder();
            window.layout()->addWidget(holder);
            controller->placePage(holder);
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.show();
            controller->setWindow(&window);
        }
        // Selecting is for a change of category; when the wanted one is already current, the page
        // is rebuilt instead, so it is made anew from the present state of the services.
        if (controller->currentCategory() != category)
            controller->selectCategory(category);
        else
            controller->rebuild();
        // Widgets of the former page may still await deletion; settling first keeps find() from
        // returning one of them.
        settle();
        return *controller;
    }

    // Searches at any depth and gives null when no child has both the type and the name.
    template <class T = QWidget> T* find(const QString& name) const { return window.findChild<T*>(name); }
    // processEvents leaves deleteLater() requests alone, so they are sent separately. Handling one
    // round can post more events, such as layout requests after a deletion, hence three rounds.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Declared before the defaults and the manager that use its path, so the folder is removed
    // after both are gone.
    QTemporaryDir dir;
    UserDefaults hotKeyDefaults{dir.filePath("hotkeys.json")};
    FakeHotKeyService* fake = nullptr;
    std::unique_ptr<HotKeyManager> hotkeys;
    QWidget window;
    std::unique_ptr<SettingsController> controller;
    QStringList toasts;
    QList<QWidget*> advertisementAnchors;
    // Grows together with toasts: the same index belongs to the same message.
    std::vector<std::optional<TransientToastContent::Kind>> toastKinds;
    QStringList errors;
    platform::LoginItemStatus loginStatus = platform::LoginItemStatus::notRegistered;
    // Entries first, then MiB, as in capacityRequests.
    std::pair<int, int> capacity{500, 200};
    std::vector<std::pair<int, int>> capacityRequests;
    bool capacityRefuses = false;
    bool capacityBusy = false;
    std::optional<QString> lastClipboardError;
    std::map<QString, InkStyle> presets;
    std::function<void(bool)> pendingRestore;
    int loginChecks = 0;
    // What "Clear history" (true) and "Clear drafts" (false) deleted.
    std::vector<bool> cleared;
    std::unique_ptr<OutputPreferences> output;
    // Empty until a test sets it or the page applies parameters that hold a frame.
    std::optional<ImageFrameStyle> frame;
    std::vector<std::array<bool, 3>> applied;
};

} // namespace zavo::test
