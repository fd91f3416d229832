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

namespace {

constexpr const char* controllerProperty = "zavoTaskSettingsController";
constexpr const char* composingToast = "Finish the current input-method composition first.";
constexpr const char* dimensionToast = "Enter valid output pixel dimensions within the image safety limits.";

QList<QPointer<QWidget>>& openWindows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

QString identifier(const CanvasView* canvas) {
    return QStringLiteral("task-settings-") + QString::number(reinterpret_cast<quintptr>(canvas), 16);
}

CanvasHistory* historyOf(const CanvasView* canvas) {
    if (!canvas)
        return nullptr;
    auto* history = dynamic_cast<CanvasSceneHistory*>(&const_cast<CanvasView*>(canvas)->model().history());
    return history ? &history->canvas() : nullptr;
}

bool editingPast(const CanvasView* canvas) {
    const CanvasHistory* history = historyOf(canvas);
    return history && history->isEditingHistoryAction();
}

QString localizedText(const char* key) {
    return KitServices::current().tr(QString::fromUtf8(key));
}

QLabel* label(const QString& text, int pixelSize, bool secondary = false) {
    auto* view = new QLabel(text);
    QFont font = view->font();
    font.setPixelSize(pixelSize);
    view->setFont(font);
    if (secondary)
        view->setForegroundRole(QPalette::PlaceholderText);
    return view;
}

QWidget* onSurface(QWidget* content, int inset) {
    auto* surface = new ProductSurfaceView;
    pin(content, surface, inset);
    return surface;
}

std::int64_t rounded(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

const std::vector<std::pair<const char*, std::optional<double>>>& presets() {
    static const std::vector<std::pair<const char*, std::optional<double>>> list{
        {"Free", std::nullopt}, {"1:1", 1.0}, {"4:3", 4.0 / 3.0}, {"16:9", 16.0 / 9.0}};
    return list;
}

} // namespace

std::optional<std::int64_t> readPixelText(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    int start = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    for (int i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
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
    historicalEditing_ = editingPast(&canvas);
    tab_ = selectedTab >= 0 && selectedTab <= 2 ? selectedTab : 0;
    if (const CanvasHistory* history = historyOf(&canvas))
        initialRatio_ = history->journal().initialScene().captureAspectRatio;
    parameterHistory_.push_back(takeCheckpoint());
    window.setProperty(controllerProperty, QVariant::fromValue(static_cast<QObject*>(this)));

    const QPointer<TaskGeneralSettingsController> self(this);
    const auto changed = [self](const Notification&) {
        if (self)
            self->modelChanged();
    };
    if (NotificationCenter* center = services_.general.center) {
        observations_.append(
            center->addObserver(SceneModel::taskSceneDidChange, &canvas.model(), this, changed));
        observations_.append(center->addObserver(QString::fromLatin1(KitKeys::productPreferencesDidChange),
                                                 nullptr, this, changed));
        observations_.append(
            center->addObserver(QStringLiteral("regionCaptureDidEnd"), &canvas, this, changed));
    }
    window.installEventFilter(this);
    if (QWidget* owner = canvas.window(); owner && owner != &window) {
        ownerWindow_ = owner;
        owner->installEventFilter(this);
    }
    rebuild();
}

TaskGeneralSettingsController::~TaskGeneralSettingsController() {
    if (NotificationCenter* center = services_.general.center)
        for (const QUuid& token : observations_)
            center->removeObserver(token);
}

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
    openWindows().removeAll(nullptr);
    const QString id = identifier(canvas);
    for (const QPointer<QWidget>& window : openWindows())
        // A window asked to close that is still shown refused; one that closed only leaves later.
        if (window && window->objectName() == id && of(window) && of(window)->canvas() == canvas &&
            (!of(window)->closed_ || window->isVisible()))
            return window;
    return nullptr;
}

TaskGeneralSettingsController* TaskGeneralSettingsController::of(const QWidget* window) {
    return window ? qobject_cast<TaskGeneralSettingsController*>(
                        window->property(controllerProperty).value<QObject*>())
                  : nullptr;
}

QWidget* TaskGeneralSettingsController::makeWindow(TaskSettingsServices services, CanvasView& canvas,
                                                   std::optional<Rect> initialRegion,
                                                   std::optional<int> selectedTab,
                                                   std::function<bool()> valid) {
    if (!valid || !valid())
        return nullptr;
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMaximizeButtonHint);
    window->setObjectName(identifier(&canvas));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(localizedText("General settings"));
    window->setMinimumSize(560, 560);
    window->resize(800, 700);
    new TaskGeneralSettingsController(std::move(services), canvas, *window, initialRegion,
                                      selectedTab.value_or(0), std::move(valid));
    openWindows().append(window);
    return window;
}

