/*
 * Runs the settings window of one canvas: it builds the pages, sends edits either into the
 * canvas's own scene or into the shared settings, and keeps a list of checkpoints to step back and
 * forth through. An edit goes through changeParameters, which first asks prepare whether the
 * canvas still counts as valid and no text is being composed, and records a checkpoint once a
 * shared change is accepted. News from outside arrives through notifications and window events and
 * ends in modelChanged, which refreshes the existing controls. Changes that alter the page itself
 * call rebuild, which replaces the whole widget tree, so callbacks hold guarded pointers and the
 * field pointers are reset first.
 */
#include "Settings/TaskGeneralSettingsController.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureRatioPreferences.h"
#include "Document/ProjectValidation.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/OutputPreferences.h"
#include "Settings/CaptureSettingsGroup.h"
#include "Settings/CaptureSettingsLayout.h"
#include "Settings/CaptureSettingsPreview.h"
#include "Settings/LiveAspectRatioEditor.h"
#include "Settings/LiveCaptureFrameSettings.h"
#include "Settings/OutputSettingsView.h"
#include "Settings/SettingsControls.h"
#include "Settings/TaskSettingsPieces.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace zavo {

namespace taskSettings {

// The lookup happens at call time, so a label keeps the wording it had when its page was built.
QString localizedText(const char* key) {
    return KitServices::current().tr(QString::fromUtf8(key));
}

QLabel* label(const QString& text, int pixelSize, bool secondary) {
    auto* view = new QLabel(text);
    QFont font = view->font();
    font.setPixelSize(pixelSize);
    view->setFont(font);
    if (secondary)
        view->setForegroundRole(QPalette::PlaceholderText);
    return view;
}

// The surface comes back without a parent and gets one when the caller puts it into a layout.
QWidget* onSurface(QWidget* content, int inset) {
    auto* surface = new ProductSurfaceView;
    pin(content, surface, inset);
    return surface;
}

} // namespace taskSettings

namespace {

using taskSettings::label;
using taskSettings::localizedText;
using taskSettings::onSurface;

constexpr const char* controllerProperty = "zavoTaskSettingsController";
constexpr const char* composingToast = "Finish the current input-method composition first.";

// Guarded pointers turn null by themselves when a window is deleted; windowOf sweeps those entries
// out before it searches.
QList<QPointer<QWidget>>& openWindows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// The name is the canvas address in hex: a canvas at 0x1a2b gives "task-settings-1a2b". An address
// can be reused after its canvas is gone, so windowOf compares the controller's canvas pointer as
// well.
QString identifier(const CanvasView* canvas) {
    return QStringLiteral("task-settings-") + QString::number(reinterpret_cast<quintptr>(canvas), 16);
}

// Null when there is no canvas or when its model keeps another kind of history, so callers have to
// test the result.
CanvasHistory* historyOf(const CanvasView* canvas) {
    if (!canvas)
        return nullptr;
    auto* history = dynamic_cast<CanvasSceneHistory*>(&const_cast<CanvasView*>(canvas)->model().history());
    return history ? &history->canvas() : nullptr;
}

// A canvas without such a history counts as not editing the past, which leads to the shared
// settings.
bool editingPast(const CanvasView* canvas) {
    const CanvasHistory* history = historyOf(canvas);
    return history && history->isEditingHistoryAction();
}

} // namespace

