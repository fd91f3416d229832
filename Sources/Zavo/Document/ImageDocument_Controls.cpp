/*
 * Builds the widgets around an image document's canvas and keeps them in step with the document. A
 * full rebuild makes the header, the three command rows and the status bar anew around the kept
 * scroll view; lighter paths replace only the tool or property row, or refresh texts and enabled
 * states in place. Whatever replaces rows first checks for an open field composition and puts
 * itself off if there is one. The state the tool row was built for is remembered, so that a
 * selection change can tell whether that row must be replaced too. Callbacks reach the document
 * through guarded pointers, since widgets and results can arrive after it has gone.
 */
#include "Canvas/CanvasFrameHost.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Document/ArchivedDesktopHistoryContext.h"
#include "Document/DocumentChooser.h"
#include "Document/DocumentHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Document/ImageDocumentGeometry.h"
#include "Document/ImageEditorViews.h"
#include "Document/MiddleElidedLabel.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Inspectors/ImageInspectorController.h"
#include "Kit/ActionButton.h"
#include "Kit/ActionMenuItem.h"
#include "Kit/CommandPanelView.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/ToolArtwork.h"
#include "Kit/WrappingRow.h"
#include "Localization/CountText.h"
#include "Localization/Localizer.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Properties/ImageFrameWindow.h"
#include "Properties/StylePanel.h"
#include "Settings/LiveAspectRatioEditor.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceActions.h"
#include "Workspace/WorkspaceController.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <array>
#include <functional>

namespace zavo {

namespace {

// The document chooser's width: at most this, and squeezed down to the minimum before any button gives.
constexpr int chooserMaximumWidth = 220;
constexpr int chooserMinimumWidth = 72;

// Hands the same button back, so that it can be named inside the expression that makes it. A null
// or empty identifier leaves the object name as it was.
ActionButton* named(ActionButton* button, const char* identifier) {
    if (identifier && *identifier)
        button->setObjectName(QString::fromLatin1(identifier));
    return button;
}

// The action of a page command with keys, made once per page: the status bar is built again on every
// rebuild, and a second action with the same keys would make both ambiguous. The keys act in whichever
// window shows the page, its own or the workspace.
QAction* pageAction(QWidget& page, const QString& name, const QList<QKeySequence>& keys,
                    std::function<void()> run) {
    // The action is found by its object name among the page's direct children. The keys and `run`
    // of a later call are then dropped, so a name must stand for the same command on every build.
    if (auto* existing = page.findChild<QAction*>(name, Qt::FindDirectChildrenOnly))
        return existing;
    auto* action = new QAction(&page);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &page, [run = std::move(run)] { run(); });
    // Being a child of the page only settles ownership; the keys work once the action is added to
    // a widget.
    page.addAction(action);
    return action;
}

} // namespace

// Judged by whether the select tool is among the tools visible for the current scene, not by
// counting marks or stickers. The tool row's bookkeeping compares this answer between builds.
bool ImageDocument::hasCommandObjects() const {
    const auto tools = visibleCommandTools(history().currentScene());
    return std::find(tools.begin(), tools.end(), Tool::select) != tools.end();
}

// The row is built on the model and canvas themselves, while the host is reached through callbacks
// that do nothing once the document is gone.
QWidget* ImageDocument::makePropertyRow() {
    const QPointer<ImageDocument> self(this);
    PropertyBarServices services;
    services.toast = [self](const QString& key) {
        if (self)
            self->host_.toast(key);
    };
    services.showStyle = [self](bool textBackground) {
        if (self)
            self->showStylePanel(textBackground);
    };
    // The ratio editor needs nothing from the document, so this callback holds no pointer to it.
    services.showCustomRatio = [](const QString& title, std::optional<double> ratio,
                                  std::function<bool(double)> changed) {
        showLiveAspectRatioEditor(title, ratio, false, std::move(changed));
    };
    return annotationProperties(*model_, *canvas_, services);
}

