/*
 * Shared support for the clipboard tests: a PNG maker and a fixture that runs the real history
 * service on a temporary folder and a fake pasteboard. Time is a field that the add helpers move
 * forward, and polling is off, so records appear when a test adds them. Controllers made here
 * report alerts and warnings into lists instead of showing them. Work in the service is
 * asynchronous, so tests call settle() before reading its entries.
 */
#pragma once

#include "AsyncTestSupport.h"
#include "Clipboard/ClipboardHistoryController.h"
#include "Clipboard/ClipboardHistoryService.h"
#include "KitTestSupport.h"
#include "Output/ImageWorkQueue.h"
#include "Pasteboard/FakePasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

namespace zavo::test {

// Encodes in memory, so tests need no image files of their own. The default colour is opaque, and
// the size is in pixels.
inline QByteArray pngBytes(int width, int height, QColor colour = QColor(40, 120, 220)) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The interface kit and a started clipboard service over a temporary store, a fake clipboard and the kit's
// defaults and notices; alerts are answered by the test.
class ClipboardWindowTest : public KitTest {
protected:
    // The application object must exist before any widget. The constructor returns only after the
    // service has started and gone idle, so a test begins with a settled store.
    ClipboardWindowTest() {
        ensureWidgetApplication();
        ClipboardHistoryService::Environment environment;
        environment.center = &center;
        environment.pollsOnTimer = false;
        environment.clock = [this] {
            return clock_;
        };
        service = std::make_unique<ClipboardHistoryService>(
            std::filesystem::path(folder.path().toStdString()), pasteboard, defaults, queue,
            ClipboardHistoryService::AccessProbe(), environment);
        service->start();
        settle();
    }
    // Controllers refer to the service, so they go first. Clearing them here, before the members
    // are destroyed, also means that alerts and warnings still exist if a callback runs while a
    // controller closes.
    ~ClipboardWindowTest() override {
        controllers.clear();
        service.reset();
    }

    // The fixture owns the controller. The returned reference stays valid when more are added,
    // because the vector holds pointers.
    ClipboardHistoryController& makeController(QWidget* host = nullptr, bool taskImport = false) {
        ClipboardControllerEnvironment environment;
        environment.defaults = &defaults;
        environment.center = &center;
        // The alert is answered at once, inside the call, so a test has to set the answer before
        // the action that raises it.
        environment.presentAlert = [this](QWidget*, const ClipboardAlert& alert,
                                          std::function<void(int)> done) {
            alerts.push_back(alert);
            done(answer);
        };
        environment.warn = [this](const QString& text) {
            warnings << text;
        };
        controllers.push_back(
            std::make_unique<ClipboardHistoryController>(*service, host, taskImport, environment));
        return *controllers.back();
    }

    // A failed assertion returns from this function only; the caller carries on after the failure
    // is recorded.
    void settle() {
        ASSERT_TRUE(spinUntil([this] { return !service->isBusy(); }));
    }

    // Adds a record and returns it; later records are newer.
    ClipboardHistoryEntry addText(const std::string& text, const std::string& title = {}) {
        settle();
        // A minute is added for each record, which keeps the update times distinct and the newest
        // record at the front of the list.
        clock_.sinceReferenceDate += 60;
        bool saved = false;
        // The callback writes to a local variable, so the wait below must come before this
        // function returns.
        service->addText(text, title, std::nullopt, [&saved](bool ok) { saved = ok; });
        settle();
        EXPECT_TRUE(saved);
        return saved ? service->entries().front() : ClipboardHistoryEntry();
    }
    ClipboardHistoryEntry addImage(int width = 40, int height = 30) {
        clock_.sinceReferenceDate += 60;
        // The counter gives each image its own file name, so a later image never overwrites an
        // earlier one.
        const QString path = folder.filePath(QStringLiteral("image-%1.png").arg(++images_));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pngBytes(width, height));
        // Closing flushes the bytes to disk before the service is given the path.
        file.close();
        settle();
        service->addImage(path);
        settle();
        return service->entries().empty() ? ClipboardHistoryEntry() : service->entries().front();
    }
    // Looks up the record's present state by id, in the live entries first and then in the trash.
    // It returns a copy, so call it again after a change.
    ClipboardHistoryEntry current(const QUuid& id) const {
        for (const auto* list : {&service->entries(), &service->trashedEntries()})
            for (const auto& entry : *list)
                if (entry.id == id)
                    return entry;
        ADD_FAILURE() << "no record";
        return {};
    }

    // Declared first and so destroyed last: the folder is removed after the members that use it
    // are gone.
    QTemporaryDir folder;
    platform::FakePasteboard pasteboard;
    ImageWorkQueue queue;
    std::unique_ptr<ClipboardHistoryService> service;
    std::vector<std::unique_ptr<ClipboardHistoryController>> controllers;
    std::vector<ClipboardAlert> alerts;
    QStringList warnings;
    // The button the next alert is answered with.
    int answer = 0;

private:
    // A fixed starting time keeps timestamps the same from run to run.
    Date clock_ = Date::fromUnixSeconds(1'800'000'000);
    int images_ = 0;
};

} // namespace zavo::test
