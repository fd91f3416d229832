#pragma once

#include "Settings/ProductPreferences.h"
#include "Settings/SettingsServices.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>

namespace zavo {

class SettingsPageContext;

// "Initialize…": the dialog that picks the categories to restore, the progress sheet while the restore
// runs, and telling its outcome. It outlives the pages: a restore runs on while the page is rebuilt.
class SettingsRestore : public QObject {
    Q_OBJECT
public:
    SettingsRestore(SettingsPageContext& context, SettingsServices::Restore services,
                    std::function<void()> checkLoginItemAuthorization, QObject* parent = nullptr);
    ~SettingsRestore() override;

    bool running() const { return running_; }
    QWidget* progress() const { return progress_; }

    // Opens the dialog above the page's window; its confirmation runs the restore of the chosen groups.
    void confirm();
    // Runs the restore of `groups` with the progress sheet.
    void run(const ProductPreferences::Groups& groups);

signals:
    // The defaults are restored (or the restore gave up half way): whatever they drive is brought up to
    // date, the page too, before the outcome is told.
    void defaultsRestored();

private:
    void finish(std::exception_ptr failure, bool shortcuts);

    SettingsPageContext& context_;
    SettingsServices::Restore services_;
    std::function<void()> checkLoginItemAuthorization_;
    bool running_ = false;
    QPointer<QWidget> progress_;
};

} // namespace zavo