void ImageDocument::showStylePanel(bool textBackground) {
    // Text still being typed is finished before the panel is built on the model; if it cannot be,
    // no panel opens and an open one stays.
    if (!canvas_->finishText())
        return;
    // One style panel per document; one opened on another state is replaced.
    if (stylePanel_)
        stylePanel_->close();
    auto* panel = new StylePanel(*model_, canvas_, textBackground);
    // The panel deletes itself on closing, so a plain close is enough both when it is replaced and
    // when the host does not present it.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->toast = [self = QPointer<ImageDocument>(this)](const QString& message) {
        if (self)
            self->host_.toast(message);
    };
    stylePanel_ = panel;
    if (!host_.presentTaskAuxiliary(panel, canvas_, nullptr, true))
        panel->close();
}

void ImageDocument::showImageFrame() {
    // The window still open for the task as it is comes back with what the user typed in it; one that is
    // composing comes back whatever happened to the task meanwhile.
    if (auto* open = qobject_cast<ImageFrameWindow*>(imageFrameWindow_.data()); open && !open->closed()) {
        if (open->isComposing() || open->isCurrent()) {
            host_.presentTaskAuxiliary(open, canvas_, nullptr, true);
            return;
        }
        // Neither composing nor current, so the window belongs to an earlier state of the task and
        // makes way for a new one.
        open->close();
    }
    // The property field is finished first, then the text on the canvas. If either refuses, the
    // frame window is not made, so it never starts from a task with a value still half typed.
    if (!canvas_->finishPropertyFieldEditing() || !canvas_->finishText()) {
        host_.toast(QStringLiteral("Finish composing text first"));
        return;
    }
    auto* frame = new ImageFrameWindow(*model_, canvas_, &host_.operations());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The window can ask this after the document has gone; the guarded pointer then makes the
    // answer false, as it is for a document that is no longer open.
    frame->ownerCurrent = [self = QPointer<ImageDocument>(this)] {
        return self && self->isOpen();
    };
    imageFrameWindow_ = frame;
    if (!host_.presentTaskAuxiliary(frame, canvas_, nullptr, true))
        frame->close();
}

// Makes one button per command tool, marks the one the model has active, and joins them in one row
// with the task's history commands. The marking is fixed at building, so a tool change needs a new
// row.
QWidget* ImageDocument::makeCommandTools() {
    const QPointer<ImageDocument> self(this);
    const Scene& shown = history().currentScene();
    QList<QWidget*> tools;
    for (Tool tool : commandTools()) {
        tools.append(annotationToolButton(tool, shown, tool == model_->tool(), [self, tool] {
            // Unfinished text stops the switch before anything has changed. After that the crop
            // and any gesture end before the new tool is set, so that neither goes on under it,
            // and the rebuild comes last to show the result.
            if (!self || !self->canvas_->finishText())
                return;
            self->cancelCrop();
            self->canvas_->cancelGesture();
            // Pressing the button of the active tool goes back to select instead of choosing the
            // same tool again.
            self->model_->selectTool(self->model_->tool() == tool ? Tool::select : tool);
            self->rebuildUI();
        }));
    }
    // The task's history commands; undo and redo of an archived desktop walk the shared history.
    TaskCommandHooks hooks = host_.taskCommandHooks();
    // The hook holds the archived history weakly, so that a row of buttons does not keep it alive.
    // Once it has gone the hook returns no pair at all, which differs from a pair of false values
    // meaning that neither undo nor redo is possible.
    if (archivedHistoryContext_)
        hooks.ownerUndoRedo = [context =
                                   std::weak_ptr<ArchivedDesktopHistoryContext>(archivedHistoryContext_)](
                                  CanvasView&) -> std::optional<std::pair<bool, bool>> {
            const auto shown = context.lock();
            if (!shown)
                return std::nullopt;
            return std::pair(shown->canUndo(), shown->canRedo());
        };
    const QList<ActionButton*> history = taskHistoryCommands(canvas_, false, hooks, host_.notifications());
    return dividedActionRow(tools, QList<QWidget*>(history.begin(), history.end()));
}