CaptureSelectionDefaults TaskGeneralSettingsController::currentSelection() const {
    return services_.general.defaults ? CaptureSelectionDefaults::current(*services_.general.defaults)
                                      : CaptureSelectionDefaults{};
}

GeneralCaptureCheckpoint TaskGeneralSettingsController::takeCheckpoint() const {
    return GeneralCaptureSettings::checkpoint(services_.general);
}

ImageOutputOptions TaskGeneralSettingsController::settingsOutput() const {
    if (historicalEditing_ && canvas_) {
        const Scene& scene = canvas_->model().scene();
        return scene.outputOptions.value_or(canvas_->initialOutputOptions);
    }
    return services_.general.outputOptions ? services_.general.outputOptions() : ImageOutputOptions{};
}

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
    if (auto* field = qobject_cast<SettingsTextField*>(focus))
        return field->isComposing();
    return focus && focus->property("zavoComposing").toBool();
}

void TaskGeneralSettingsController::closeWindow() {
    if (window_)
        window_->close();
}

void TaskGeneralSettingsController::taskWindowClosed() {
    // The presentation drops the window's inputs when it closes; the window is no longer the task's.
    closed_ = true;
}

bool TaskGeneralSettingsController::prepare() {
    if (!valid_ || !valid_() || !canvas_) {
        closeWindow();
        return false;
    }
    if (canvas_->hasMarkedText() || canvas_->hasMarkedFieldText() || windowComposing()) {
        if (services_.general.toast)
            services_.general.toast(QString::fromUtf8(composingToast));
        return false;
    }
    return true;
}

bool TaskGeneralSettingsController::canEndEditing() {
    if (!window_)
        return false;
    if (QWidget* focus = window_->focusWidget(); focus && qobject_cast<QLineEdit*>(focus)) {
        focus->clearFocus();
        return !focus->hasFocus();
    }
    return true;
}

bool TaskGeneralSettingsController::selectTab(int index) {
    if (index < 0 || index > 2 || !prepare() || !window_ || !canEndEditing())
        return false;
    tab_ = index;
    destinationPage_ = false;
    customRatioVisible_ = false;
    rebuild();
    return true;
}