// The characters are checked by hand because toLongLong alone would also accept surrounding
// spaces. "+12" gives 12 and "-5" gives -5, while " 12", "1.5" and a lone "-" give none. Negative
// numbers and zero are valid results here; the callers refuse them.
std::optional<std::int64_t> readPixelText(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    int start = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    // Comparing against '0' and '9' keeps out the digits of other scripts, which a general digit
    // test would let through.
    for (int i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Digits alone can still overflow: 9223372036854775808 is one above the largest 64-bit value
    // and gives none.
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

TaskGeneralSettingsController::TaskGeneralSettingsController(TaskSettingsServices services,
                                                             CanvasView& canvas, QWidget& window,
                                                             std::optional<Rect> initialRegion,
                                                             int selectedTab, std::function<bool()> valid)
    : QObject(&window), services_(std::move(services)), canvas_(&canvas), window_(&window),
      valid_(std::move(valid)), initialRegion_(initialRegion) {
    // Fixed for the life of the window. If the history edit ends while the window is open,
    // changeParameters notices and refuses instead of switching to the shared settings.
    historicalEditing_ = editingPast(&canvas);
    // A tab outside 0 to 2 falls back to the first one, so 3 and -1 both open the selection page.
    tab_ = selectedTab >= 0 && selectedTab <= 2 ? selectedTab : 0;
    // Kept for restoreSelection, which brings back this ratio together with the initial region;
    // without a history it stays empty, meaning a free ratio.
    if (const CanvasHistory* history = historyOf(&canvas))
        initialRatio_ = history->journal().initialScene().captureAspectRatio;
    // The first checkpoint is the state at opening. The list is never empty after this, and later
    // cuts keep at least one entry, which the calls to front() depend on.
    parameterHistory_.push_back(takeCheckpoint());
    // Lets the static function of() find the controller again from nothing but the window.
    window.setProperty(controllerProperty, QVariant::fromValue(static_cast<QObject*>(this)));

    const QPointer<TaskGeneralSettingsController> self(this);
    const auto changed = [self](const Notification&) {
        if (self)
            self->modelChanged();
    };
    // Without a notification centre the window still catches up with outside changes each time it
    // is activated.
    if (NotificationCenter* center = services_.general.center) {
        observations_.append(
            center->addObserver(SceneModel::taskSceneDidChange, &canvas.model(), this, changed));
        observations_.append(center->addObserver(QString::fromLatin1(KitKeys::productPreferencesDidChange),
                                                 nullptr, this, changed));
        observations_.append(
            center->addObserver(QStringLiteral("regionCaptureDidEnd"), &canvas, this, changed));
    }
    window.installEventFilter(this);
    // The owner is watched so that closing it closes the settings too. A canvas that lives in the
    // settings window itself needs no second filter.
    if (QWidget* owner = canvas.window(); owner && owner != &window) {
        ownerWindow_ = owner;
        owner->installEventFilter(this);
    }
    // Comes last because the pages read the fields, the validity callback and the first checkpoint
    // set above.
    rebuild();
}

// The centre would otherwise keep callbacks registered for a controller that no longer exists.
TaskGeneralSettingsController::~TaskGeneralSettingsController() {
    if (NotificationCenter* center = services_.general.center)
        for (const QUuid& token : observations_)
            center->removeObserver(token);
}

// The events are only observed: the base class result is returned, so both windows still handle
// their own activation and closing.
bool TaskGeneralSettingsController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::WindowActivate)
            modelChanged();
        else if (event->type() == QEvent::Close)
            taskWindowClosed();
    } else if (watched == ownerWindow_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) {
        // The task's own window went away: its settings go with it.
        if (event->type() == QEvent::Close)
            closeWindow();
    }
    return QObject::eventFilter(watched, event);
}

QWidget* TaskGeneralSettingsController::windowOf(const CanvasView* canvas) {
    // Entries of deleted windows are removed first, so the list does not grow as windows come and
    // go.
    openWindows().removeAll(nullptr);
    const QString id = identifier(canvas);
    for (const QPointer<QWidget>& window : openWindows())
        // A window asked to close that is still shown refused; one that closed only leaves later.
        if (window && window->objectName() == id && of(window) && of(window)->canvas() == canvas &&
            (!of(window)->closed_ || window->isVisible()))
            return window;
    return nullptr;
}

// A window without the property, or with an object of another class in it, gives null rather than
// a wrong cast.
TaskGeneralSettingsController* TaskGeneralSettingsController::of(const QWidget* window) {
    return window ? qobject_cast<TaskGeneralSettingsController*>(
                        window->property(controllerProperty).value<QObject*>())
                  : nullptr;
}

// Ownership runs from the window downwards: the window has no parent and is deleted on close, and
// the controller is its child and goes with it. The caller only has to show the window.
QWidget* TaskGeneralSettingsController::makeWindow(TaskSettingsServices services, CanvasView& canvas,
                                                   std::optional<Rect> initialRegion,
                                                   std::optional<int> selectedTab,
                                                   std::function<bool()> valid) {
    if (!valid || !valid())
        return nullptr;
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMaximizeButtonHint);
    // windowOf finds the window by this name, so it has to be built from the same canvas.
    window->setObjectName(identifier(&canvas));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(localizedText("General settings"));
    window->setMinimumSize(560, 560);
    window->resize(800, 700);
    // The result of new is dropped on purpose, since the constructor hands the window to QObject
    // as the parent.
    new TaskGeneralSettingsController(std::move(services), canvas, *window, initialRegion,
                                      selectedTab.value_or(0), std::move(valid));
    // Registered once the controller is attached, because windowOf skips a window for which of()
    // gives null.
    openWindows().append(window);
    return window;
}