// The menu is returned without a parent, so the caller has to take charge of it; the More button's
// handler replaces it on each press. Enabled states are those of the moment of building.
QMenu* ImageDocument::makeCommandMenu() {
    const QPointer<ImageDocument> self(this);
    auto* menu = new QMenu();
    auto add = [&](const char* title, std::function<void(ImageDocument&)> action, bool enabled = true) {
        // Titles are passed as untranslated keys and translated here. The action is wrapped so
        // that it runs only while the document still exists, and gets the document as a reference.
        auto* item = new ActionMenuItem(
            localized(QString::fromUtf8(title)), QString(), Qt::NoModifier, false,
            [self, action] {
                if (self && action)
                    action(*self);
            },
            menu);
        item->setEnabled(enabled);
        menu->addAction(item);
    };
    // Every archived display keeps the canvas it was captured with.
    const bool plainHistory = !archivedHistoryContext_;
    add("Layers", [](ImageDocument& document) { document.host_.showLayers(*document.canvas_); });
    add("General settings",
        [](ImageDocument& document) { document.host_.showTaskSettings(*document.canvas_, std::nullopt); });
    add("Pin to desktop", [](ImageDocument& document) { document.pinToDesktop(); });
    add("Magnifier and color picker", [](ImageDocument& document) {
        const QPointer<ImageDocument> owner(&document);
        document.prepareComposite(
            QStringLiteral("Preparing image…"), false,
            [owner](const QImage& composite, const QUuid&, const std::optional<QUuid>&) {
                // The picture is delivered later, from the image work queue, so the document is
                // checked again here rather than only when the entry is chosen.
                if (owner)
                    owner->host_.inspector().show(composite, owner->canvas_, owner->window());
            });
    });
    add("Insert image as sticker…", [](ImageDocument& document) { document.insertImageAsSticker(); });
    add("Stitch images", [](ImageDocument& document) { document.showImageStitching(); });
    // The desktop annotation session starts, or comes back, as from the main menu.
    add("Desktop", [](ImageDocument& document) {
        // The action belongs to the workspace and may be unset, in which case the entry does
        // nothing.
        if (const auto& show = document.host_.workspace().actions().desktopShow)
            show();
    });
    menu->addSeparator();
    // Crop and Rotate stay listed for an archived desktop but are disabled, so the menu keeps its
    // shape.
    add(
        "Crop", [](ImageDocument& document) { document.beginCrop(); }, plainHistory);
    add(
        "Rotate", [](ImageDocument& document) { document.rotate(); }, plainHistory);
    // Only an archived desktop gets this entry. The menu holds the shared history weakly, so
    // choosing the entry after that history has gone does nothing.
    if (archivedHistoryContext_) {
        const std::weak_ptr<ArchivedDesktopHistoryContext> context = archivedHistoryContext_;
        add("Archived displays…", [context](ImageDocument&) {
            if (const auto shown = context.lock())
                shown->showDisplayPicker();
        });
    }
    add("Image frame", [](ImageDocument& document) { document.showImageFrame(); });
    menu->addSeparator();
    // The hook is looked up when the entry is chosen, not when the menu is built, and may be
    // unset.
    add("Restore initial", [](ImageDocument& document) {
        if (const auto restore = document.host_.taskCommandHooks().restoreInitial)
            restore(*document.canvas_);
    });
    add("Clear canvas", [](ImageDocument& document) {
        // Clearing goes ahead only when the open text could be finished; otherwise the canvas
        // stays as it is.
        if (document.canvas_->finishText())
            document.model_->clear();
    });
    add("Save project", [](ImageDocument& document) { document.saveProject(false); });
    add("Save project as…", [](ImageDocument& document) { document.saveProject(true); });
    add("Export image…", [](ImageDocument& document) { document.exportImage(); });
    // Icons are matched to entries by title, so each title here must be spelled exactly as in its
    // `add` call above. One without an entry, such as "Archived displays…" in a plain document, is
    // passed over.
    static const std::pair<const char*, const char*> symbols[] = {
        {"Layers", "square.3.layers.3d"},
        {"General settings", "slider.horizontal.3"},
        {"Pin to desktop", "pin"},
        {"Magnifier and color picker", "eyedropper"},
        {"Insert image as sticker…", "photo.badge.plus"},
        {"Desktop", "display"},
        {"Crop", "crop"},
        {"Rotate", "rotate.right"},
        {"Archived displays…", "display.2"},
        {"Image frame", "rectangle.inset.filled"},
        {"Restore initial", "zavo.reset-initial"},
        {"Clear canvas", "paintbrush"},
        {"Save project", "doc"},
        {"Save project as…", "doc.badge.plus"},
        {"Export image…", "square.and.arrow.up"},
    };
    for (const auto& [title, symbol] : symbols) {
        // Both sides are compared in translated form, because the entries already carry translated
        // text. The first entry that matches takes the icon and ends the search.
        const QString translated = localized(QString::fromUtf8(title));
        for (QAction* item : menu->actions())
            if (item->text() == translated) {
                // An entry whose symbol yields no artwork keeps its text alone.
                if (const auto art = ToolArtwork::image(QString::fromLatin1(symbol), translated))
                    item->setIcon(QIcon(QPixmap::fromImage(art->image)));
                break;
            }
    }
    return menu;
}

