#pragma once

#include "Foundation/Geometry.h"
#include "Settings/CaptureSettingsPreview.h"
#include "Settings/GeneralCaptureSettings.h"
#include "Settings/LiveCaptureFrameSettings.h"
#include "Settings/OutputSettingsView.h"
#include "Settings/SettingsControls.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

namespace zavo {

class ActionButton;
class CanvasView;
class OutputPreferences;

// What the per-task settings window needs of the program: the shared settings operation, where the
// output editor keeps destination and naming, and cropping for a task that is no region capture.
struct TaskSettingsServices {
    GeneralCaptureServices general;
    OutputPreferences* output = nullptr;
    // Starts cropping in the document of the canvas (a canvas that is not a region capture).
    std::function<void(CanvasView&)> beginCrop;
};

// The "General settings" window of one task canvas: the selection, image frame and image output shared by
// every live capture, with its own undo of those changes while it is open. Opened while a past action of
// the task is being edited, it edits that action's frame and output only ("Editing history"). The window
// owns the controller. Main thread only.
class TaskGeneralSettingsController : public QObject {
    Q_OBJECT
public:
    // `valid` answers whether the task still exists as it did when the window opened.
    TaskGeneralSettingsController(TaskSettingsServices services, CanvasView& canvas, QWidget& window,
                                  std::optional<Rect> initialRegion, int selectedTab,
                                  std::function<bool()> valid);
    ~TaskGeneralSettingsController() override;

    // The open window of `canvas`, with its controller; null when none.
    static QWidget* windowOf(const CanvasView* canvas);
    static TaskGeneralSettingsController* of(const QWidget* window);
    // A new window for `canvas` (not yet shown), or null when `valid` already fails.
    static QWidget* makeWindow(TaskSettingsServices services, CanvasView& canvas,
                               std::optional<Rect> initialRegion, std::optional<int> selectedTab,
                               std::function<bool()> valid);

    CanvasView* canvas() const { return canvas_; }
    QWidget* window() const { return window_; }
    bool historicalEditing() const { return historicalEditing_; }
    int tab() const { return tab_; }
    bool destinationPage() const { return destinationPage_; }
    int parameterCursor() const { return parameterCursor_; }
    int parameterCount() const { return static_cast<int>(parameterHistory_.size()); }

    bool selectTab(int index);
    bool prepare();
    // Applies one change (only the given values); true when it took effect. A given frame may be none.
    bool changeParameters(std::optional<CaptureSelectionDefaults> selection,
                          std::optional<std::optional<ImageFrameStyle>> frame,
                          std::optional<ImageOutputOptions> output);
    void navigateParameters(int step);
    bool applyParameterValue(const GeneralCaptureCheckpoint& checkpoint);
    bool restoreInitialSettings();
    void rebuild();
    void modelChanged();

    // The selection page.
    void refreshSelection();
    void changeRatio(std::optional<double> ratio);
    void customRatio();
    void swapSelection();
    void restoreSelection();
    void applyDimensions(bool widthDrives);
    void fieldTextChanged(QLineEdit* field);
    void fieldEditingEnded(QLineEdit* field);
    // The pop-up's ratios after its first item: the fixed ones, then the remembered ones.
    std::vector<double> popupRatios() const;
    bool customRatioVisible() const { return customRatioVisible_; }

    SettingsTextField* widthField() const { return width_; }
    SettingsTextField* heightField() const { return height_; }
    QLabel* summary() const { return summary_; }
    const QList<SettingsStepper*>& steppers() const { return steppers_; }
    OutputSettingsView* outputEditor() const { return output_; }
    LiveCaptureFrameSettings* frameEditor() const { return liveFrame_; }
    CaptureSettingsPreview* preview() const { return preview_; }

    // The values the pages edit: in history mode those of the edited action's draft, else the shared ones.
    ImageOutputOptions settingsOutput() const;
    std::optional<ImageFrameStyle> settingsFrame() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* selectionPanel();
    QWidget* framePanel();
    QWidget* outputPanel();
    QWidget* stepped(SettingsTextField* field, bool isWidth);
    bool canEndEditing();
    bool windowComposing() const;
    void closeWindow();
    void taskWindowClosed();
    void enableHistoryButtons();
    CaptureSelectionDefaults currentSelection() const;
    GeneralCaptureCheckpoint takeCheckpoint() const;

    TaskSettingsServices services_;
    QPointer<CanvasView> canvas_;
    QPointer<QWidget> window_;
    std::function<bool()> valid_;
    std::optional<Rect> initialRegion_;
    std::optional<double> initialRatio_;
    bool historicalEditing_ = false;
    int tab_ = 0;
    bool destinationPage_ = false;
    bool customRatioVisible_ = false;
    QPointer<SettingsTextField> width_;
    QPointer<SettingsTextField> height_;
    QPointer<QLabel> summary_;
    QPointer<OutputSettingsView> output_;
    QList<SettingsStepper*> steppers_;
    bool rebuilding_ = false;
    bool closed_ = false;
    QPointer<LiveCaptureFrameSettings> liveFrame_;
    QPointer<CaptureSettingsPreview> preview_;
    std::vector<GeneralCaptureCheckpoint> parameterHistory_;
    int parameterCursor_ = 0;
    QPointer<ActionButton> undoButton_;
    QPointer<ActionButton> redoButton_;
    QList<QUuid> observations_;
    QPointer<QWidget> ownerWindow_;
};

// Reads a pixel field: an optional sign and ASCII digits only; none for anything else or beyond the range.
std::optional<std::int64_t> readPixelText(const QString& text);

} // namespace zavo