// Reads the shared selection even in history mode; without stored defaults the result is a
// default-constructed selection.
CaptureSelectionDefaults TaskGeneralSettingsController::currentSelection() const {
    return services_.general.defaults ? CaptureSelectionDefaults::current(*services_.general.defaults)
                                      : CaptureSelectionDefaults{};
}

GeneralCaptureCheckpoint TaskGeneralSettingsController::takeCheckpoint() const {
    return GeneralCaptureSettings::checkpoint(services_.general);
}

// In history mode the scene's own options win, and a scene without any uses those the canvas
// started with. If the canvas is gone, the shared options are the fallback.
ImageOutputOptions TaskGeneralSettingsController::settingsOutput() const {
    if (historicalEditing_ && canvas_) {
        const Scene& scene = canvas_->model().scene();
        return scene.outputOptions.value_or(canvas_->initialOutputOptions);
    }
    return services_.general.outputOptions ? services_.general.outputOptions() : ImageOutputOptions{};
}

// An empty result means no frame. In history mode a missing canvas also gives none, unlike
// settingsOutput, which then turns to the shared values.
std::optional<ImageFrameStyle> TaskGeneralSettingsController::settingsFrame() const {
    if (historicalEditing_)
        return canvas_ ? canvas_->model().scene().imageFrame : std::nullopt;
    return services_.general.defaults ? ProductPreferences::defaultImageFrame(*services_.general.defaults)
                                      : std::nullopt;
}

// ---- commands

bool TaskGeneralSettingsController::windowComposing() const {
    if (!window_)
        return false;
    QWidget* focus = window_->focusWidget();
    // The settings field answers for itself; another focused widget can report composition through
    // the dynamic property, and an unset property reads as false.
    if (auto* field = qobject_cast<SettingsTextField*>(focus))
        return field->isComposing();
    return focus && focus->property("zavoComposing").toBool();
}

// close() sends a Close event that passes through eventFilter, so closed_ is set before this
// returns. Deletion on close is deferred to the event loop, so the controller still exists for the
// rest of the calling method.
void TaskGeneralSettingsController::closeWindow() {
    if (window_)
        window_->close();
}

// Runs from the event filter, before the window handles the event itself. The window may still
// refuse to close afterwards, which is why windowOf checks visibility along with this flag.
void TaskGeneralSettingsController::taskWindowClosed() {
    // The presentation drops the window's inputs when it closes; the window is no longer the task's.
    closed_ = true;
}

// The gate in front of each edit. A canvas that is no longer valid closes the window; an
// unfinished composition only refuses and leaves the window open. Callers must stop on false.
bool TaskGeneralSettingsController::prepare() {
    if (!valid_ || !valid_() || !canvas_) {
        closeWindow();
        return false;
    }
    // Going on in the middle of a composition could rebuild the page and destroy the field that
    // holds the uncommitted text. The canvas's own text and fields are asked as well as this
    // window.
    if (canvas_->hasMarkedText() || canvas_->hasMarkedFieldText() || windowComposing()) {
        if (services_.general.toast)
            services_.general.toast(QString::fromUtf8(composingToast));
        return false;
    }
    return true;
}

// Takes the focus from a line edit so that a typed value is dealt with before the page is replaced
// or closed. False means the field kept the focus or got it back, and the caller then leaves the
// page alone.
bool TaskGeneralSettingsController::canEndEditing() {
    if (!window_)
        return false;
    if (QWidget* focus = window_->focusWidget(); focus && qobject_cast<QLineEdit*>(focus)) {
        focus->clearFocus();
        return !focus->hasFocus();
    }
    return true;
}

// The range is tested first and focus is released last, so a refused index or an open composition
// leaves the field being edited untouched.
bool TaskGeneralSettingsController::selectTab(int index) {
    if (index < 0 || index > 2 || !prepare() || !window_ || !canEndEditing())
        return false;
    tab_ = index;
    // A tab opens on its main page: the destination page and the custom ratio editor do not
    // survive a switch, nor a second choice of the same tab.
    destinationPage_ = false;
    customRatioVisible_ = false;
    rebuild();
    return true;
}