QWidget* ImageDocument::makeActionRow() {
    const QPointer<ImageDocument> self(this);
    // The menu is made again on every press, so it always shows the current state.
    auto holder = std::make_shared<QPointer<ActionButton>>();
    // The handler needs the button that is only being made here, so it reaches it through the
    // shared holder, which is filled right after. The pointer inside is guarded, so the holder
    // does not keep a deleted button in use.
    auto* more = named(commandTextButton(QStringLiteral("More"), QStringLiteral("ellipsis.circle"),
                                         [self, holder] {
                                             ActionButton* button = *holder;
                                             if (!self || !button)
                                                 return;
                                             QMenu* menu = self->makeCommandMenu();
                                             // The menu of the previous press, or the first one
                                             // set below, is deleted before the new one takes its
                                             // place, so menus do not pile up. Deleting a null
                                             // pointer does nothing.
                                             delete button->commandMenu();
                                             button->setCommandMenu(menu);
                                             menu->popup(button->mapToGlobal(QPoint(0, button->height())));
                                         }),
                       "task-more");
    *holder = more;
    // The button has a menu from the start, before its first press.
    more->setCommandMenu(makeCommandMenu());
    // Despite its label this button exports an image; saving the project is left to the More menu.
    // The tooltip names the export.
    auto* save =
        commandPrimaryButton(QStringLiteral("Save"), QStringLiteral("square.and.arrow.down"), [self] {
            if (self)
                self->exportImage();
        });
    save->setToolTip(localized(QStringLiteral("Export image…")));
    // This button and the next both run `copyImage`, and the flag decides whether the task may end
    // afterwards. Even with false, `copied` keeps the task open while the canvas is busy or a
    // project save is running.
    auto* keep = commandPrimaryButton(QStringLiteral("Copy and keep task"),
                                      QStringLiteral("doc.on.clipboard"), [self] {
                                          if (self)
                                              self->copyImage(true);
                                      });
    keep->setObjectName(QStringLiteral("image-copy-keep"));
    auto* finish =
        commandPrimaryButton(QStringLiteral("Copy and finish"), QStringLiteral("doc.on.doc"), [self] {
            if (self)
                self->copyImage(false);
        });
    finish->setObjectName(QStringLiteral("image-copy-finish"));
    auto* cancel = commandIconButton(QStringLiteral("Cancel"), QStringLiteral("xmark"), [self] {
        if (self)
            self->closeAction();
    });
    cancel->setObjectName(QStringLiteral("image-close"));
    auto* recognize = commandTextButton(QStringLiteral("OCR"), QStringLiteral("text.viewfinder"), [self] {
        if (self)
            self->recognizeText();
    });
    auto* import = commandTextButton(QStringLiteral("Import from clipboard"),
                                     QStringLiteral("doc.on.clipboard"), [self] {
                                         if (self)
                                             self->host_.showClipboardImport(*self->canvas_);
                                     });
    return dividedActionRow({recognize, import, more}, {save, keep, finish, cancel});
}

