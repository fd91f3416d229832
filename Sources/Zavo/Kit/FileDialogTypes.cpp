#include "Kit/FileDialogTypes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMimeDatabase>
#include <QScrollBar>
#include <QSplitter>
#include <algorithm>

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

void FileDialogTypes::fitSidebar(QFileDialog& dialog) {
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!sidebar || !splitter || splitter->count() < 2 || splitter->indexOf(sidebar) != 0)
        return;
    // Qt's sidebar has one width for every language: the places' names in a longer language ("Computer"
    // in Thai) were cut to their first letters.
    const int needed = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
                       sidebar->verticalScrollBar()->sizeHint().width();
    QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    if (sizes[0] >= needed || total <= 0)
        return;
    // The file list keeps at least half of the room.
    const int widened = std::min(needed, total / 2);
    sizes[1] = total - widened;
    sizes[0] = widened;
    splitter->setSizes(sizes);
}

bool FileDialogTypes::eventFilter(QObject* watched, QEvent* event) {
    // A dialog is given the provider before it first shows, so nothing the user types is read by Qt's.
    if (event->type() == QEvent::Polish)
        if (auto* dialog = qobject_cast<QFileDialog*>(watched);
            dialog && dialog->iconProvider() != &provider_)
            dialog->setIconProvider(&provider_);
    if (event->type() == QEvent::Show)
        if (auto* dialog = qobject_cast<QFileDialog*>(watched))
            fitSidebar(*dialog);
    return QObject::eventFilter(watched, event);
}

} // namespace zavo