// An absent argument leaves that value as it is. The frame has two levels: an empty outer optional
// means unchanged, while a filled one holding nothing removes the frame. In history mode the
// change goes into the scene and the selection is not used; otherwise it goes into the shared
// settings and the checkpoint list.
bool TaskGeneralSettingsController::changeParameters(std::optional<CaptureSelectionDefaults> selection,
                                                     std::optional<std::optional<ImageFrameStyle>> frame,
                                                     std::optional<ImageOutputOptions> output) {
    if (!prepare())
        return false;
    if (historicalEditing_) {
        // The history edit may have ended since the window opened, and then there is no past
        // action left to change.
        if (!canvas_ || !editingPast(canvas_))
            return false;
        // The edit is made on a copy, so a draft that fails the checks below leaves the model
        // untouched.
        Scene scene = canvas_->model().scene();
        if (frame)
            scene.imageFrame = *frame;
        if (output)
            scene.outputOptions = *output;
        // The computed size is thrown away: the call is made for the exception it raises when the
        // output options, native size and frame do not fit together.
        try {
            ImageOutputEncoder(scene.outputOptions.value_or(canvas_->initialOutputOptions))
                .finalSize(GeneralCaptureSettings::effectiveNativeSize(*canvas_), scene.imageFrame);
            // Checked here so the reason reaches the user; the model's own check only posts a budget notice.
            ProjectStore::validateScene(scene, canvas_->logicalSize(), false);
        } catch (...) {
            if (services_.general.error)
                services_.general.error(std::current_exception());
            return false;
        }
        if (!canvas_->model().commit(scene, QSet<QUuid>()))
            return false;
        if (preview_)
            preview_->refresh();
        return true;
    }
    // apply receives a complete set of values plus three flags saying which were really given, so
    // the gaps are filled with the current ones.
    GeneralCaptureParameters parameters;
    parameters.selection = selection.value_or(currentSelection());
    parameters.frame = frame ? *frame : settingsFrame();
    parameters.output = output ? *output : settingsOutput();
    if (!GeneralCaptureSettings::apply(services_.general, parameters, selection.has_value(),
                                       frame.has_value(), output.has_value(), {}, window_))
        return false;
    // Cuts off the steps that could have been redone. With 4 entries and the cursor at 1, the list
    // shrinks to 2, the new checkpoint makes it 3 and the cursor moves to 2. The cursor is always
    // below the size, so this never grows the list and the fill value goes unused.
    parameterHistory_.resize(static_cast<std::size_t>(parameterCursor_) + 1, parameterHistory_.front());
    parameterHistory_.push_back(takeCheckpoint());
    ++parameterCursor_;
    // The buttons and preview are updated in place, without a rebuild, because the control that
    // made this change may still be in use.
    enableHistoryButtons();
    if (preview_)
        preview_->refresh();
    return true;
}

// A step of -1 undoes and +1 redoes. The entries stay in the list, and a target before the first
// or after the last is ignored.
void TaskGeneralSettingsController::navigateParameters(int step) {
    const int target = parameterCursor_ + step;
    if (historicalEditing_ || target < 0 || target >= parameterCount() || !prepare())
        return;
    const GeneralCaptureCheckpoint& point = parameterHistory_[static_cast<std::size_t>(target)];
    if (!GeneralCaptureSettings::apply(services_.general, point.parameters, true, true, true, point.tasks,
                                       nullptr))
        return;
    // The cursor moves only after the values were accepted, so a refusal leaves it on the state
    // still in force.
    parameterCursor_ = target;
    rebuild();
}

// Unlike navigateParameters this adds a new step at the end, so applying a checkpoint can itself
// be undone.
bool TaskGeneralSettingsController::applyParameterValue(const GeneralCaptureCheckpoint& checkpoint) {
    if (historicalEditing_ || !prepare())
        return false;
    // Copied: the checkpoint may be one of the history's own, which the cut below reshapes.
    const GeneralCaptureCheckpoint point = checkpoint;
    if (!GeneralCaptureSettings::apply(services_.general, point.parameters, true, true, true, point.tasks,
                                       nullptr))
        return false;
    // The same cut as in changeParameters: restoring with 3 entries and the cursor at 2 gives 4
    // entries and the cursor at 3.
    parameterHistory_.resize(static_cast<std::size_t>(parameterCursor_) + 1, parameterHistory_.front());
    parameterHistory_.push_back(takeCheckpoint());
    ++parameterCursor_;
    rebuild();
    return true;
}

// The front entry is the state at the opening of this window, not a set of factory values.
bool TaskGeneralSettingsController::restoreInitialSettings() {
    return applyParameterValue(parameterHistory_.front());
}