// Besides making the header, this refills the button pointers and control lists that
// `updateStatus` works on. They have to be set on every build, since the previous header's
// controls are deleted.
QWidget* ImageDocument::makeHeader() {
    const QPointer<ImageDocument> self(this);
    auto* chooser = new DocumentChooser(chooserMinimumWidth, chooserMaximumWidth);
    chooser->setObjectName(QStringLiteral("workspace-document-selector"));
    chooser->setAccessibleName(localized(QStringLiteral("Open documents")));
    documentChooser_ = chooser;
    // `activated` is sent for a choice by the user and not for changes made by the program, so
    // filling the list does not switch documents.
    connect(chooser, qOverload<int>(&QComboBox::activated), this, [self, chooser](int index) {
        if (!self || index < 0)
            return;
        // The choice is looked up by id, not by row, because documents may have been closed or
        // reordered since the list was filled. An id that is no longer open changes nothing.
        const QUuid chosen = chooser->itemData(index).toUuid();
        for (ImageDocument* document : self->host_.documents().imageDocuments())
            if (document && document->id() == chosen) {
                document->show();
                return;
            }
    });

    auto* home =
        named(commandTextButton(QStringLiteral("Return to Home"), QStringLiteral("arrow.uturn.backward"),
                                [self] {
                                    if (self)
                                        self->returnHome();
                                }),
              "image-return-home");
    auto* openFiles = commandTextButton(QStringLiteral("Open…"), QStringLiteral("folder"), [self] {
        if (self)
            self->host_.openPanel();
    });
    auto* clear = named(commandTextButton(QStringLiteral("Clear image"), QStringLiteral("trash"),
                                          [self] {
                                              if (self)
                                                  self->clearImage();
                                          }),
                        "image-clear");
    auto* crop = named(commandTextButton(QStringLiteral("Crop"), QStringLiteral("crop"),
                                         [self] {
                                             if (self)
                                                 self->beginCrop();
                                         }),
                       "image-crop");
    auto* apply = named(commandTextButton(QStringLiteral("Apply crop"), QStringLiteral("checkmark"),
                                          [self] {
                                              if (self)
                                                  self->canvas_->confirmCropSelection();
                                          }),
                        "image-apply-crop");
    auto* cancelCropButton = named(commandTextButton(QStringLiteral("Cancel"), QStringLiteral("xmark"),
                                                     [self] {
                                                         // A composition in a property field is
                                                         // finished first.
                                                         if (!self || self->canvas_->hasMarkedFieldText())
                                                             return;
                                                         self->cancelCrop();
                                                         self->canvas_->cancelGesture();
                                                     }),
                                   "image-cancel-crop");
    auto* stitch =
        named(commandTextButton(QStringLiteral("Stitch images"), QStringLiteral("rectangle.grid.1x2"),
                                [self] {
                                    if (self)
                                        self->showImageStitching();
                                }),
              "image-stitch");
    auto* output = named(commandTextButton(QStringLiteral("Image output"),
                                           QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                           [self] {
                                               if (self)
                                                   self->host_.showTaskSettings(*self->canvas_, 2);
                                           }),
                         "image-output-size");
    output->setCommandToolTip(localized(QStringLiteral("Output dimensions")));
    // The two lists are opposites: one is for use during a crop, the other outside it. The crop
    // button is in neither because it has further conditions, and Return to Home is in neither, so
    // a crop does not disable it.
    cropButton_ = crop;
    applyCropButton_ = apply;
    cropOnlyControls_ = {apply, cancelCropButton};
    normalImageControls_ = {chooser, openFiles, clear, output, stitch};

    auto* title = new QLabel(localized(QStringLiteral("Image editor")));
    QFont font = title->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    // The commands take a second line when the window is too narrow for them, never running past its edge.
    auto* header = new WrappingRow({home, title, chooser, new CommandGroupDivider(), openFiles, clear, crop,
                                    apply, cancelCropButton, new CommandGroupDivider(), stitch, output},
                                   12, 4);
    header->layout()->setContentsMargins(6, 6, 0, 6);
    header->setObjectName(QStringLiteral("image-editor-header"));
    // A new chooser is empty, so it is filled before the header is handed over.
    refreshDocumentChooser();
    return header;
}

