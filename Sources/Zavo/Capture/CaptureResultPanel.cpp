#include "Capture/CaptureResultPanel.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasEditActions.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasFrameHost.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Canvas/FieldCompositionWatch.h"
#include "Capture/CaptureResultLayout.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandPanelView.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/KitServices.h"
#include "Kit/RowFittingLabel.h"
#include "Localization/Localizer.h"
#include "Output/ClipboardCopy.h"
#include "Preferences/UserDefaults.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Properties/StylePanel.h"
#include "Recognition/OCRController.h"
#include "Region/RegionCommandBar.h"
#include "Settings/ProductPreferences.h"
#include "Workspace/TaskCommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace zavo {

namespace {

// "Screenshot ready" ends the leading group of the task row. Where that row has less room than it needs
// (a narrow panel, a longer translation), the group's spacing closes up (the buttons keep their own
// padding) and then the label takes two lines, and last the row's trailing inset goes, so that the label
// stays whole instead of being cut at the row's end.
class ReadyLabel : public RowFittingLabel {
public:
    explicit ReadyLabel(const QString& text) : RowFittingLabel(text), oneLine_(text) {}

private:
    static constexpr int spacing = 8;
    static constexpr int tightest = 0;

    // The two lines at the line-break opportunity that makes the wider of them narrowest; none when the
    // text has no such opportunity.
    std::optional<std::pair<QString, QString>> lines() const {
        const QFontMetrics metrics(font());
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, oneLine_);
        std::optional<std::pair<QString, QString>> best;
        int bestWidth = metrics.horizontalAdvance(oneLine_);
        for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < oneLine_.size();
             at = breaks.toNextBoundary()) {
            const QString first = oneLine_.left(at).trimmed();
            const QString second = oneLine_.mid(at).trimmed();
            const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
            if (width < bestWidth) {
                bestWidth = width;
                best = std::pair{first, second};
            }
        }
        return best;
    }

    // Two lines no taller together than the row's buttons: tall scripts close their line spacing a little.
    QString twoLines(const std::pair<QString, QString>& split) const {
        const int height = std::min(QFontMetrics(font()).lineSpacing(), 16);
        return QStringLiteral("<div style=\"line-height:%1px; -qt-line-height-type:fixed\">%2<br>%3</div>")
            .arg(height)
            .arg(split.first.toHtmlEscaped(), split.second.toHtmlEscaped());
    }

    void fit(int room) override {
        QScrollArea* scroller = this->scroller();
        auto* row = scroller ? qobject_cast<CommandStack*>(scroller->widget()) : nullptr;
        if (!row || room <= 0)
            return;
        QMargins insets = row->edgeInsets();
        if (!trailingInset_)
            trailingInset_ = insets.right();
        const int gaps = std::max<qsizetype>(1, row->visibleArrangedViews().size() - 1);
        // The row without this label, its spacing and its trailing inset.
        const int others =
            commandContentWidth(row) - gaps * row->spacing() - sizeHint().width() - insets.right();
        // Each form's width as the label itself lays it out.
        QStringList forms{oneLine_};
        if (const auto split = lines())
            forms.append(twoLines(*split));
        const QString shown = text();
        QList<std::pair<QString, int>> widths;
        for (const QString& form : forms) {
            setText(form);
            widths.append({form, sizeHint().width()});
        }
        setText(shown);
        struct Choice {
            QString form;
            int gap;
            int inset;
        };
        std::optional<Choice> chosen;
        for (const int inset : {*trailingInset_, 0}) {
            for (const auto& [form, width] : widths) {
                for (int gap = spacing; gap >= tightest && !chosen; --gap) {
                    if (others + inset + gaps * gap + width <= room)
                        chosen = Choice{form, gap, inset};
                }
            }
            if (chosen)
                break;
        }
        const Choice choice = chosen.value_or(Choice{widths.last().first, tightest, 0});
        if (text() != choice.form)
            setText(choice.form);
        if (row->spacing() != choice.gap)
            row->setSpacing(choice.gap);
        if (insets.right() != choice.inset) {
            insets.setRight(choice.inset);
            row->setEdgeInsets(insets);
        }
    }

    QString oneLine_;
    std::optional<int> trailingInset_;
};

} // namespace

