#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;

namespace zavo {

class Localizer;

// The workspace window in its first form: the program's visible home with the files it was asked to
// open. Its pages and sidebar arrive with the workspace shell.
class WorkspaceWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceWindow(const Localizer& localizer, QWidget* parent = nullptr);

    void setOpenedFiles(const QStringList& files);
    void retranslate();

private:
    const Localizer& localizer_;
    QLabel* heading_;
    QLabel* hint_;
    QListWidget* files_;
};

} // namespace zavo