QWidget* ImageDocument::makeStatusBar() {
    const QPointer<ImageDocument> self(this);
    auto* fitButton = commandTextButton(QStringLiteral("Fit"), QString(), [self] {
        if (self)
            self->fit();
    });
    auto* actual = commandTextButton(QStringLiteral("100%"), QString(), [self] {
        if (self)
            self->setZoom(1);
    });
    // Makes the callback for one direction. The steps undo each other: 0.8 goes in to 1, and 1
    // goes out to 0.8.
    const auto zooming = [self](bool in) {
        return [self, in] {
            if (self)
                self->setZoom(in ? self->canvas_->zoom() * 1.25 : self->canvas_->zoom() / 1.25);
        };
    };
    // The actions belong to the page content, which a rebuild keeps, and not to this bar, which it
    // deletes.
    QAction* zoomOut = pageAction(*pageContent_, QStringLiteral("image-zoom-out-keys"),
                                  {QKeySequence(Qt::ControlModifier | Qt::Key_Minus)}, zooming(false));
    // Plus and equals share a key on many keyboards, so both are accepted, with and without Shift.
    QAction* zoomIn = pageAction(*pageContent_, QStringLiteral("image-zoom-in-keys"),
                                 {QKeySequence(Qt::ControlModifier | Qt::Key_Equal),
                                  QKeySequence(Qt::ControlModifier | Qt::Key_Plus),
                                  QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Equal),
                                  QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Plus)},
                                 zooming(true));
    // The button triggers the same action as the keys, so both take one path. The pointer is
    // guarded because the page, not the button, owns the action.
    auto* out = named(commandTextButton(QStringLiteral("Zoom out"), QStringLiteral("minus.magnifyingglass"),
                                        [zoomOut = QPointer<QAction>(zoomOut)] {
                                            if (zoomOut)
                                                zoomOut->trigger();
                                        }),
                      "image-zoom-out");
    auto* in = named(commandTextButton(QStringLiteral("Zoom in"), QStringLiteral("plus.magnifyingglass"),
                                       [zoomIn = QPointer<QAction>(zoomIn)] {
                                           if (zoomIn)
                                               zoomIn->trigger();
                                       }),
                     "image-zoom-in");
    // The status line shortens itself in the middle when the bar is too narrow for it.
    status_ = new MiddleElidedLabel();
    status_->setObjectName(QStringLiteral("image-status"));
    QFont font = status_->font();
    font.setPixelSize(13);
    status_->setFont(font);
    auto* bar = annotationRow({fitButton, actual, out, in, status_}, 0, true);
    bar->setObjectName(QStringLiteral("image-status-bar"));
    return bar;
}

void ImageDocument::layoutPage(QWidget* top, QWidget* panel, QWidget* statusBar) {
    // A widget can have only one layout, so the old one goes before the next is made. Deleting a
    // layout does not delete the widgets it arranged, which is how the scroll view lives on.
    delete pageContent_->layout();
    auto* layout = new QVBoxLayout(pageContent_);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    // The header grows a line when its commands wrap; the crop controls keep their one line.
    if (qobject_cast<WrappingRow*>(top))
        top->setMinimumHeight(48);
    else
        top->setFixedHeight(48);
    statusBar->setFixedHeight(48);
    layout->addWidget(top);
    // The only item with a stretch factor, so the canvas area takes the height that the rows leave
    // over.
    layout->addWidget(scroll_, 1);
    layout->addSpacing(4);
    layout->addWidget(panel);
    layout->addWidget(statusBar);
    // The window's layout is made once and then reused. The page is added only if it is not yet in
    // it, so repeated rebuilds do not insert it again.
    auto* windowLayout = window_->layout() ? window_->layout() : new QVBoxLayout(window_);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    if (windowLayout->indexOf(pageContent_) < 0)
        windowLayout->addWidget(pageContent_);
}

