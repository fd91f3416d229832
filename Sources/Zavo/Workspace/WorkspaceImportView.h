#pragma once

#include "Workspace/ProductNavigation.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;
class QMimeData;

namespace zavo {

class WorkspaceController;

// Hosts the import card at most 480 points wide (never below 1) and as wide as itself below that.
class WorkspaceImportCardHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidthLimit = 480;
    explicit WorkspaceImportCardHost(QWidget* card);
    static int cardWidthFor(int hostWidth) { return std::clamp(hostWidth, 1, cardWidthLimit); }
    int cardWidth() const { return cardWidth_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* card_;
    int cardWidth_ = cardWidthLimit;
};

// The image page while no image is open: open, paste or drop an image or project.
class WorkspaceImportView : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceImportView(WorkspaceController* workspace);
    ~WorkspaceImportView() override;

    void refreshLanguage();
    Q_INVOKABLE void paste();
    // Files go to opening, PNG or TIFF data to an untitled task; false with neither.
    bool importDroppedContent(const QMimeData* data);
    WorkspaceImportCardHost* cardHost() const { return cardHost_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<WorkspaceController> workspace_;
    std::vector<ProductPageLocalizedField> localizedFields_;
    QPointer<QLabel> placeholder_;
    WorkspaceImportCardHost* cardHost_;
    QUuid observer_;
};

} // namespace zavo