bool TaskGeneralSettingsController::changeParameters(std::optional<CaptureSelectionDefaults> selection,
                                                     std::optional<std::optional<ImageFrameStyle>> frame,
                                                     std::optional<ImageOutputOptions> output) {
    if (!prepare())
        return false;
    if (historicalEditing_) {
        if (!canvas_ || !editingPast(canvas_))
            return false;
        Scene scene = canvas_->model().scene();
        if (frame)
            scene.imageFrame = *frame;
        if (output)
            scene.outputOptions = *output;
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
    GeneralCaptureParameters parameters;
    parameters.selection = selection.value_or(currentSelection());
    parameters.frame = frame ? *frame : settingsFrame();
    parameters.output = output ? *output : settingsOutput();
    if (!GeneralCaptureSettings::apply(services_.general, parameters, selection.has_value(),
                                       frame.has_value(), output.has_value(), {}, window_))
        return false;
    parameterHistory_.resize(static_cast<std::size_t>(parameterCursor_) + 1, parameterHistory_.front());
    parameterHistory_.push_back(takeCheckpoint());
    ++parameterCursor_;
    enableHistoryButtons();
    if (preview_)
        preview_->refresh();
    return true;
}

void TaskGeneralSettingsController::navigateParameters(int step) {
    const int target = parameterCursor_ + step;
    if (historicalEditing_ || target < 0 || target >= parameterCount() || !prepare())
        return;
    const GeneralCaptureCheckpoint& point = parameterHistory_[static_cast<std::size_t>(target)];
    if (!GeneralCaptureSettings::apply(services_.general, point.parameters, true, true, true, point.tasks,
                                       nullptr))
        return;
    parameterCursor_ = target;
    rebuild();
}

bool TaskGeneralSettingsController::applyParameterValue(const GeneralCaptureCheckpoint& checkpoint) {
    if (historicalEditing_ || !prepare())
        return false;
    // Copied: the checkpoint may be one of the history's own, which the cut below reshapes.
    const GeneralCaptureCheckpoint point = checkpoint;
    if (!GeneralCaptureSettings::apply(services_.general, point.parameters, true, true, true, point.tasks,
                                       nullptr))
        return false;
    parameterHistory_.resize(static_cast<std::size_t>(parameterCursor_) + 1, parameterHistory_.front());
    parameterHistory_.push_back(takeCheckpoint());
    ++parameterCursor_;
    rebuild();
    return true;
}

bool TaskGeneralSettingsController::restoreInitialSettings() {
    return applyParameterValue(parameterHistory_.front());
}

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
    if (rebuilding_)
        return;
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
    width_ = nullptr;
    height_ = nullptr;
    summary_ = nullptr;
    output_ = nullptr;
    liveFrame_ = nullptr;
    steppers_.clear();

    const QPointer<TaskGeneralSettingsController> self(this);
    QWidget* tabs = captureSettingsTabs(
        {QStringLiteral("Selection"), QStringLiteral("Image frame"), QStringLiteral("Image output")},
        {QStringLiteral("viewfinder"), QStringLiteral("square.dashed"), QStringLiteral("photo")}, tab_,
        [self](int index) {
            if (self)
                self->selectTab(index);
        });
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

    if (QLayout* old = window_->layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            // The old page may be running the command that rebuilds: it leaves the window now and goes later.
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->setParent(nullptr);
                widget->deleteLater();
            }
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
    auto* editor =
        new LiveCaptureFrameSettings(settingsFrame(), [self](const std::optional<ImageFrameStyle>& frame) {
            return self && self->changeParameters(std::nullopt, frame, std::nullopt);
        });
    liveFrame_ = editor;
    return onSurface(editor, 18);
}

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
    OutputPreferences* shared = services_.output;
    configuration.readOptions = [self, shared] {
        return self ? self->settingsOutput() : shared->options();
    };
    configuration.writeOptions = [self](const ImageOutputOptions& options) {
        return self && self->prepare() && self->changeParameters(std::nullopt, std::nullopt, options);
    };
    configuration.compact = true;
    configuration.showsDestination = destinationPage_;
    configuration.showsImageOptions = !destinationPage_;
    auto* editor = new OutputSettingsView(*services_.output, std::move(configuration));
    output_ = editor;

    QLabel* note =
        label(localizedText("Save location and filenames use the same shared APP settings."), 12, true);
    note->setWordWrap(true);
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
            commandTextButton(QStringLiteral("APP output settings…"), QStringLiteral("gear"), flip);
        items = {editor, captureSettingsGroup(QStringLiteral("Destination"), {note, open},
                                              QStringLiteral("capture-output-destination"))};
    }
    CommandStack* column = stack(items, true, 14);
    for (QWidget* view : items)
        column->setFillsAcross(view, true);
    return onSurface(column, 18);
}

// ---- the selection page