// Makes everything on the page anew except the scroll view and the canvas's crop controls. Focus
// and scroll position are read before the old widgets go and put back after the new ones are laid
// out, so the order of the steps matters.
void ImageDocument::rebuildUI() {
    if (deferUIRebuild())
        return;
    // Cleared only once the rebuild really goes ahead. A deferred rebuild still waiting for its
    // turn then finds the flag down and does nothing.
    deferredUIRebuild_ = false;
    ++rebuilds_;
    const QPointer<QWidget> focus = window_ ? window_->focusWidget() : nullptr;
    const Point origin = scroll_->clipBounds().origin;

    // Only widgets that are direct children are taken, so the zoom actions stay. The old ones are
    // hidden because `deleteLater` leaves them until control returns to the event loop, and
    // deleted that late because a rebuild can start inside the click handler of one of these very
    // buttons.
    for (QWidget* child : pageContent_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != scroll_ && child != canvas_->regionControls()) {
            child->hide();
            child->deleteLater();
        }

    // The order counts: `replaceRows` addresses the tools as row 0 and the properties as row 1.
    auto* panel = new CommandPanelView({makeCommandTools(), makePropertyRow(), makeActionRow()});
    commandPanelView_ = panel;
    QWidget* header = makeHeader();
    QWidget* statusBar = makeStatusBar();
    QWidget* top = header;
    // During a crop the canvas's own controls take the header's place. If there are none, the
    // header stays visible even then.
    if (CropControlsView* controls = canvas_->regionControls(); controls && cropActive_) {
        // Kept, hidden, in the page so that its controls keep their state and go with the next build.
        header->setParent(pageContent_);
        header->hide();
        top = controls;
    }
    top_ = top;
    statusBar_ = statusBar;
    scroll_->setDocumentView(frameHost_);
    layoutPage(top, panel, statusBar);
    // Laying out now, not at the next event, gives the scroll view its new size before the old
    // position is put back.
    pageContent_->layout()->activate();
    scroll_->scrollClipTo(origin);

    restoreFocus(focus);

    // Notes the selection and the tool state that the new rows were built for, so that later
    // changes can be measured against them.
    propertiesSelection_ = model_->selected();
    noteToolRow();
    updateStatus();
}

// The pointer is guarded: if the focused widget has been deleted meanwhile, it is null and counts
// as no focus.
void ImageDocument::restoreFocus(const QPointer<QWidget>& focus) {
    // The open text editor keeps the keys; otherwise the focus goes back where it was. With no focus
    // in the window before, the rebuild leaves it without one rather than taking it for the canvas.
    if (canvas_->textSession())
        canvas_->setFocus();
    else if (focus && (focus == canvas_ || canvas_->isAncestorOf(focus) || window_->isAncestorOf(focus)))
        focus->setFocus();
    else if (focus)
        canvas_->setFocus();
}

// Replaces the chosen rows and returns true only if it did so itself. False means that the work
// was put off for a composition or that a full rebuild was done instead, which has already
// refreshed the status, so the caller need not.
bool ImageDocument::replaceRows(bool toolRow, bool propertyRow) {
    if (deferUIRebuild())
        return false;
    // Without a panel there are no rows to replace, so the whole page is built.
    if (!commandPanelView_) {
        rebuildUI();
        return false;
    }
    // The header, the other rows and the status bar's commands stay.
    const QPointer<QWidget> focus = window_ ? window_->focusWidget() : nullptr;
    if (toolRow) {
        ++toolRowRefreshes_;
        commandPanelView_->replaceRow(0, makeCommandTools());
        noteToolRow();
    }
    if (propertyRow) {
        ++propertyRowRefreshes_;
        commandPanelView_->replaceRow(1, makePropertyRow());
        restoreFocus(focus);
        propertiesSelection_ = model_->selected();
    }
    return true;
}

void ImageDocument::refreshToolAndPropertyRows() {
    // A tool change shows in these two rows and the status line.
    if (replaceRows(true, true))
        updateStatus();
}

void ImageDocument::refreshPropertyRow() {
    // Only the property row shows the selection; a selection made by the program (stickers inserted, a
    // capture imported) may also pick a tool.
    replaceRows(toolRowOutdated(), true);
}

// Has to follow every build of the tool row, and has to note the same three things that
// `toolRowOutdated` compares; otherwise an old row would pass for a current one.
void ImageDocument::noteToolRow() {
    toolbarHasHistory_ = history().hasAnnotationHistory() || history().canUndo() || history().canRedo();
    toolbarHasObjects_ = hasCommandObjects();
    toolbarTool_ = model_->tool();
}

// Compares whether there is any history, not how much. The first undo step turns false into true
// and makes the row outdated; a second leaves it true and does not.
bool ImageDocument::toolRowOutdated() const {
    const bool hasHistory = history().hasAnnotationHistory() || history().canUndo() || history().canRedo();
    return hasHistory != toolbarHasHistory_ || hasCommandObjects() != toolbarHasObjects_ ||
           model_->tool() != toolbarTool_;
}

