#pragma once

#include "KitTestSupport.h"
#include "Workspace/HomeCards.h"
#include "Workspace/HomeView.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace zavo::test {

// A workspace over in-memory defaults whose commands are recorded by name instead of run.
class WorkspaceTest : public KitTest {
protected:
    struct CaptureCall {
        CaptureKind kind;
        std::optional<int> screen;
        std::optional<CaptureConfiguration> configuration;
    };

    WorkspaceTest() {
        ensureWidgetApplication();
        workspace = std::make_unique<WorkspaceController>(defaults, recordingActions(), false);
    }
    ~WorkspaceTest() override { workspace.reset(); }

    WorkspaceActions recordingActions() {
        WorkspaceActions a;
        auto note = [this](const char* name) {
            return [this, name] {
                calls.append(QString::fromLatin1(name));
            };
        };
        a.capture = [this](CaptureKind kind, std::optional<int> screen,
                           std::optional<CaptureConfiguration> c) {
            captures.push_back({kind, screen, c});
        };
        a.openPanel = note("openPanel");
        a.pasteImage = note("pasteImage");
        a.showClipboardHistory = note("showClipboardHistory");
        a.showSettings = note("showSettings");
        a.showSharingAbout = note("showSharingAbout");
        a.showDesktop = note("showDesktop");
        a.showAuthorizationGuide = note("showAuthorizationGuide");
        a.showOperations = note("showOperations");
        a.openPractice = note("openPractice");
        a.beginLongScreenshot = note("beginLongScreenshot");
        a.cancelCapture = note("cancelCapture");
        a.repeatRegion = note("repeatRegion");
        a.loadURLs = [this](const QStringList& paths) {
            loaded += paths;
        };
        a.importImageData = [this](const QByteArray& data) {
            imported.append(data);
        };
        a.toast = [this](const QString& message) {
            toasts.append(message);
        };
        a.screenRecordingAllowed = [this] {
            return screenRecording;
        };
        a.captureInProgress = [this] {
            return capturing;
        };
        a.hasLastRegion = [this] {
            return lastRegion;
        };
        a.finishWorkflowInputs = [this] {
            return inputsFinish;
        };
        a.screenNames = [this] {
            return screens;
        };
        a.resumeCapturePanel = [this] {
            calls.append(QStringLiteral("resumeCapturePanel"));
            return panelResumes;
        };
        a.resumeSavedImageTask = [this] {
            calls.append(QStringLiteral("resumeSavedImageTask"));
            return savedTaskResumes;
        };
        a.captureRunning = [this] {
            return capturing && countingDown;
        };
        return a;
    }

    // The home view on show in the workspace window.
    HomeView* homeView() const {
        return workspace->home() ? workspace->home()->findChild<HomeView*>() : nullptr;
    }
    template <class T = QWidget> T* find(const QString& name) const {
        return workspace->home() ? workspace->home()->findChild<T*>(name) : nullptr;
    }
    void setList(const char* key, const QStringList& values) {
        DefaultsValue::Array array;
        for (const QString& value : values)
            array.emplace_back(value);
        defaults.set(QString::fromLatin1(key), DefaultsValue(array));
        center.post(QString::fromLatin1(KitKeys::defaultsDidChange));
    }
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<WorkspaceController> workspace;
    QStringList calls;
    std::vector<CaptureCall> captures;
    QStringList loaded;
    QList<QByteArray> imported;
    QStringList toasts;
    QStringList screens;
    bool screenRecording = true;
    bool capturing = false;
    bool lastRegion = false;
    bool inputsFinish = true;
    bool panelResumes = false;
    bool savedTaskResumes = false;
    bool countingDown = true;
};

} // namespace zavo::test