CaptureResultPanel::CaptureResultPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("capture-result-panel"));
    // The window's name lets the window system's tools (and end-to-end tests) find the panel.
    setWindowTitle(KitServices::current().tr(QStringLiteral("Zavo capture result")));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
}

CaptureResultEditingView* CaptureResultPanel::content() const {
    return findChild<CaptureResultEditingView*>(QString(), Qt::FindDirectChildrenOnly);
}

void CaptureResultPanel::closeEvent(QCloseEvent* event) {
    // The application ends the panel itself (dismissResult), which hides it.
    event->ignore();
    emit closeRequested();
}

CaptureResultEditingView::CaptureResultEditingView(CaptureResultHost& app, CaptureResultPanel& panel,
                                                   const CaptureResult& result)
    : QWidget(&panel), app_(app), panel_(&panel), result_(result) {
    outputSnapshot_ = app.captureOutput().snapshot();
    setObjectName(QStringLiteral("capture-result-editor"));

    Scene scene = result.scene;
    // A scene that brings no output options is saved and copied with the settings of now.
    if (!scene.outputOptions)
        scene.outputOptions = outputSnapshot_.options;
    // One without an image frame takes the default frame of the preferences.
    if (!scene.imageFrame)
        scene.imageFrame = ProductPreferences::defaultImageFrame(app.defaults());
    auto history = std::make_unique<CanvasHistory>(scene);
    history->setInitialImage(result.base, std::nullopt);
    bool adopted = false;
    if (result.history) {
        // A history that cannot be taken over leaves the plain result, and says why once.
        try {
            history->adoptPersistence(*result.history);
            adopted = true;
        } catch (...) {
            app.error(std::current_exception());
        }
    }
    NotificationCenter& center = app.notifications();
    model_ = std::make_unique<SceneModel>(std::make_unique<CanvasSceneHistory>(std::move(history), center),
                                          app.defaults(), center);
    model_->selectTool(Tool::select);
    canvas_ = new CanvasView(*model_, result.size, result.base, center);
    canvas_->setObjectName(QStringLiteral("capture-result-canvas"));
    canvas_->localizer = &app.localizer();
    canvas_->initialOutputOptions = outputSnapshot_.options;
    canvas_->hosting.outsideFrameHosted = true;
    if (adopted)
        canvas_->updateImage(editingBase(), editingSize());
    frameHost_ = new CanvasFrameHost(*canvas_, center);

    const QRect frame = panel.rect();
    setGeometry(0, 0, frame.width(), frame.height());

    auto* layers = commandTextButton(QStringLiteral("Layers"), QStringLiteral("square.3.layers"), [this] {
        if (isCurrent() && app_)
            app_->showLayers(*canvas_);
    });
    layers->setParent(this);
    layers->setObjectName(QStringLiteral("capture-result-layers"));
    heading_ = new QLabel(text(heading), this);
    heading_->setObjectName(QStringLiteral("capture-result-heading"));
    QFont font = heading_->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    heading_->setFont(font);
    preview_ = new QScrollArea(this);
    preview_->setObjectName(QStringLiteral("capture-result-preview"));
    preview_->setWidgetResizable(false);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::NoFrame);
    preview_->setWidget(frameHost_);

    QPointer<CaptureResultEditingView> self(this);
    canvas_->onError = [self](const std::exception& error) {
        if (self && self->isCurrent() && self->app_)
            self->app_->error(std::make_exception_ptr(std::runtime_error(error.what())));
    };
    canvas_->onToolChanged = [self] {
        if (self)
            self->rebuildCommands();
    };
    // The task's shared commands run this view's output, routed once for every rebuild of the bars; the
    // canvas's own copy key is the same copy.
    EditingCommandActions& commands = canvasEditingCommands(*canvas_);
    connect(commands.action(EditingCommand::copy), &QAction::triggered, this, [this] { copyImage(); });
    connect(commands.action(EditingCommand::save), &QAction::triggered, this, [this] {
        if (!canvas_->finishText() || !canvas_->finishPropertyFieldEditing())
            return;
        saveImage(editingBase(), model_->scene());
    });
    connect(commands.action(EditingCommand::pin), &QAction::triggered, this, [this] { pinToDesktop(); });
    connect(commands.action(EditingCommand::recognizeText), &QAction::triggered, this,
            [this] { recognizeText(); });
    canvas_->onCopyImage = EditingCommandActions::trigger(commands.action(EditingCommand::copy));
    canvas_->onImport = [self](const QList<QUrl>& urls) {
        if (!self)
            return;
        QList<CaptureResultImageSource> sources;
        for (const QUrl& url : urls)
            sources.append(CaptureResultImageSource::file(url));
        self->importImages(std::move(sources));
    };
    canvas_->onImportImageData = [self](const QByteArray& data) {
        if (self)
            self->importImages({CaptureResultImageSource{data, std::nullopt}});
    };
    canvas_->onPasteImage = [self] {
        if (self)
            self->pasteImage();
    };
    // The panel carries no menu bar: the canvas's Edit keys come with the panel itself.
    CanvasEditActions::install(panel, *canvas_);
    // The application's watch knows which field composes, in the panel and in its auxiliary windows.
    const QPointer<CanvasView> watched(canvas_);
    canvas_->markedFieldTextQuery = [watched] {
        return watched && FieldCompositionWatch::shared().composesOutside(*watched);
    };
    connect(&FieldCompositionWatch::shared(), &FieldCompositionWatch::editingDidEnd, this,
            &CaptureResultEditingView::finishDeferredCommandRebuild);
    for (const char* name :
         {KitKeys::interfaceLanguageDidChange, KitKeys::annotationToolbarPreferencesDidChange})
        center.addObserver(QString::fromLatin1(name), nullptr, this, [self](const Notification&) {
            if (self)
                self->refreshInterfaceLanguage();
        });
    model_->changed = [self] {
        if (!self || self->invalidated_)
            return;
        self->cancelChangedOCR();
        // History steps may carry their own image (a crop): the canvas shows it at once.
        self->canvas_->updateImage(self->editingBase(), self->editingSize());
        self->canvas_->setZoom(self->canvas_->zoom());
        self->frameHost_->refresh(true);
        self->canvas_->update();
        self->rebuildCommands();
    };
    rebuildCommands();
}