// Replaces the tool row without asking whether it is outdated, and leaves the property row and the
// status line alone.
void ImageDocument::refreshCommandTools() {
    replaceRows(true, false);
}

QString ImageDocument::statusText() const {
    // During a crop the line tells how to leave it, in place of the tool's name.
    const QString mode = cropActive_ ? localized(QStringLiteral("Return to crop • Escape to cancel"))
                                     : localized(toolTitle(model_->tool()));
    // While a past action is being edited the count is that of its editing draft.
    const Scene& scene = history().currentScene();
    // Marks and stickers count alike: two marks and one sticker make 3 objects.
    const auto objects = static_cast<qint64>(scene.marks().size() + scene.stickers().size());
    return documentGeometry::statusLine(
        size(), canvas_->zoom(), mode,
        countText(&host_.localizer(), objects, QStringLiteral("object"), QStringLiteral("objects")));
}

// Brings the title, the status line and the enabled states up to date without making any widget,
// so it is the light step after a change that needs no new rows. Status and header controls that
// do not exist are skipped.
void ImageDocument::updateStatus() {
    // Read once, so that the mark in the title and the window's property agree.
    const bool edited = dirty();
    window_->setWindowTitle(documentGeometry::windowTitle(name_, edited));
    window_->setProperty("documentEdited", edited);
    if (status_)
        status_->setFullText(statusText());
    if (cropButton_) {
        cropButton_->setCommandSelected(cropActive_);
        // An archived desktop keeps every display's canvas as captured; otherwise the history edit, a
        // running transform and crop selection itself keep cropping from starting.
        cropButton_->setCommandEnabled(!archivedHistoryContext_ && !history().isEditingHistoryAction() &&
                                       !transforming_ && !cropActive_);
    }
    // Decides the apply button alone, which the loop below leaves out: an active crop is not
    // enough for it, as it also needs a usable rectangle.
    updateCropAvailability();
    for (const QPointer<QWidget>& control : cropOnlyControls_) {
        if (!control)
            continue;
        control->show();
        if (auto* button = qobject_cast<ActionButton*>(control.data())) {
            if (button != applyCropButton_)
                button->setCommandEnabled(cropActive_);
            button->setUnavailableReason(cropUnavailable);
        }
    }
    for (const QPointer<QWidget>& control : normalImageControls_) {
        if (!control)
            continue;
        control->show();
        if (auto* button = qobject_cast<ActionButton*>(control.data())) {
            button->setCommandEnabled(!cropActive_);
            button->setUnavailableReason(finishCropFirst);
        } else {
            // The document chooser is a combo box and not an `ActionButton`, so it is disabled in
            // the plain way and carries no reason.
            control->setEnabled(!cropActive_);
        }
    }
}

// Applying needs an active crop and a selection of at least 1 in both directions: 0.5 x 40 is not
// enough, 1 x 1 is.
void ImageDocument::updateCropAvailability() {
    if (!applyCropButton_)
        return;
    const auto& rect = canvas_->selectionRect();
    const bool enabled = cropActive_ && rect && !rect->isEmpty() && rect->width() >= 1 && rect->height() >= 1;
    // The button is touched only when the answer changes, so repeated calls during a drag do not
    // set the same state again.
    if (applyCropButton_->commandEnabled() != enabled)
        applyCropButton_->setCommandEnabled(enabled);
}

// Lists the host's image documents anew and selects this one. Each row carries its document's id,
// which the header's handler uses to find the chosen document.
void ImageDocument::refreshDocumentChooser() {
    if (!documentChooser_)
        return;
    // Clearing and adding rows moves the chooser's current index, so its signals are held back
    // until the list is complete.
    QSignalBlocker block(documentChooser_);
    documentChooser_->clear();
    // Stays -1 when this document is not among those listed, which leaves the chooser with nothing
    // selected.
    int selected = -1;
    for (const ImageDocument* document : host_.documents().imageDocuments()) {
        if (!document)
            continue;
        documentChooser_->addItem(document->name(), document->id());
        // The row was just added, so its index is the count less one. Null documents skipped above
        // therefore do not shift it.
        if (selected < 0 && document->id() == id_)
            selected = documentChooser_->count() - 1;
    }
    documentChooser_->setCurrentIndex(selected);
}

} // namespace zavo
