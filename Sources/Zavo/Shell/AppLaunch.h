#pragma once

#include "Foundation/DefaultsValue.h"
#include "Settings/GlobalAction.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace zavo {

class AppController;
class FileDialogTypes;
class Localizer;
class QtTextTranslations;
struct AppServices;

// The launch sequence once the data root is known to be usable, and what it sets going for the rest of
// the run: the global shortcuts' actions, the language and preference observers, Qt's own texts in the
// interface language, file dialogs that never read a file to tell its type, and the scene budget notice.
// Owned by the application object.
class AppLaunch : public QObject {
    Q_OBJECT
public:
    AppLaunch(AppController& app, const AppServices& services, Localizer& localizer);
    ~AppLaunch() override;

    // Runs the steps of the launch sequence that follow the data root's check.
    void run();
    // Launching counts as finished once the launch sequence has run its first steps.
    bool launched() const { return launched_; }
    void handleGlobalAction(GlobalAction action);
    // Builds the menus, the status item and every open window's controls again in the new language.
    void refreshLanguage();
    static const DefaultsValue::Dictionary& registeredDefaults();

private:
    void observe(const char* name, std::function<void(const QVariantMap&)> work);
    void showSceneBudgetNotice(const QVariantMap& userInfo);

    AppController& app_;
    const AppServices& services_;
    Localizer& localizer_;
    std::unique_ptr<QtTextTranslations> qtTexts_;
    std::unique_ptr<FileDialogTypes> fileDialogTypes_;
    bool launched_ = false;
    QList<QUuid> notificationTokens_;
};

} // namespace zavo
