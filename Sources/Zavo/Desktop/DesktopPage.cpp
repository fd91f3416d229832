/*
 * Puts together the desktop annotation page from cards of buttons and keeps its texts, titles and
 * enabled states in step with the session. The build step makes the widgets and ties the buttons
 * to the session or to the toolbar host, and the refresh step reads the session and writes into
 * those widgets, so a build ends with a refresh. A timer, a notice from the session, a choice of
 * display and the page's arrival in a window lead to a refresh, while a change of language builds
 * the whole page again. Button actions look up the session and its current display when clicked,
 * since either may have changed since the build.
 */
#include "Desktop/DesktopPage.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopToolbarHost.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Kit/ToolArtwork.h"
#include "Localization/CountText.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {

namespace {

// One text names both conditions that switch the output buttons off, no object and an open history
// edit, so `refresh` need not tell which of them holds.
const QString outputReason = QStringLiteral(
    "Add an annotation or sticker first; apply or cancel an active history edit before output.");

// Translates once, at the time of the call. A text made with it stays in that language until it is
// set again, which is why a language change runs `build`.
QString localized(const QString& key) {
    return KitServices::current().tr(key);
}

// Takes text that is ready to show, unlike `note`, which takes a key. The label has no parent yet,
// so the caller must put it into a container that takes it over.
QLabel* textLabel(const QString& text, int pixels, QFont::Weight weight, bool secondary = false) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Wrapping text takes the width the page gives it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Size and weight are changed on a copy of the label's own font, so its family and other
    // traits stay as they were.
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ProductColors::forAppearance(false).secondaryLabel);
        label->setPalette(palette);
    }
    return label;
}

// Expects a message key; text that is already translated would be looked up a second time.
QLabel* note(const QString& key) {
    return textLabel(localized(key), 12, QFont::Normal, true);
}

// Stacks the views from top to bottom in the order given. Each is made to fill the width, so that
// wrapping labels, whose own width is ignored, get a width to wrap in.
CommandStack* column(const QList<QWidget*>& views, int spacing) {
    auto* stack = new CommandStack(Qt::Vertical, spacing);
    for (QWidget* view : views) {
        stack->addArrangedView(view);
        stack->setFillsAcross(view, true);
    }
    return stack;
}

// A rounded card: the title, the subtitle as a note, then the content, all as wide as the card.
QWidget* section(const QString& title, const QString& subtitle, QWidget* content) {
    auto* surface = new ProductSurfaceView;
    pin(column({textLabel(localized(title), 17, QFont::DemiBold), note(subtitle), content}, 12), surface, 18);
    return surface;
}

// Works out how wide one row must be for every button to be as wide as the widest. Three buttons,
// the widest 120, need 3 * 120 + 2 * 8 = 376. The size hints are read here once, so titles and
// images must be in place before the call.
QWidget* commands(const QList<QWidget*>& buttons) {
    int widest = 0;
    for (const QWidget* button : buttons)
        widest = std::max(widest, button->sizeHint().width());
    // With no buttons there are no gaps either: the `max` turns -1 into 0, where the sum would
    // otherwise be -8.
    const int count = int(buttons.size());
    return new ProductAdaptiveColumns(buttons, 8, count * widest + 8 * std::max(count - 1, 0));
}

// The object name does not depend on the language, so a button can be found by it whatever its
// title says.
ActionButton* button(const QString& key, const QString& symbol, const QString& identifier,
                     std::function<void()> action) {
    ActionButton* made = commandTextButton(key, symbol, std::move(action));
    made->setWrapsCommandTitle(true);
    made->setObjectName(identifier);
    return made;
}

// Made icon-only: the title becomes the tooltip.
void iconOnly(ActionButton* made) {
    // A symbol the artwork does not draw keeps its title.
    if (!made->hasImage())
        return;
    // The tooltip is given the key, not the translated title, and `refresh` does the same for the
    // visibility button.
    made->setCommandToolTip(made->localizationKey());
    made->setWrapsCommandTitle(false);
    made->setTitle(QString());
}