CaptureResultEditingView::~CaptureResultEditingView() = default;

QString CaptureResultEditingView::text(const QString& key) const {
    return app_ ? app_->localizer().string(key) : key;
}

QImage CaptureResultEditingView::editingBase() const {
    const auto& history = static_cast<const CanvasSceneHistory&>(model_->history()).canvas();
    return history.state().base ? *history.state().base : result_.base;
}

Size CaptureResultEditingView::editingSize() const {
    const auto& history = static_cast<const CanvasSceneHistory&>(model_->history()).canvas();
    return history.state().size ? *history.state().size : result_.size;
}

bool CaptureResultEditingView::isCurrent() const {
    return !invalidated_ && app_ && panel_ && app_->resultPanel() == panel_ && panel_->content() == this;
}

bool CaptureResultEditingView::canvasIdle() const {
    return !canvas_->selectionMode() && !canvas_->textMark() && !canvas_->gestureIsCurrent() &&
           !canvas_->hasMarkedFieldText() && !canvas_->hasPendingPropertyField();
}

ImageOutputOptions CaptureResultEditingView::outputOptions() const {
    return model_->scene().outputOptions.value_or(canvas_->initialOutputOptions);
}

void CaptureResultEditingView::rebuildCommands() {
    if (invalidated_ || !app_)
        return;
    // A composition in a property field would lose its text with its field: the rebuild waits for the
    // field's editing to end, and requests meanwhile come to one rebuild.
    if (canvas_->hasMarkedFieldText()) {
        deferredCommandRebuild_ = true;
        return;
    }
    deferredCommandRebuild_ = false;
    ++commandRebuilds_;
    if (commands_)
        commands_->deleteLater();

    const Scene& scene = model_->scene();
    QPointer<CaptureResultEditingView> self(this);
    QList<QWidget*> tools;
    for (const Tool tool : RegionCommandBar::tools())
        tools.append(annotationToolButton(tool, scene, tool == model_->tool(), [self, tool] {
            if (!self || !self->canvas_->finishText())
                return;
            self->canvas_->cancelGesture();
            self->model_->selectTool(self->model_->tool() == tool ? Tool::select : tool);
            self->canvas_->setFocus(Qt::OtherFocusReason);
        }));
    // The application's task commands (clear-all lowers the panel while its question is up), guarded by
    // this view's own test.
    TaskCommandHooks hooks = app_->taskCommandHooks();
    hooks.isTaskCanvasCurrent = [self](CanvasView&) {
        return self && self->isCurrent();
    };
    QList<QWidget*> history;
    for (ActionButton* button : taskHistoryCommands(canvas_, false, hooks, app_->notifications()))
        history.append(button);
    EditingCommandActions& commands = canvasEditingCommands(*canvas_);
    const std::vector<MoreEntry> more{
        {QStringLiteral("General settings"), QStringLiteral("slider.horizontal.3"),
         [self] {
             if (self && self->isCurrent())
                 self->app_->showTaskSettings(*self->canvas_);
         }},
        {QStringLiteral("Pin to desktop"), QStringLiteral("pin"),
         EditingCommandActions::trigger(commands.action(EditingCommand::pin))},
        {QStringLiteral("Magnifier and color picker"), QStringLiteral("eyedropper"),
         [self] {
             if (!self)
                 return;
             self->prepareImage(false,
                                [self](const QImage& image, const QUuid&, const std::optional<QUuid>&) {
                                    if (self && self->app_)
                                        self->app_->showImageInspector(image, *self->canvas_, self->window());
                                });
         }},
        {QStringLiteral("Open in image editor"), QStringLiteral("square.and.pencil"),
         [self] {
             if (self)
                 self->openDocument();
         }},
        {QStringLiteral("Layers"), QStringLiteral("square.3.layers.3d"),
         [self] {
             if (self && self->app_)
                 self->app_->showLayers(*self->canvas_);
         }},
    };
    ActionButton* moreButton = commandMoreButton(more);
    moreButton->setObjectName(QStringLiteral("task-more"));
    ActionButton* ocr =
        EditingCommandActions::button(commands.action(EditingCommand::recognizeText), commandTextButton,
                                      QStringLiteral("OCR"), QStringLiteral("text.viewfinder"));
    ocr->setObjectName(QStringLiteral("capture-result-ocr"));
    ActionButton* import = commandTextButton(QStringLiteral("Import from clipboard"),
                                             QStringLiteral("doc.on.clipboard"), [self] {
                                                 if (self && self->isCurrent() && self->app_)
                                                     self->app_->showClipboardImport(*self->canvas_);
                                             });
    auto* ready = new ReadyLabel(text(heading));
    ready->setObjectName(QStringLiteral("capture-result-ready"));
    QFont small = ready->font();
    // Type sizes are logical pixels, as the command buttons' are; sized in points on X11 the label came
    // out near 15 px, above the buttons' 13, and ran past the end of its row.
    small.setPixelSize(11);
    ready->setFont(small);
    ActionButton* save =
        EditingCommandActions::button(commands.action(EditingCommand::save), commandPrimaryButton,
                                      QStringLiteral("Save"), QStringLiteral("square.and.arrow.down"));
    save->setObjectName(QStringLiteral("capture-result-save"));
    save->setAccessibleName(text(QStringLiteral("Save…")));
    save->setCommandToolTip(text(QStringLiteral("Save…")));
    ActionButton* copy =
        EditingCommandActions::button(commands.action(EditingCommand::copy), commandPrimaryButton,
                                      QStringLiteral("Copy"), QStringLiteral("doc.on.doc"));
    copy->setObjectName(QStringLiteral("capture-result-copy"));
    copy->setAccessibleName(text(QStringLiteral("Copy image")));
    ActionButton* cancel = commandIconButton(QStringLiteral("Cancel"), QStringLiteral("xmark"), [self] {
        if (self)
            self->cancel();
    });
    cancel->setObjectName(QStringLiteral("capture-result-cancel"));

    // The tools scroll; the history commands stay at the trailing end, past the group divider.
    QWidget* row1 = dividedActionRow(tools, history);
    PropertyBarServices services;
    services.toast = [self](const QString& key) {
        if (self && self->app_)
            self->app_->toast(key);
    };
    services.showStyle = [self](bool textBackground) {
        if (self)
            self->showStyle(textBackground);
    };
    QWidget* row2 = annotationProperties(*model_, *canvas_, services);
    QWidget* row3 = dividedActionRow({ocr, import, moreButton, ready}, {save, copy, cancel});
    auto* panel = new CommandPanelView({row1, row2, row3});
    panel->setObjectName(QStringLiteral("capture-result-commands"));
    panel->setParent(this);
    panel->show();
    commands_ = panel;
    resizeEvent(nullptr);
}

