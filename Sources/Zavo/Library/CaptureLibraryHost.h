#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class QWidget;

namespace zavo {

class Localizer;
class OperationCancellation;
class OperationRegistry;
class UserDefaults;

// What the screenshot history and draft windows need of the program around them.
class CaptureLibraryHost {
public:
    virtual ~CaptureLibraryHost() = default;

    virtual const Localizer& localizer() = 0;
    virtual UserDefaults& defaults() = 0;
    virtual OperationRegistry& operations() = 0;
    // The private data root the libraries' folders live in.
    virtual QString supportURL() = 0;
    virtual void error(const std::exception_ptr& failure) = 0;
    virtual QString localizedError(const std::exception_ptr& failure) = 0;

    // Opening listed files: before launching has finished they wait with the other handed-over files.
    virtual bool hasFinishedLaunching() = 0;
    virtual void loadURLs(const QStringList& paths, bool recovered) = 0;
    virtual void openFiles(const QStringList& paths) = 0;

    // Removing drafts and emptying a folder; see the application object's drafts section.
    virtual void deleteLibraryDrafts(QStringList keys,
                                     const std::shared_ptr<OperationCancellation>& cancellation,
                                     std::function<void(std::exception_ptr)> completion) = 0;
    virtual void clearHistory(std::function<void(bool)> completion) = 0;
    virtual void clearDrafts(std::function<void(bool)> completion) = 0;

    // The frame every workspace page has, around the window's page: the user's notice, the menu row and
    // the sidebar with the start page marked. Without a workspace the page stands alone.
    virtual QWidget* workspaceShell(QWidget* content) { return content; }
};

} // namespace zavo