// Accepts null because the page's buttons are held in guarded pointers. The reason is handed over
// in both states, so callers pass it without first asking whether the command is enabled.
void enableCommand(ActionButton* made, bool enabled, const QString& reason) {
    if (!made)
        return;
    made->setCommandEnabled(enabled);
    made->setUnavailableReason(reason);
}

// Takes the view's layout down; the views it held go once the event loop is back.
void dropLayout(QWidget& view) {
    // A widget holds one layout at a time, and a new one is refused while the old one is there.
    if (QLayout* old = view.layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            // Deleted later, not here, because the rebuild may have been started from inside one
            // of these widgets. Until then the old and the new widgets are both children of the
            // view, under the same object names.
            if (QWidget* held = item->widget())
                held->deleteLater();
            // An item taken out of a layout belongs to the taker, and deleting it does not delete
            // the widget it held.
            delete item;
        }
        delete old;
    }
}

// What the page is for, under its heading.
QLabel* introduction() {
    return note(QStringLiteral("Draw over your desktop, switch back to using your computer, and keep your "
                               "annotations ready to continue."));
}

// Comes back empty: `refresh` fills in the displays. The accessible name is needed because the
// visible caption is a separate label.
QComboBox* displaySelector() {
    auto* selector = new QComboBox;
    selector->setObjectName(QStringLiteral("desktop-display-selector"));
    selector->setAccessibleName(localized(QStringLiteral("Active display")));
    return selector;
}

// Captures a region, or the screen, of the display `current` shows.
std::function<void()> captureCommand(std::function<DesktopScreen*()> current, DesktopToolbarHost* host,
                                     bool region) {
    // The display is looked up on the click, so the capture goes to the one current then. With
    // none current the host is given no number.
    return [current = std::move(current), host, region] {
        DesktopScreen* screen = current();
        host->capture(region, screen ? std::optional(screen->screen.number) : std::nullopt);
    };
}

} // namespace

DesktopWorkspaceView::DesktopWorkspaceView(std::unique_ptr<DesktopToolbarHost> host,
                                           DesktopController* desktop, ToolPanel::Screens screens)
    : host_(std::move(host)), desktop_(desktop), screens_(std::move(screens)) {
    setObjectName(QStringLiteral("desktop-workspace"));
    // Only sets the pace; `event` starts the timer once the view sits in a window.
    timer_.setInterval(refreshMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (window() && window()->isVisible())
            refresh();
    });
    // Works without a session too: the widgets are made and `refresh` returns early, leaving the
    // status texts empty.
    build();
    const QPointer<DesktopWorkspaceView> self(this);
    // The cast settles which base's address is passed as the sender; for a class with several
    // bases it can differ from the controller's own address.
    if (desktop_)
        host_->notifications().addObserver(notices::desktopSessionDidChange,
                                           static_cast<const DesktopControl*>(desktop_.data()), this,
                                           [self](const Notification&) {
                                               if (self)
                                                   self->refresh();
                                           });
    // Texts are translated as the widgets are made, so a new language needs new widgets, not just
    // a refresh. No particular sender is named.
    host_->notifications().addObserver(QString::fromLatin1(KitKeys::interfaceLanguageDidChange), nullptr,
                                       this, [self](const Notification&) {
                                           if (self)
                                               self->build();
                                       });
}

DesktopWorkspaceView::~DesktopWorkspaceView() {
    timer_.stop();
}

// Null counts as holding nothing, so callers can pass the current display unchecked. A screen that
// is given must have its model.
bool DesktopWorkspaceView::holdsObject(const DesktopScreen* screen) {
    return screen && !screen->model->scene().layerOrder().isEmpty();
}

