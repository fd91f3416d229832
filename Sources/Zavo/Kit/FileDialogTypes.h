#pragma once

#include <QFileIconProvider>
#include <QObject>

class QFileDialog;

namespace zavo {

// File icons and types told by a file's name alone, never by reading it.
//
// Qt's own provider reads the start of a file whose name says nothing, on the main thread, for the
// type column and the completion of the name field. A file whose read does not return froze the dialog
// and the capture under it: typing "/proc/" into a save dialog, as the superuser, read the kernel's log.
class NameOnlyFileIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Gives every file dialog the program shows the provider above, wherever the dialog was built, and a
// sidebar wide enough for its places' names. Main thread only; one at a time.
class FileDialogTypes : public QObject {
public:
    FileDialogTypes();
    ~FileDialogTypes() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void fitSidebar(QFileDialog& dialog);

    NameOnlyFileIconProvider provider_;
};

} // namespace zavo
