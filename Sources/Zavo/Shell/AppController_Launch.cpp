#include "Kit/ProductNativeModalPresentation.h"
#include "Localization/Localizer.h"
#include "Shell/AppController.h"
#include "Shell/AppLaunch.h"
#include "Shell/DataRoot.h"

#include <QLoggingCategory>
#include <QMessageBox>

Q_DECLARE_LOGGING_CATEGORY(launchLog)

namespace zavo {

bool AppController::applicationDidFinishLaunching() {
    if (launch_->launched())
        return true;
    // Nothing may be written before the data root is known to be usable: a relative or missing root
    // would put drafts into the working directory.
    try {
        supportURL_ = DataRoot::resolve(dataLocation_, QString::fromLatin1(dataRootName));
    } catch (const DataRootError& failure) {
        qCCritical(launchLog) << "cannot start:" << failure.what();
        const QString text = localizer_->string(QString::fromStdString(failure.message()));
        if (services_.alert)
            services_.alert(localizer_->string(QStringLiteral("Zavo cannot start")), text);
        else
            ProductNativeModalPresentation::withModal(nullptr, [&] {
                QMessageBox box(QMessageBox::Critical, QStringLiteral("Zavo"),
                                localizer_->string(QStringLiteral("Zavo cannot start")), QMessageBox::Ok);
                box.setInformativeText(text);
                return box.exec();
            });
        return false;
    }
    launch_->run();
    return true;
}
} // namespace zavo
