#pragma once

#include "AsyncTestSupport.h"
#include "Kit/TransientToast.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Shell/AppActivation.h"
#include "Shell/AppAuthorization.h"
#include "Shell/AppController.h"
#include "Shell/AppLaunch.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppQuit.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureLibraries.h"
#include "Shell/CaptureSaves.h"
#include "Shell/DocumentOpenings.h"
#include "Shell/FileOpening.h"
#include "Shell/HelpCommands.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace zavo::test {

// Toasts that are recorded instead of shown, with a clock the test advances by hand.
struct ToastRecorder {
    struct Shown {
        QString text;
        TransientToastContent::Kind kind;
        QWidget* panel;
    };
    struct Pending {
        int dueAt;
        std::function<void()> callback;
    };

    ToastPresenter::Services services() {
        return {
            [] { return QGuiApplication::primaryScreen(); },
            [this](const QString& text, TransientToastContent::Kind kind, QScreen*) {
                auto panel = std::make_unique<QWidget>();
                shown.push_back({text, kind, panel.get()});
                return panel;
            },
            [this](int milliseconds, std::function<void()> callback) {
                pending.push_back({now + milliseconds, std::move(callback)});
            },
        };
    }

    // Moves the clock on and runs what fell due, in order.
    void advance(int milliseconds) {
        now += milliseconds;
        for (std::size_t i = 0; i < pending.size();) {
            if (pending[i].dueAt <= now) {
                auto callback = std::move(pending[i].callback);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                callback();
            } else {
                ++i;
            }
        }
    }

    std::vector<Shown> shown;
    std::vector<Pending> pending;
    int now = 0;
};

// An application object over its own defaults file, data folder, English texts and recorded toasts
// and alerts.
struct ShellFixture {
    explicit ShellFixture(QStringList arguments = {}) {
        ensureWidgetApplication();
        localizer.setChoice(LocaleChoice::english);
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.json"));
        services.defaults = defaults.get();
        services.localizer = &localizer;
        services.dataLocation = folder.filePath("share");
        services.arguments = std::move(arguments);
        services.showsWindows = false;
        services.toast = toasts.services();
        services.alert = [this](const QString& message, const QString& informative) {
            alerts.push_back({message, informative});
        };
    }

    AppController& app() {
        if (!controller) {
            controller = std::make_unique<AppController>(services);
            // These tests quit right after launching, where the clipboard history's first load would
            // hold the quit review; its own tests and those that set `keepsClipboardHistory` cover it.
            if (!keepsClipboardHistory)
                controller->sessions().clipboardHistory = std::make_unique<IdleClipboardHistory>();
        }
        return *controller;
    }

    struct IdleClipboardHistory : ClipboardHistoryControl {
        bool isBusy() const override { return false; }
        void stop() override {}
        void showWindow() override { ++windowsShown; }
        int windowsShown = 0;
    };
    bool keepsClipboardHistory = false;

    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    Localizer localizer;
    ToastRecorder toasts;
    std::vector<std::pair<QString, QString>> alerts;
    AppServices services;
    std::unique_ptr<AppController> controller;
};

// A running desktop session with one display overlay canvas; `isPaused` pauses it.
struct OneDisplayDesktop : DesktopControl {
    explicit OneDisplayDesktop(CanvasView& canvas) : canvas(canvas) {}
    CanvasView& canvas;
    bool isPaused = false;
    bool active() const override { return true; }
    bool paused() const override { return isPaused; }
    QList<CanvasView*> canvases() const override { return {&canvas}; }
    CanvasView* currentCanvas() const override { return &canvas; }
};

} // namespace zavo::test
