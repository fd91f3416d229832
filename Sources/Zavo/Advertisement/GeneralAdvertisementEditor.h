#pragma once

#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Workspace/ProductNavigation.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <exception>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zavo {

class GeneralAdvertisementBannerView;
class GeneralAdvertisementController;
class GeneralAdvertisementEditor;

// The editor's window: closing it from the title bar asks the editor first and then only hides it.
class GeneralAdvertisementEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit GeneralAdvertisementEditorWindow(GeneralAdvertisementEditor& editor);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    GeneralAdvertisementEditor& editor_;
};

// Where the user writes the notice: title, message, web link, the banner and popup switches and the
// popup's frequency; previews of the banner and the popup; save and clear. Made by the controller on the
// first "Configure advertisements…" and kept for the run: closing only hides its window, and the inputs
// keep what the user left in them.
class GeneralAdvertisementEditor {
public:
    explicit GeneralAdvertisementEditor(GeneralAdvertisementController& controller);
    ~GeneralAdvertisementEditor();

    QWidget* window() const { return window_; }
    QLineEdit* titleField() const { return titleField_; }
    QLineEdit* linkField() const { return linkField_; }
    QPlainTextEdit* bodyField() const { return bodyField_; }
    QCheckBox* bannerToggle() const { return bannerToggle_; }
    QCheckBox* popupToggle() const { return popupToggle_; }
    QComboBox* frequency() const { return frequency_; }
    GeneralAdvertisementBannerView* preview() const { return preview_; }
    QLabel* feedback() const { return feedback_; }

    // The commands of its buttons.
    void previewBanner();
    void previewPopup();
    void save();
    void clear();
    void close();

    // The configuration on screen when it is valid; none after the message line said why not.
    std::optional<GeneralAdvertisementConfiguration> draft();
    // Whether typing is finished: false (and said so) while an input method composes.
    bool finishInput();
    void refreshFeedback();
    void refreshLanguage();
    // The title bar's close: allowed only when typing is finished; then the popup closes and the window is
    // dismissed with the focus back to the window below it.
    bool windowShouldClose();
    void windowWillClose();

private:
    void report(std::optional<QString> key, std::exception_ptr error = nullptr);
    void build();

    GeneralAdvertisementController& controller_;
    QPointer<GeneralAdvertisementEditorWindow> window_;
    QLineEdit* titleField_ = nullptr;
    QLineEdit* linkField_ = nullptr;
    QPlainTextEdit* bodyField_ = nullptr;
    QLabel* feedback_ = nullptr;
    QCheckBox* bannerToggle_ = nullptr;
    QCheckBox* popupToggle_ = nullptr;
    QComboBox* frequency_ = nullptr;
    QLabel* frequencyLabel_ = nullptr;
    GeneralAdvertisementBannerView* preview_ = nullptr;
    QWidget* page_ = nullptr;
    std::vector<ProductPageLocalizedField> localizedFields_;
    std::optional<QString> feedbackKey_;
    std::exception_ptr feedbackError_;
    QUuid languageObserver_;
};

} // namespace zavo