// With 3 checkpoints, cursor 0 allows only redo, cursor 1 both and cursor 2 only undo. Pages
// without these buttons leave the pointers null.
void TaskGeneralSettingsController::enableHistoryButtons() {
    if (undoButton_)
        undoButton_->setEnabled(!historicalEditing_ && parameterCursor_ > 0);
    if (redoButton_)
        redoButton_->setEnabled(!historicalEditing_ && parameterCursor_ + 1 < parameterCount());
}

void TaskGeneralSettingsController::modelChanged() {
    if (!valid_ || !valid_()) {
        closeWindow();
        return;
    }
    // A notification sent during a rebuild would otherwise reach a page that is only partly built.
    if (rebuilding_)
        return;
    // While a line edit has the focus its text belongs to the user, so only the pixel summary and
    // the preview follow the change and the fields keep what was typed.
    const bool editing = window_ && qobject_cast<QLineEdit*>(window_->focusWidget());
    if (editing) {
        if (output_)
            output_->refreshPixelSummary(false);
        if (preview_)
            preview_->refresh();
        return;
    }
    refreshSelection();
    if (output_) {
        output_->setInvalidDimension(false);
        output_->refresh();
    }
    // The remembered style is replaced only when there is a frame, so the last one survives while
    // the frame is switched off.
    if (liveFrame_) {
        liveFrame_->current = settingsFrame();
        if (liveFrame_->current)
            liveFrame_->remembered = *liveFrame_->current;
        liveFrame_->refresh();
    }
    if (preview_)
        preview_->refresh();
}

// ---- building

void TaskGeneralSettingsController::rebuild() {
    if (!valid_ || !valid_() || !window_ || !canvas_)
        return;
    rebuilding_ = true;
    // The old widgets live on until the event loop deletes them, so the guarded pointers would not
    // clear themselves in time. The panel built below fills in those that belong to its tab.
    width_ = nullptr;
    height_ = nullptr;
    summary_ = nullptr;
    output_ = nullptr;
    liveFrame_ = nullptr;
    // These are plain pointers and would dangle once the old page is deleted.
    steppers_.clear();

    const QPointer<TaskGeneralSettingsController> self(this);
    QWidget* tabs = captureSettingsTabs(
        {QStringLiteral("Selection"), QStringLiteral("Image frame"), QStringLiteral("Image output")},
        {QStringLiteral("viewfinder"), QStringLiteral("square.dashed"), QStringLiteral("photo")}, tab_,
        [self](int index) {
            if (self)
                self->selectTab(index);
        });
    // Only the chosen page is built, which is why the refresh code tests the controls of each page
    // for null.
    QWidget* page = tab_ == 0 ? selectionPanel() : tab_ == 1 ? framePanel() : outputPanel();

    const QString title = localizedText(historicalEditing_ ? "Editing history" : "General settings");
    QLabel* heading = label(title, 17);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    QLabel* note =
        label(localizedText(historicalEditing_
                                ? "Editing this history action does not change shared settings."
                                : "Shared settings update active tasks and are saved for future tasks."),
              12, true);
    note->setWordWrap(true);
    CommandStack* header = stack({heading, note}, true, 6);
    header->setFillsAcross(note, true);

    // The preview asks for its values through these callbacks, so a refresh picks up the current
    // settings without being handed them.
    auto* preview = new CaptureSettingsPreview(
        canvas_, [self] { return self ? self->settingsOutput() : ImageOutputOptions{}; },
        [self] { return self ? self->settingsFrame() : std::nullopt; });
    preview_ = preview;
    auto* columns = new CaptureSettingsColumns(page, preview);
    auto* document = new QWidget;
    pin(columns, document, 20);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(document);

    QList<QWidget*> bar;
    // History mode and the destination page have no such buttons, and the old ones are still alive
    // at this point.
    undoButton_ = nullptr;
    redoButton_ = nullptr;
    if (!historicalEditing_ && !destinationPage_) {
        undoButton_ =
            commandTextButton(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"), [self] {
                if (self)
                    self->navigateParameters(-1);
            });
        redoButton_ =
            commandTextButton(QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"), [self] {
                if (self)
                    self->navigateParameters(1);
            });
        bar = {undoButton_, redoButton_,
               commandTextButton(QStringLiteral("Restore initial settings"),
                                 QStringLiteral("zavo.reset-initial"), [self] {
                                     if (self)
                                         self->restoreInitialSettings();
                                 })};
    }
    // Focus is released before closing so that a value still in a field is handled while the
    // window exists; if that fails the window stays open.
    ActionButton* done = commandPrimaryButton(QStringLiteral("Done"), QStringLiteral("checkmark"), [self] {
        if (self && self->prepare() && self->canEndEditing())
            self->closeWindow();
    });
    done->setObjectName(QStringLiteral("task-settings-done"));
    auto* barRow = new QWidget;
    auto* barLayout = new QHBoxLayout(barRow);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(8);
    for (QWidget* view : bar)
        barLayout->addWidget(view);
    barLayout->addStretch(1);
    barLayout->addWidget(done);
    enableHistoryButtons();

    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("capture-settings-root"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(header);
    column->addWidget(tabs);
    column->addWidget(scroll, 1);
    column->addWidget(onSurface(barRow, 14));

    // Qt does not install a second layout on a widget that already has one, so the old layout has
    // to be emptied and deleted before the new one is made.
    if (QLayout* old = window_->layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            // The old page may be running the command that rebuilds: it leaves the window now and goes later.
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->setParent(nullptr);
                widget->deleteLater();
            }
            // takeAt hands the item over to the caller, and deleting it does not delete the widget
            // it held.
            delete item;
        }
        delete old;
    }
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    window_->setWindowTitle(title);
    rebuilding_ = false;
}