QWidget* TaskGeneralSettingsController::selectionPanel() {
    const QPointer<TaskGeneralSettingsController> self(this);
    if (!canvas_)
        return new QWidget;
    if (!canvas_->regionCaptureMode()) {
        QLabel* text = label(
            localizedText(
                "Selection dimensions are available in a region screenshot. Use Crop to select an area in "
                "an opened image."),
            13);
        text->setWordWrap(true);
        ActionButton* crop = commandTextButton(QStringLiteral("Crop"), QStringLiteral("crop"), [self] {
            if (!self || !self->prepare() || !self->canvas_)
                return;
            const QPointer<CanvasView> canvas = self->canvas_;
            const auto begin = self->services_.beginCrop;
            self->closeWindow();
            if (canvas && begin)
                begin(*canvas);
        });
        CommandStack* column = stack({text, crop}, true, 14);
        column->setFillsAcross(text, true);
        return productSection(QStringLiteral("Screenshot area"), std::nullopt, column);
    }

    const std::optional<double> ratio = canvas_->selectionAspectRatio();
    QList<QWidget*> presetButtons;
    for (const auto& [title, value] : presets()) {
        const std::optional<double> preset = value;
        ActionButton* button = commandTextButton(QString::fromUtf8(title), QString(), [self, preset] {
            if (self)
                self->changeRatio(preset);
        });
        const bool selected = preset ? std::abs(ratio.value_or(0) - *preset) < 0.0001 : !ratio.has_value();
        button->setCommandSelected(selected);
        button->setAccessibleDescription(selected ? QStringLiteral("true") : QStringLiteral("false"));
        button->setObjectName(QStringLiteral("capture-ratio-") + QString::fromUtf8(title));
        presetButtons.append(button);
    }
    CommandStack* presetRow = stack(presetButtons, false, 5);
    presetRow->setDistributesEqually(true);

    QStringList titles{localizedText("More ratios")};
    const std::vector<double> ratios = popupRatios();
    static const char* const fixedTitles[] = {"3:2", "2:3", "9:16"};
    for (std::size_t i = 0; i < ratios.size(); ++i)
        titles.append(i < 3 ? localizedText(fixedTitles[i])
                            : KitServices::current().tr(CaptureRatioPreferences::title(ratios[i])));
    titles.append(localizedText("Custom ratio…"));
    auto* popup = new SettingsPopup([self, ratios](int index) {
        if (!self || index <= 0)
            return;
        if (index <= static_cast<int>(ratios.size()))
            self->changeRatio(ratios[static_cast<std::size_t>(index - 1)]);
        else
            self->customRatio();
    });
    popup->setObjectName(QStringLiteral("capture-ratio-popup"));
    popup->fill(titles, 0);
    auto* popupRow = stack({popup}, false, 8);

    QList<QWidget*> ratioViews{presetRow, popupRow};
    if (customRatioVisible_) {
        auto* editor = new LiveAspectRatioEditor(
            ratio, true,
            [self](double value) {
                if (!self)
                    return false;
                const CaptureSelectionDefaults current = self->currentSelection();
                const bool done =
                    self->changeParameters(CaptureSelectionDefaults{current.width, current.height, value},
                                           std::nullopt, std::nullopt);
                self->refreshSelection();
                return done;
            },
            services_.general.defaults);
        ActionButton* finished =
            commandTextButton(QStringLiteral("Done"), QStringLiteral("checkmark"), [self] {
                if (self && self->prepare() && self->canEndEditing()) {
                    self->customRatioVisible_ = false;
                    self->rebuild();
                }
            });
        ratioViews.append(stack({label(localizedText("Custom ratio"), 12), editor, finished}, true, 10));
    }

    const auto field = [this](const char* accessibility) {
        auto* text = new SettingsTextField;
        text->setAlignment(Qt::AlignRight);
        text->setFixedWidth(76);
        text->setAccessibleName(localizedText(accessibility));
        connect(text, &QLineEdit::textEdited, this, [this, text] { fieldTextChanged(text); });
        connect(text, &SettingsTextField::editingReleased, this, [this, text] { fieldEditingEnded(text); });
        return text;
    };
    width_ = field("Selection width (px)");
    width_->setObjectName(QStringLiteral("capture-selection-width"));
    height_ = field("Selection height (px)");
    height_->setObjectName(QStringLiteral("capture-selection-height"));
    CommandStack* fields =
        stack({stack({label(localizedText("Pixel width"), 12), stepped(width_, true)}, true, 6),
               stack({label(localizedText("Height"), 12), stepped(height_, false)}, true, 6)},
              false, 12);
    ActionButton* swap = commandTextButton(QStringLiteral("Swap width and height"),
                                           QStringLiteral("arrow.left.arrow.right"), [self] {
                                               if (self)
                                                   self->swapSelection();
                                           });
    auto* summary = new QLabel;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setWeight(QFont::Medium);
    summary->setFont(mono);
    summary->setWordWrap(true);
    summary->setObjectName(QStringLiteral("capture-selection-summary"));
    summary_ = summary;
    ActionButton* restore = commandTextButton(QStringLiteral("Restore initial selection"),
                                              QStringLiteral("zavo.reset-initial"), [self] {
                                                  if (self)
                                                      self->restoreSelection();
                                              });
    QList<QWidget*> groups{captureSettingsGroup(QStringLiteral("Aspect ratio"), ratioViews,
                                                QStringLiteral("capture-selection-ratio")),
                           captureSettingsGroup(QStringLiteral("Pixel size"), {fields, swap, summary},
                                                QStringLiteral("capture-selection-size")),
                           captureSettingsGroup(QStringLiteral("Restore initial selection"), {restore},
                                                QStringLiteral("capture-selection-restore"))};
    CommandStack* column = stack(groups, true, 14);
    for (QWidget* group : groups)
        column->setFillsAcross(group, true);
    QWidget* surface = onSurface(column, 14);
    refreshSelection();
    return surface;
}