// Can run any number of times: each run takes the old page down, points the members at new widgets
// and lets `refresh` fill them in.
void DesktopWorkspaceView::build() {
    dropLayout(*this);
    // The actions keep a guarded copy, so a button clicked after the controller is gone does
    // nothing.
    const QPointer<DesktopController> session = desktop_;
    // A plain pointer is enough for the actions because the view owns the host; replacing `host_`
    // would call for another `build`.
    DesktopToolbarHost* host = host_.get();
    // Brings the session up without naming a display and tells whether that worked. Actions that
    // need a canvas or a mode stop when it returns false.
    const auto shown = [session]() {
        return session && session->show(std::nullopt);
    };
    const auto current = [session]() -> DesktopScreen* {
        return session ? session->current() : nullptr;
    };

    auto* heading = textLabel(localized(QStringLiteral("Desktop annotation")), 24, QFont::Bold);
    heading->setObjectName(QStringLiteral("desktop-workspace-heading"));
    QLabel* intro = introduction();
    // Left empty here; the closing `refresh` writes the status and the details.
    state_ = textLabel(QString(), 15, QFont::DemiBold);
    state_->setObjectName(QStringLiteral("desktop-session-status"));
    detail_ = textLabel(QString(), 12, QFont::Normal, true);

    start_ = commandPrimaryButton(QStringLiteral("Start desktop annotation"), QStringLiteral("pencil.tip"),
                                  [shown, session] {
                                      if (shown())
                                          session->setMode(true);
                                  });
    start_->setWrapsCommandTitle(true);
    start_->setObjectName(QStringLiteral("desktop-start"));
    // Kept in a local because `refresh` does not touch it: only buttons whose title, image or
    // enabled state changes are held in members.
    ActionButton* operate = button(QStringLiteral("Operate"), QStringLiteral("cursorarrow.rays"),
                                   QStringLiteral("desktop-operate"), [shown, session] {
                                       if (shown())
                                           session->setMode(false);
                                   });
    pause_ = button(QStringLiteral("Pause desktop annotation"), QStringLiteral("pause.fill"),
                    QStringLiteral("desktop-pause-resume"), [session] {
                        if (!session)
                            return;
                        // Decided on the click by the same `paused()` that `refresh` uses for the
                        // title, so a title that is not yet up to date cannot send the click the
                        // wrong way round.
                        if (session->paused())
                            session->resume(std::nullopt);
                        else
                            session->pauseSession();
                    });
    hide_ = button(QStringLiteral("Hide annotations"), QStringLiteral("eye.slash"),
                   QStringLiteral("desktop-visibility"), [session] {
                       // Showing or hiding commits pending text first and refreshes the toolbar itself.
                       if (session)
                           session->toggleVisibility();
                   });
    ActionButton* find =
        button(QStringLiteral("Find toolbar"), QStringLiteral("rectangle.topthird.inset.filled"),
               QStringLiteral("desktop-find-toolbar"), [session] {
                   if (session)
                       session->findToolbar();
               });
    end_ = button(QStringLiteral("End desktop annotation"), QStringLiteral("stop.circle"),
                  QStringLiteral("desktop-end"), [session] {
                      if (session)
                          session->endSession(true);
                  });
    // Has to come before `commands` measures these buttons, or the row would be sized for titles
    // that are no longer there.
    for (ActionButton* made : {hide_.data(), find, end_.data()})
        iconOnly(made);

    history_ = button(QStringLiteral("Editing history"), QStringLiteral("clock.arrow.circlepath"),
                      QStringLiteral("desktop-history"), [shown, current, host] {
                          if (!shown())
                              return;
                          // Checked even after a successful `shown`, since the host takes the
                          // canvas by reference and there may be no current display.
                          if (DesktopScreen* screen = current())
                              host->showEditingHistory(*screen->canvas);
                      });
    layers_ = button(QStringLiteral("Layers"), QStringLiteral("square.3.layers.3d"),
                     QStringLiteral("desktop-layers"), [shown, session, current, host] {
                         if (!shown())
                             return;
                         // Unlike the history button, this one also switches to annotation mode
                         // before the panel opens.
                         session->setMode(true);
                         if (DesktopScreen* screen = current())
                             host->showLayers(*screen->canvas);
                     });
    ActionButton* sticker = button(QStringLiteral("Add sticker…"), QStringLiteral("photo.badge.plus"),
                                   QStringLiteral("desktop-add-sticker"), [host] { host->addSticker(); });
    ActionButton* clipboard =
        button(QStringLiteral("Import from clipboard"), QStringLiteral("doc.on.clipboard"),
               QStringLiteral("desktop-clipboard"), [shown, current, host] {
                   if (!shown())
                       return;
                   if (DesktopScreen* screen = current())
                       host->showClipboardHistory(*screen->canvas);
               });
    project_ = button(QStringLiteral("Save desktop project…"), QStringLiteral("doc"),
                      QStringLiteral("desktop-save-project"), [host] { host->saveDesktop(); });
    ActionButton* open = button(QStringLiteral("Open saved project…"), QStringLiteral("folder"),
                                QStringLiteral("desktop-open-project"), [host] { host->openImage(); });
    export_ =
        button(QStringLiteral("Export transparent annotations…"), QStringLiteral("square.and.arrow.up"),
               QStringLiteral("desktop-export-annotations"), [host] { host->exportAnnotations(false); });
    // Makes the same host call as the export button above; the argument alone tells the two apart.
    copy_ = button(QStringLiteral("Copy transparent annotations"), QStringLiteral("doc.on.doc"),
                   QStringLiteral("desktop-copy-annotations"), [host] { host->exportAnnotations(true); });
    ActionButton* region =
        button(QStringLiteral("Capture region"), QStringLiteral("viewfinder"),
               QStringLiteral("desktop-capture-region"), captureCommand(current, host, true));
    ActionButton* screen =
        button(QStringLiteral("Capture screen"), QStringLiteral("rectangle.dashed"),
               QStringLiteral("desktop-capture-screen"), captureCommand(current, host, false));
    clear_ = button(QStringLiteral("Clear annotations on this display"), QStringLiteral("trash"),
                    QStringLiteral("desktop-clear-display"), [session, current] {
                        // Pending input is finished first, and nothing is cleared when that is
                        // refused. The history edit is asked about again although `refresh`
                        // disables the button during one, because an edit may have begun since the
                        // last refresh.
                        if (!session || !session->finishInputs(false) || session->editingHistory())
                            return;
                        if (DesktopScreen* shownScreen = current())
                            shownScreen->model->clear();
                    });

    display_ = displaySelector();
    // `activated` comes only from the user's choice. `refresh` sets the index from code, and with
    // `currentIndexChanged` that would run `displayChanged`, which calls `refresh` again.
    connect(display_, &QComboBox::activated, this, [this] { displayChanged(); });

    QWidget* sessionSection = section(
        QStringLiteral("Desktop session"),
        QStringLiteral(
            "Pause hides the drawing layer and keeps tools, selection and history. Resume restores your "
            "previous state."),
        column({state_.data(), detail_.data(), commands({start_.data(), operate, pause_.data()}),
                commands({hide_.data(), find, end_.data()})},
               10));
    QWidget* toolsSection = section(
        QStringLiteral("Tools and objects"),
        QStringLiteral(
            "The floating toolbar contains drawing tools and styles. Layers control selection, order, "
            "visibility and locking; history restores earlier edits."),
        column({textLabel(localized(QStringLiteral("Active display")), 12, QFont::Normal), display_.data(),
                commands({layers_.data(), history_.data()}), commands({sticker, clipboard})},
               10));
    QWidget* shareSection = section(
        QStringLiteral("Save and share"),
        QStringLiteral(
            "A project keeps editable objects and display history. Transparent PNG contains annotations "
            "only. Screenshots include the screen; capturing it needs no permission in an X11 session."),
        column({project_.data(), open, export_.data(), copy_.data(), commands({region, screen})}, 10));
    QWidget* safeSection = section(
        QStringLiteral("Continue safely"),
        QStringLiteral(
            "Hide or end to keep your work. Save a project to reopen it later. Clearing this display can "
            "be undone from the toolbar or history."),
        column({clear_.data(),
                note(QStringLiteral("Annotations stay fixed to the display. They do not follow a moving "
                                    "window or webpage."))},
               10));
    auto* page = column({heading, intro, sessionSection, toolsSection, shareSection, safeSection}, 18);
    // The page takes the window's width; its texts wrap and its rows of buttons stack.
    page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(productScrollingPage(page, 0));
    refresh();
}

