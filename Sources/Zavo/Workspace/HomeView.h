#pragma once

#include "Capture/CaptureRecords.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QComboBox;
class QLabel;
class QMimeData;
class QScrollArea;
class QTimer;

namespace zavo {

class HomeCardView;
class ProductWorkspaceShellView;
class WorkspaceController;

struct WorkspaceActions;

enum class HomeSection { start, screenshots };

// Opens what was dropped or pasted: file URLs go to opening, else PNG or else TIFF data becomes an
// untitled task. False when the data holds neither.
bool importDroppedContent(WorkspaceActions& actions, const QMimeData* data);

// The footer: two short notes and "Independent tools".
class HomeFooterView : public QWidget {
    Q_OBJECT
public:
    HomeFooterView();
    void refreshLanguage();
    // 16-point side insets inside the page, none inside the workspace shell.
    void setSideInsets(int inset);
    int sideInset() const { return inset_; }

private:
    QLabel* localNote_;
    QLabel* polishNote_;
    QLabel* independent_;
    int inset_ = 16;
};

// One recent file: its name, with the project or photo symbol; opens the file.
class HomeRecentButton : public QPushButton {
    Q_OBJECT
public:
    HomeRecentButton(const QString& path, WorkspaceController* workspace);
    const QString& path() const { return path_; }
    bool isProject() const;
    void openFile();

private:
    QPointer<WorkspaceController> workspace_;
    QString path_;
};

// The start page and the capture hub of the workspace window: cards that start the main tasks, command
// rows, permission rows, the recent files (start page) and the footer. Rebuilt whenever the interface
// language, the recent files or the privacy session change; dropped files and image data open as tasks.
class HomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int recentLimit = 5;
    static constexpr int widePageWidth = 900;
    static constexpr double permissionInterval = 3.0;
    // The delays the capture hub offers, in seconds.
    static constexpr std::int64_t hubDelays[] = {0, 1, 2, 3, 5, 10};

    HomeView(WorkspaceController* workspace, HomeSection section);
    ~HomeView() override;

    HomeSection section() const { return section_; }
    const CaptureConfiguration& hubConfiguration() const { return hubConfiguration_; }
    const QStringList& recentSnapshot() const { return recentSnapshot_; }
    bool privacySnapshot() const { return privacySnapshot_; }
    HomeFooterView* footerView() const { return footerView_; }
    bool hostsFooterInWorkspaceShell() const { return hostsFooterInWorkspaceShell_; }
    QScrollArea* bodyScroll() const { return bodyScroll_; }
    const std::vector<std::pair<QPointer<HomeCardView>, bool>>& permissionCards() const {
        return permissionCards_;
    }
    std::optional<QString> loginStatusKey() const { return loginStatusKey_; }
    int cardMinimumHeight() const { return cardHeight_; }
    static int cardHeightFor(int width) { return width >= widePageWidth ? 132 : 164; }
    // The pop-up item for a delay: the first one when none matches.
    static int delayIndex(std::int64_t delay);
    static std::int64_t delayAt(int index);

    void rebuild(std::optional<QPoint> preservingScrollOrigin);
    // The workspace shell while it is narrow, or none to keep the footer in the page.
    void setFooterHost(ProductWorkspaceShellView* host);
    void refreshPermissions();
    void hubDelayChanged(int index);
    void languageChanged();
    void preferencesChanged();
    // A drop: files go to opening, PNG or TIFF data to an untitled task. False when refused.
    bool importDroppedContent(const QMimeData* data);
    static bool acceptsDrag(const QMimeData* data);
    Q_INVOKABLE void paste();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QWidget*> buildStartSections();
    QList<QWidget*> buildHubSections();
    QWidget* buildRecentFiles();
    HomeCardView* card(const char* identifier, const char* title, const char* subtitle, const char* symbol,
                       bool featured, std::function<void()> action);
    void updateCardHeights();
    void applyPendingScroll();
    void attachedToWindow();
    void readSnapshots(QStringList& recent, bool& privacy) const;

    QPointer<WorkspaceController> workspace_;
    HomeSection section_;
    QScrollArea* bodyScroll_;
    QPointer<HomeFooterView> footerView_;
    QPointer<ProductWorkspaceShellView> workspaceFooterHost_;
    bool hostsFooterInWorkspaceShell_ = false;
    std::optional<QPoint> pendingScrollOrigin_;
    CaptureConfiguration hubConfiguration_;
    QStringList recentSnapshot_;
    bool privacySnapshot_ = false;
    QList<QPointer<HomeCardView>> sizedCards_;
    int cardHeight_ = 164;
    std::vector<std::pair<QPointer<HomeCardView>, bool>> permissionCards_;
    QTimer* permissionTimer_;
    QPointer<QBoxLayout> loginStatusHost_;
    QPointer<QWidget> loginStatusRow_;
    std::optional<QString> loginStatusKey_;
    std::vector<QUuid> observers_;
};

} // namespace zavo