std::vector<double> TaskGeneralSettingsController::popupRatios() const {
    std::vector<double> ratios{1.5, 2.0 / 3.0, 0.5625};
    if (services_.general.defaults)
        for (double remembered : CaptureRatioPreferences::stored(*services_.general.defaults))
            ratios.push_back(remembered);
    return ratios;
}

QWidget* TaskGeneralSettingsController::stepped(SettingsTextField* field, bool isWidth) {
    const QPointer<TaskGeneralSettingsController> self(this);
    const QPointer<SettingsTextField> guard(field);
    auto* stepper = new SettingsStepper([self, guard, isWidth](double value) {
        if (!self || !self->prepare() || !guard)
            return;
        guard->setText(QString::number(static_cast<std::int64_t>(value)));
        self->applyDimensions(isWidth);
    });
    stepper->configure(1, CaptureSelectionDefaults::maximumSide, 1, 1);
    stepper->setAccessibleName(field->accessibleName());
    steppers_.append(stepper);
    return stack({field, stepper}, false, 2);
}

void TaskGeneralSettingsController::refreshSelection() {
    if (!canvas_ || !canvas_->regionCaptureMode())
        return;
    const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
    const auto w = static_cast<std::int64_t>(native.width);
    const auto h = static_cast<std::int64_t>(native.height);
    if (width_ && !width_->hasFocus())
        width_->setText(QString::number(w));
    if (height_ && !height_->hasFocus())
        height_->setText(QString::number(h));
    for (int i = 0; i < steppers_.size(); ++i)
        if (steppers_[i])
            steppers_[i]->setValue(static_cast<double>(i == 0 ? w : h));
    const std::optional<double> ratio = canvas_->selectionAspectRatio();
    const QString ratioText = ratio ? QString::asprintf("%.3g:1", *ratio) : localizedText("Free");
    if (summary_)
        summary_->setText(QStringLiteral("%1 \u00D7 %2 px \u00B7 %3").arg(w).arg(h).arg(ratioText));
}

void TaskGeneralSettingsController::changeRatio(std::optional<double> ratio) {
    if (!prepare())
        return;
    const CaptureSelectionDefaults current = currentSelection();
    std::int64_t height = current.height;
    if (ratio && current.width > 0)
        height = std::max<std::int64_t>(1, rounded(static_cast<double>(current.width) / *ratio));
    if (changeParameters(CaptureSelectionDefaults{current.width, height, ratio}, std::nullopt, std::nullopt))
        rebuild();
}