QWidget* TaskGeneralSettingsController::framePanel() {
    const QPointer<TaskGeneralSettingsController> self(this);
    // An empty frame is wrapped into the outer optional here, so it counts as given and removes
    // the frame instead of leaving it unchanged.
    auto* editor =
        new LiveCaptureFrameSettings(settingsFrame(), [self](const std::optional<ImageFrameStyle>& frame) {
            return self && self->changeParameters(std::nullopt, frame, std::nullopt);
        });
    liveFrame_ = editor;
    return onSurface(editor, 18);
}

// Builds one of two pages from the same editor class: the image options, or the save destination
// when destinationPage_ is set. Without output preferences the page is an empty widget.
QWidget* TaskGeneralSettingsController::outputPanel() {
    const QPointer<TaskGeneralSettingsController> self(this);
    if (!services_.output)
        return new QWidget;
    OutputSettingsConfiguration configuration;
    configuration.source = [self]() -> std::optional<OutputSettingsSource> {
        if (!self || !self->canvas_)
            return std::nullopt;
        return OutputSettingsSource{GeneralCaptureSettings::effectiveNativeSize(*self->canvas_),
                                    self->canvas_->model().scene().imageFrame};
    };
    // Captured as a plain pointer and still read when the controller is gone, so the preferences
    // must outlive the editor.
    OutputPreferences* shared = services_.output;
    configuration.readOptions = [self, shared] {
        return self ? self->settingsOutput() : shared->options();
    };
    // The chain stops at the first refusal, so a composition in progress shows its message once
    // although changeParameters calls prepare again.
    configuration.writeOptions = [self](const ImageOutputOptions& options) {
        return self && self->prepare() && self->changeParameters(std::nullopt, std::nullopt, options);
    };
    configuration.compact = true;
    configuration.showsDestination = destinationPage_;
    configuration.showsImageOptions = !destinationPage_;
    auto* editor = new OutputSettingsView(*services_.output, std::move(configuration));
    output_ = editor;

    QLabel* note =
        label(localizedText("Save location and filenames use the same shared app settings."), 12, true);
    note->setWordWrap(true);
    // Both directions share this one callback. The field is released before the flag flips, since
    // the rebuild replaces the editor that holds it.
    const auto flip = [self] {
        if (self && self->prepare() && self->canEndEditing()) {
            self->destinationPage_ = !self->destinationPage_;
            self->rebuild();
        }
    };
    QList<QWidget*> items;
    if (destinationPage_) {
        items = {
            commandTextButton(QStringLiteral("Back to image output"), QStringLiteral("chevron.left"), flip),
            editor, note};
    } else {
        ActionButton* open =
            commandTextButton(QStringLiteral("App output settings…"), QStringLiteral("gear"), flip);
        items = {editor, captureSettingsGroup(QStringLiteral("Destination"), {note, open},
                                              QStringLiteral("capture-output-destination"))};
    }
    CommandStack* column = stack(items, true, 14);
    for (QWidget* view : items)
        column->setFillsAcross(view, true);
    return onSurface(column, 18);
}

} // namespace zavo