QString DesktopWorkspaceView::stateText() const {
    return state_ ? state_->text() : QString();
}

QString DesktopWorkspaceView::detailText() const {
    return detail_ ? detail_->text() : QString();
}

void DesktopWorkspaceView::refresh() {
    DesktopController* session = desktop_;
    // With no session or no label the page keeps what it last showed.
    if (!session || !state_)
        return;
    DesktopScreen* current = session->current();
    const bool active = session->active();
    // Looks at every display, not just the current one, so objects left on a second display still
    // count as retained.
    bool retained = false;
    for (const auto& [number, screen] : session->screens())
        retained = retained || holdsObject(screen.get());
    // The first case that holds wins, so the order matters: a paused session reads as paused even
    // while it is visible and annotating. Active, visible and not annotating gives "Operate mode";
    // not active with an object on some display gives "Annotations retained".
    const QString state =
        active && (session->paused() || session->suspended())   ? QStringLiteral("Desktop session paused")
        : active && session->visible() && session->annotating() ? QStringLiteral("Annotation mode")
        : active && session->visible()                          ? QStringLiteral("Operate mode")
        : active                                                ? QStringLiteral("Annotations hidden")
        : retained                                              ? QStringLiteral("Annotations retained")
                                                                : QStringLiteral("Ready to annotate");
    state_->setText(localized(state));
    QPalette palette = state_->palette();
    // Read anew each time, so a switch between light and dark reaches the status text at the next
    // refresh.
    const ProductColors colours = ProductColors::forAppearance(ProductPalette::dark(this));
    palette.setColor(QPalette::WindowText,
                     active && !session->suspended() && !session->paused() && session->annotating()
                         ? colours.systemBlue
                         : colours.label);
    state_->setPalette(palette);

    // The pop-up is rebuilt only when the displays changed.
    const auto named = screens_.named ? screens_.named() : std::vector<std::pair<std::uint32_t, QString>>{};
    // The counts are compared first: the loop runs only while `same` holds, which keeps
    // `named[index]` within range.
    bool same = display_->count() == int(named.size());
    for (int index = 0; same && index < display_->count(); ++index)
        same =
            display_->itemText(index) == QStringLiteral("%1. %2").arg(index + 1).arg(named[index].second) &&
            display_->itemData(index).toUInt() == named[index].first;
    if (!same) {
        display_->clear();
        // The number in the text is the position in the list, while the item's data carries the
        // display's own number. Display 7 listed first as "Left" shows "1. Left" and stores 7.
        for (std::size_t index = 0; index < named.size(); ++index)
            display_->addItem(QStringLiteral("%1. %2").arg(index + 1).arg(named[index].second),
                              QVariant::fromValue<uint>(named[index].first));
    }
    // Done on every refresh, which also puts the selector back after a refused choice. A current
    // display that is not in the list leaves the selection alone.
    if (current)
        for (int index = 0; index < display_->count(); ++index)
            if (display_->itemData(index).toUInt() == current->screen.number)
                display_->setCurrentIndex(index);

    const qsizetype objects = current ? current->model->scene().layerOrder().size() : 0;
    // The first step is not counted as an edit: four steps show as 3 and one as 0. The `max` keeps
    // an empty history at 0 instead of -1. Steps belong to the whole session, objects to the
    // current display.
    const qsizetype steps = std::max<qsizetype>(session->sceneHistory().steps().size() - 1, 0);
    // Stays as the name when no display is current or the current one is not listed.
    QString name = localized(QStringLiteral("Desktop"));
    if (current)
        for (const auto& [number, title] : named)
            if (number == current->screen.number)
                name = title;
    const QString separator = QStringLiteral(" \u00B7 ");
    const Localizer* localizer = KitServices::current().localizer;
    // Reads, for example, "Left · 2 objects · 3 history steps".
    detail_->setText(
        name + separator +
        countText(localizer, objects, QStringLiteral("object"), QStringLiteral("objects")) + separator +
        countText(localizer, steps, QStringLiteral("history step"), QStringLiteral("history steps")));

    const QString startTitle = active || objects > 0 ? QStringLiteral("Continue annotation")
                                                     : QStringLiteral("Start desktop annotation");
    start_->setTitle(localized(startTitle));
    // Set along with the title, or a screen reader could go on announcing the earlier command.
    start_->setAccessibleName(localized(startTitle));
    const QString pauseTitle = session->paused() ? QStringLiteral("Resume desktop annotation")
                                                 : QStringLiteral("Pause desktop annotation");
    pause_->setTitle(localized(pauseTitle));
    pause_->setAccessibleName(localized(pauseTitle));
    // When there is no artwork for the symbol, the button keeps the image it has.
    if (const auto art =
            ToolArtwork::image(session->paused() ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"),
                               localized(pauseTitle)))
        pause_->setImage(art->image);
    const QString hideTitle =
        session->visible() ? QStringLiteral("Hide annotations") : QStringLiteral("Show annotations");
    // No title is set here, since that would bring text back onto an icon-only button. The
    // accessible name takes translated text, the tooltip its key.
    hide_->setAccessibleName(localized(hideTitle));
    hide_->setCommandToolTip(hideTitle);
    if (const auto art = ToolArtwork::image(
            session->visible() ? QStringLiteral("eye.slash") : QStringLiteral("eye"), localized(hideTitle)))
        hide_->setImage(art->image);

    const bool holds = holdsObject(current);
    const bool editing = session->editingHistory();
    // One step alone is not yet an edit, in line with the count shown above.
    const bool recorded = session->sceneHistory().steps().size() > 1;
    const QString notStarted = QStringLiteral("Start a desktop session first.");
    // This page sets the session aside while it shows (it reads as paused here), and a session set aside
    // cannot pause: "Continue annotation" brings it back, as the menus' pause item says by its own rule.
    enableCommand(pause_, active && (session->paused() || !session->suspended()),
                  active ? QStringLiteral("The session is set aside while this page shows. Choose Continue "
                                          "annotation to bring it back.")
                         : notStarted);
    enableCommand(hide_, active, notStarted);
    enableCommand(end_, active, QStringLiteral("No active desktop session. Annotations are retained."));
    enableCommand(history_, recorded, QStringLiteral("Draw an annotation to create desktop history."));
    enableCommand(layers_, holds, QStringLiteral("Add an annotation or sticker first."));
    // A display emptied by the user can still be saved as a project while the session has recorded
    // steps. The outputs below need an object on the current display, since they deal with what is
    // drawn there.
    enableCommand(project_, (holds || recorded) && !editing, outputReason);
    for (ActionButton* output : {export_.data(), copy_.data(), clear_.data()})
        enableCommand(output, holds && !editing, outputReason);
}

void DesktopWorkspaceView::displayChanged() {
    // -1 means that nothing is selected, as in an empty list.
    const int index = display_ ? display_->currentIndex() : -1;
    if (index < 0)
        return;
    bool ok = false;
    // Taken from the item's data, because the position in the list is not the display's number.
    const uint number = display_->itemData(index).toUInt(&ok);
    if (!ok)
        return;
    // The display changes only after pending input has been finished; when that is refused, the
    // session stays where it is.
    if (desktop_ && desktop_->finishInputs(false))
        desktop_->selectDisplay(number, false);
    // A refused choice goes back to the current display.
    refresh();
}

bool DesktopWorkspaceView::event(QEvent* event) {
    // The timer runs while the page is in a window; a page moved to another window refreshes at once.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        // Stopped first in every case, so a view taken out of its window no longer ticks and one
        // that is placed again starts a full interval.
        timer_.stop();
        // A widget without a parent is its own window, so this holds only once the page has been
        // placed inside another.
        if (window() != this) {
            timer_.start();
            refresh();
        }
    }
    // Both events still go to the base class, which does its own work on them.
    return QWidget::event(event);
}

} // namespace zavo
