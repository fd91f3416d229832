#include "Kit/FileDialogTypes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace zavo {

// Devices, pipes and folders are known from the file system's own record, which Qt reads without
// opening them; only regular files were read.
QIcon NameOnlyFileIconProvider::icon(const QFileInfo& info) const {
    if (!info.isFile())
        return QFileIconProvider::icon(info);
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(mime.iconName(),
                            QIcon::fromTheme(mime.genericIconName(), QFileIconProvider::icon(File)));
}

QString NameOnlyFileIconProvider::type(const QFileInfo& info) const {
    if (!info.isFile())
        return QFileIconProvider::type(info);
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

FileDialogTypes::FileDialogTypes() {
    QCoreApplication::instance()->installEventFilter(this);
}

FileDialogTypes::~FileDialogTypes() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool FileDialogTypes::eventFilter(QObject* watched, QEvent* event) {
    // A dialog is given the provider before it first shows, so nothing the user types is read by Qt's.
    if (event->type() == QEvent::Polish)
        if (auto* dialog = qobject_cast<QFileDialog*>(watched);
            dialog && dialog->iconProvider() != &provider_)
            dialog->setIconProvider(&provider_);
    return QObject::eventFilter(watched, event);
}

} // namespace zavo