void CaptureResultEditingView::finishDeferredCommandRebuild() {
    if (!deferredCommandRebuild_)
        return;
    // The field that ended may still be settling (a committed composition is applied right after); the
    // rebuild runs on the next turn and checks again, since the panel may have gone or rebuilt by then.
    const QPointer<CaptureResultEditingView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isCurrent() && self->deferredCommandRebuild_ &&
            !self->canvas_->hasMarkedFieldText())
            self->rebuildCommands();
    });
}

void CaptureResultEditingView::refreshInterfaceLanguage() {
    QWidget* host = window();
    const QPointer<QWidget> focus = host ? host->focusWidget() : nullptr;
    const bool inCanvas = focus && (focus == canvas_ || canvas_->isAncestorOf(focus));
    heading_->setText(text(heading));
    heading_->adjustSize();
    rebuildCommands();
    if (inCanvas && focus && host->focusWidget() != focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void CaptureResultEditingView::resizeEvent(QResizeEvent* event) {
    if (event)
        QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (auto* layers = findChild<ActionButton*>(QStringLiteral("capture-result-layers"))) {
        const QSize hint = layers->sizeHint();
        layers->setGeometry(w - 16 - hint.width(), 8, hint.width(), hint.height());
    }
    heading_->move(16, 12);
    heading_->adjustSize();
    const int barHeight = commands_ ? commands_->preferredCommandSize().height() : 0;
    if (commands_)
        commands_->setGeometry(12, h - 12 - barHeight, std::max(0, w - 24), barHeight);
    const int top = heading_->geometry().bottom() + 1 + 10;
    const int bottom = commands_ ? h - 12 - barHeight - 12 : h - 12;
    preview_->setGeometry(12, top, std::max(0, w - 24), std::max(0, bottom - top));
    fitZoom();
}

void CaptureResultEditingView::fitZoom() {
    if (invalidated_ || !canvasIdle())
        return;
    const QSize content = preview_->viewport()->size();
    frameHost_->refresh(true);
    const auto zoom = CaptureResultLayout::fitZoom(
        canvas_->logicalSize(), frameHost_->logicalPadding(),
        Size{static_cast<double>(content.width()), static_cast<double>(content.height())});
    if (zoom && std::abs(canvas_->zoom() - *zoom) > 0.001) {
        canvas_->setZoom(*zoom);
        frameHost_->refresh(true);
    }
}

void CaptureResultEditingView::showStyle(bool textBackground) {
    if (!isCurrent() || !canvas_->finishText())
        return;
    // One style panel per result; one opened on another state is replaced. It is an input window of the
    // canvas, so it goes with the task.
    if (stylePanel_)
        stylePanel_->close();
    auto* panel = new StylePanel(*model_, canvas_, textBackground);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<CaptureResultEditingView> self(this);
    panel->toast = [self](const QString& message) {
        if (self && self->app_)
            self->app_->toast(message);
    };
    stylePanel_ = panel;
    if (!EditingAuxiliaryPresentation::present(panel, window(), canvas_, true))
        panel->close();
}

void CaptureResultEditingView::invalidateSession() {
    if (invalidated_)
        return;
    // The task's auxiliary windows (layers, history...) close with it.
    if (app_)
        EditingAuxiliaryPresentation::closeInputWindows(canvas_);
    invalidated_ = true;
    for (auto& [id, token] : std::exchange(ownedOperations_, {}))
        token->cancel();
    if (const auto ticket = std::exchange(ownedOCRTicket_, std::nullopt); ticket && app_)
        if (OCRController* recognition = app_->ocr())
            recognition->cancelIfCurrent(*ticket);
    ownedOCRRevision_.reset();
    // A copy still in flight must no longer reach the pasteboard.
    if (ownedClipboardID_ && app_ && *ownedClipboardID_ == app_->clipboardCopier().clipboardID())
        app_->clipboardCopier().renewClipboardID();
    ownedClipboardID_.reset();
    canvas_->cancelGesture();
    canvas_->cancelText();
}

} // namespace zavo