void TaskGeneralSettingsController::customRatio() {
    if (!prepare() || !canEndEditing())
        return;
    customRatioVisible_ = true;
    rebuild();
}

void TaskGeneralSettingsController::swapSelection() {
    if (!prepare() || !canvas_)
        return;
    const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
    const CaptureSelectionDefaults current = currentSelection();
    std::optional<double> ratio;
    if (current.ratio)
        ratio = 1.0 / *current.ratio;
    if (changeParameters(CaptureSelectionDefaults{static_cast<std::int64_t>(native.height),
                                                  static_cast<std::int64_t>(native.width), ratio},
                         std::nullopt, std::nullopt))
        rebuild();
}

void TaskGeneralSettingsController::restoreSelection() {
    if (!prepare())
        return;
    if (!initialRegion_ || !canvas_) {
        if (services_.general.toast)
            services_.general.toast(QStringLiteral("No initial region is available for this task."));
        return;
    }
    const Size scale = canvas_->capturePixelScale();
    const CaptureSelectionDefaults selection{rounded(initialRegion_->width() * scale.width),
                                             rounded(scale.height * initialRegion_->height()), initialRatio_};
    if (changeParameters(selection, std::nullopt, std::nullopt))
        rebuild();
}

void TaskGeneralSettingsController::applyDimensions(bool widthDrives) {
    if (!prepare() || !canvas_)
        return;
    // Unreadable text counts as 0: both are refused alike.
    std::int64_t width = width_ ? readPixelText(width_->text()).value_or(0) : 0;
    std::int64_t height = height_ ? readPixelText(height_->text()).value_or(0) : 0;
    if (width <= 0 || height <= 0) {
        if (services_.general.toast)
            services_.general.toast(QString::fromUtf8(dimensionToast));
        refreshSelection();
        return;
    }
    const std::optional<double> ratio = canvas_->selectionAspectRatio();
    if (ratio) {
        if (widthDrives)
            height = std::max<std::int64_t>(1, rounded(static_cast<double>(width) / *ratio));
        else
            width = std::max<std::int64_t>(1, rounded(static_cast<double>(height) * *ratio));
    }
    changeParameters(CaptureSelectionDefaults{width, height, ratio}, std::nullopt, std::nullopt);
    refreshSelection();
}

void TaskGeneralSettingsController::fieldTextChanged(QLineEdit* field) {
    if (rebuilding_ || (field != width_ && field != height_))
        return;
    if (auto* text = qobject_cast<SettingsTextField*>(field); text && text->isComposing())
        return;
    if (!width_ || width_->text().isEmpty() || !height_)
        return;
    const std::optional<std::int64_t> w = readPixelText(width_->text());
    const std::optional<std::int64_t> h = readPixelText(height_->text());
    const auto inRange = [](std::optional<std::int64_t> v) {
        return v && *v >= 1 && *v <= CaptureSelectionDefaults::maximumSide;
    };
    if (!inRange(w) || !inRange(h))
        return;
    if (canvas_) {
        const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
        if (*w == static_cast<std::int64_t>(native.width) && *h == static_cast<std::int64_t>(native.height))
            return;
    }
    applyDimensions(field == width_);
}

void TaskGeneralSettingsController::fieldEditingEnded(QLineEdit* field) {
    if (rebuilding_ || (field != width_ && field != height_))
        return;
    if (canvas_ && width_ && height_) {
        const Size native = GeneralCaptureSettings::effectiveNativeSize(*canvas_);
        const std::optional<std::int64_t> w = readPixelText(width_->text());
        const std::optional<std::int64_t> h = readPixelText(height_->text());
        if (w.value_or(-1) == static_cast<std::int64_t>(native.width) &&
            h.value_or(-1) == static_cast<std::int64_t>(native.height))
            return;
    }
    applyDimensions(field == width_);
}

} // namespace zavo
