/*
 * Builds a column of heading, hint and file list, and leaves the labels' text to the retranslation
 * step, which the constructor runs once and a caller can run again after a language change.
 */
#include "Shell/WorkspaceWindow.h"

#include "Localization/Localizer.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace zavo {

WorkspaceWindow::WorkspaceWindow(const Localizer& localizer, QWidget* parent)
    : QWidget(parent), localizer_(localizer) {
    setObjectName(QStringLiteral("product-workspace-shell"));
    setWindowTitle(QStringLiteral("Zavo"));
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("product-workspace-0"));
    QFont headingFont = heading_->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("workspace-opened-files"));
    layout->addWidget(heading_);
    layout->addWidget(hint_);
    // The stretch of 1 gives the list the height the two labels leave over.
    layout->addWidget(files_, 1);
    retranslate();
}

void WorkspaceWindow::setOpenedFiles(const QStringList& files) {
    files_->clear();
    for (const QString& file : files) {
        // Passing the list as parent both appends the item and hands over its ownership, so
        // clear() deletes it.
        auto* item = new QListWidgetItem(QFileInfo(file).fileName(), files_);
        // Files of the same name from different folders are told apart by the full path.
        item->setToolTip(file);
    }
}

void WorkspaceWindow::retranslate() {
    heading_->setText(QStringLiteral("Zavo"));
    hint_->setText(localizer_.string(QStringLiteral("Open images and projects")));
}

} // namespace zavo
