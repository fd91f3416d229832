#pragma once

#include "Update/AppUpdateController.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QTextEdit;

namespace zavo {

class ActionButton;
class CommandStack;

// What the update window shows for one state: its texts (English keys), the colour of the status and
// which commands are offered. A pure function of the state, so the table can be read and tested as one.
struct AppUpdatePresentation {
    static constexpr const char* standardDetail = "Downloads are checked for size and SHA-256 before saving.";

    QString status;
    // None in `verified`: the saved file's path is shown verbatim there.
    std::optional<QString> detail;
    bool failed = false;
    bool checkEnabled = true;
    // Whether the download commands may be offered; they also need a known release.
    bool downloadsAllowed = true;
    bool cancelVisible = false;
    bool verifiedVisible = false;
    bool progressVisible = false;

    static AppUpdatePresentation of(const AppUpdateController::State& state);
};

// The update client's one window: versions, the preview channel, the state, the release notes and the
// commands. It belongs to the controller, reads its fields and sends it commands; closing it only hides
// it and cancels what runs.
class AppUpdateWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 24;
    static constexpr int rowSpacing = 12;
    // The release notes' text stands this far from the sides of its view, and from its top and bottom.
    static constexpr int notesSideInset = 12;
    static constexpr int notesEndInset = 10;

    explicit AppUpdateWindow(AppUpdateController& controller);
    ~AppUpdateWindow() override;

    // Re-applies every text, enablement and value from the controller.
    void refresh();
    // Only the progress bar, as download progress arrives.
    void setProgress(double fraction);
    // Shows the window in front; without taking the keyboard when `withoutActivation`.
    void present(bool withoutActivation);
    bool previewChecked() const;

    // Whether a row of buttons needing `neededWidth` is stacked in a window whose content is `width` wide.
    static bool stacksRow(int width, int neededWidth);
    // The text of the release-notes view.
    static QString notesText(const AppUpdateRelease& release);
    // Re-decides the two button rows' orientation from the window's width.
    void layoutCommandRows();

    CommandStack* downloadRow() const { return downloadStack_; }
    CommandStack* finalRow() const { return finalStack_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString localized(const QString& key) const;
    void setNotes(const QString& text);
    static int neededWidth(const CommandStack* row);

    AppUpdateController& controller_;
    QLabel* heading_;
    QLabel* status_;
    QLabel* detail_;
    QLabel* current_;
    QLabel* remote_;
    QLabel* instructions_;
    QLabel* storeNote_;
    QTextEdit* notes_;
    QProgressBar* progress_;
    QCheckBox* preview_;
    QScrollArea* contentScroll_;
    CommandStack* downloadStack_;
    CommandStack* finalStack_;
    CommandStack* storeStack_;
    ActionButton* checkButton_;
    ActionButton* zipButton_;
    ActionButton* cancelButton_;
    ActionButton* revealButton_;
    ActionButton* openButton_;
    ActionButton* storeButton_;
};

} // namespace zavo
