/*
 * Builds the window that controls a long capture and places it with the captured region in mind.
 * showControls() creates the rows, measures the window with and without its optional ones, and has
 * frameClearOfRegion() turn screen geometry into a frame. Once the window is shown, fitRows()
 * hides the optional rows that the height can't hold. The two share optionalRows_, whose order
 * decides which rows go first and whose last entry leads fitRows() to the column and its spacer.
 */
#include "Capture/ScreenCaptureBackend.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "LongScreenshot/LongCaptureController.h"
#include "LongScreenshot/LongCaptureControlsPlacement.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

// With `monospacedDigits` the whole label uses the system's fixed-width font, so changing numbers
// don't shift the text beside them.
QLabel* wrappingLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                      bool monospacedDigits = false) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = monospacedDigits ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// What the window manager's frame adds around a window's content, as much as usual themes add: the
// frame is known only once the window is shown, and the place must be chosen before.
const QMargins decorationAllowance(4, 30, 4, 4);

// The compact window is not made narrower: its command rows still show most of their buttons.
constexpr int compactLeastWidth = 448;
// The preview's least height in a compact window, so that the frame list comes back early.
constexpr int compactPreviewHeight = 120;

// The least height a row of a column takes at `width`, as the column's layout reckons it, whether the
// row shows or not.
int leastHeight(const QWidget& row, int width) {
    int height = 0;
    // A row with its own layout is asked through that layout, a plain label through its wrapped
    // height at `width`. The clamp then applies the row's own limits: a reckoned 20 with a minimum
    // height of 30 gives 30.
    if (const QLayout* layout = row.layout())
        height = layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(width)
                                             : layout->totalMinimumSize().height();
    else
        height = row.hasHeightForWidth() ? row.heightForWidth(width) : row.minimumSizeHint().height();
    return std::clamp(height, row.minimumHeight(), row.maximumHeight());
}

} // namespace

// Needs both target_ and rect_ to be set, which showControls() checks before calling. The sizes
// passed in are content sizes, while the returned frame includes the decoration allowance.
QRect LongCaptureController::frameClearOfRegion(QSize preferred, QSize least, QSize compactLeast) const {
    const QRect display(static_cast<int>(target_->frame.minX()), static_cast<int>(target_->frame.minY()),
                        static_cast<int>(target_->frame.width()), static_cast<int>(target_->frame.height()));
    // rect_ is relative to its display, so the display's origin is added: a display at x 1920 and
    // a minX of 10.6 give 1930. A width of 100.2 becomes 101.
    const QRect region(display.x() + static_cast<int>(std::floor(rect_->minX())),
                       display.y() + static_cast<int>(std::floor(rect_->minY())),
                       static_cast<int>(std::ceil(rect_->width())),
                       static_cast<int>(std::ceil(rect_->height())));
    // Stays the full display if no screen matches the target's ID. On a match it shrinks to the
    // part that panels and docks leave free.
    QRect regionDisplay = display;
    QList<QRect> others;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (platform::displayNumber(screen->name()) == target_->screenID)
            regionDisplay = screen->availableGeometry().intersected(display);
        else
            others.append(screen->availableGeometry());
    }
    // The allowance adds 8 to each width and 34 to each height, so 1040 by 800 is placed as 1048
    // by 834.
    return LongCaptureControlsPlacement::frame(
        preferred.grownBy(decorationAllowance), least.grownBy(decorationAllowance),
        compactLeast.grownBy(decorationAllowance), region, regionDisplay, others);
}

// Shows as many optional rows as the content's present height allows and hides the rest. Returns
// without touching anything if the column isn't built as expected.
void LongCaptureController::fitRows() {
    QWidget* content =
        optionalRows_.isEmpty() || !optionalRows_.back() ? nullptr : optionalRows_.back()->parentWidget();
    auto* rows = content ? qobject_cast<QBoxLayout*>(content->layout()) : nullptr;
    // The spacer must directly follow the last optional row in the column. If that row isn't in
    // the layout, indexOf() gives -1, `spare` becomes 0 and the next check returns.
    const int spare = rows ? rows->indexOf(optionalRows_.back()) + 1 : 0;
    if (!rows || spare <= 0 || spare >= rows->count() || !rows->itemAt(spare)->spacerItem())
        return;
    const int width = content->width();
    const int total = rows->totalMinimumHeightForWidth(width);
    // Becomes the height of the column without its optional rows. Hidden rows aren't in the total,
    // so only visible ones are taken off, each with one spacing: a total of 600 with visible rows
    // of 20, 30 and 200 and a spacing of 12 leaves 314.
    int base = total >= 0 ? total : rows->totalMinimumSize().height();
    QList<int> heights;
    for (const QPointer<QWidget>& row : optionalRows_) {
        if (!row)
            return;
        heights.append(leastHeight(*row, width));
        if (!row->isHidden())
            base -= rows->spacing() + heights.back();
    }
    const int shown =
        LongCaptureControlsPlacement::rowsShown(content->height(), base, heights, rows->spacing());
    bool changed = false;
    for (qsizetype i = 0; i < optionalRows_.size(); ++i) {
        // Rows are kept from the front of the list, so a count of 2 keeps the summary and the note
        // and hides the frames row.
        const bool show = i < shown;
        if (optionalRows_[i]->isHidden() == show) {
            optionalRows_[i]->setVisible(show);
            changed = true;
        }
    }
    if (!changed)
        return;
    // With the frames row hidden, the spacer takes the spare height. With it visible the spacer
    // gets none, and the row's own stretch of 1 fills the room.
    rows->setStretch(spare, optionalRows_.back()->isHidden() ? 1 : 0);
    rows->activate();
}

void LongCaptureController::showControls() {
    QPointer<LongCaptureController> self(this);
    // Wraps a member function for a button. The QPointer is checked at each click, so a button
    // that outlives the controller does nothing.
    const auto command = [self](void (LongCaptureController::*step)()) {
        return [self, step] {
            if (self)
                (self.data()->*step)();
        };
    };

    // Without the customising hint Qt asks the window manager for every button, minimise included.
    auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    window->setObjectName(QStringLiteral("long-capture-window"));
    window->setWindowTitle(text(windowTitle));

    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    status_ = wrappingLabel(text(initialStatus), 12);
    status_->setObjectName(QStringLiteral("long-status"));
    // Caps the status at three lines, so a long message can't push the commands down: a line
    // spacing of 15 gives 47 pixels.
    status_->setMaximumHeight(3 * status_->fontMetrics().lineSpacing() + 2);
    statusKey_ = initialStatus;
    rows->addWidget(status_);

    auto* framesRow = new QWidget;
    framesRow->setObjectName(QStringLiteral("long-frames-row"));
    auto* middle = new QHBoxLayout(framesRow);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(14);
    auto* surface = new ProductSurfaceView;
    preview_ = new LongCaptureImagePreview;
    pin(preview_, surface, 18);
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    middle->addWidget(surface, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("long-frames-scroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The list takes the section's whole width and the height its title leaves.
    QSizePolicy fill(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fill.setVerticalStretch(1);
    scroll->setSizePolicy(fill);
    auto* frames = new QWidget;
    frames->setObjectName(QStringLiteral("long-frames"));
    frames->setAutoFillBackground(false);
    framesLayout_ = new QVBoxLayout(frames);
    framesLayout_->setContentsMargins(0, 0, 0, 0);
    framesLayout_->setSpacing(8);
    framesLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    framesList_ = frames;
    // QScrollArea::setWidget() switches on the widget's background filling, so the call that turns
    // it off has to come after this one.
    scroll->setWidget(frames);
    // The scroll area paints its document's background; this list has none.
    frames->setAutoFillBackground(false);
    auto* section = productSection(QStringLiteral("Collected frames"),
                                   QStringLiteral("Remove a frame to omit the rows it contributed."), scroll);
    section->setFixedWidth(260);
    // The scroll area's parent is the section's column only once productSection() has taken it in,
    // so this can't move above that call.
    if (auto* column = qobject_cast<CommandStack*>(scroll->parentWidget()))
        column->setFillsAcross(scroll, true);
    middle->addWidget(section);
    rows->addWidget(framesRow, 1);
    // Where the room of a hidden preview goes, so that the commands keep their height and place.
    rows->addStretch(0);

    outputSummary_ = wrappingLabel(QString(), 12, QFont::Medium, true);
    outputSummary_->setObjectName(QStringLiteral("long-output-summary"));
    rows->addWidget(outputSummary_);

    auto* note = wrappingLabel(text(lockNote), 11);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, ProductPalette::colors(window).secondaryLabel);
    note->setPalette(palette);
    rows->addWidget(note);

    collect_ = commandTextButton(QStringLiteral("Collect next frame"), QStringLiteral("plus.rectangle"),
                                 command(&LongCaptureController::sample));
    collect_->setObjectName(QStringLiteral("long-collect"));
    finish_ = commandTextButton(QStringLiteral("Finish capture"), QStringLiteral("checkmark"),
                                command(&LongCaptureController::complete));
    finish_->setObjectName(QStringLiteral("long-finish"));
    rows->addWidget(annotationRow({collect_, finish_}, 6, false));

    // Output commands start disabled, as no result exists while the window is being built. Close
    // doesn't pass through here and stays usable from the start.
    const auto output = [](ActionButton* button, const char* identifier) {
        button->setObjectName(QString::fromLatin1(identifier));
        button->setEnabled(false);
        return button;
    };
    auto* settings =
        output(commandTextButton(QStringLiteral("General settings"), QStringLiteral("slider.horizontal.3"),
                                 command(&LongCaptureController::showGeneralSettings)),
               "long-general-settings");
    auto* history =
        output(commandTextButton(QStringLiteral("Editing history"), QStringLiteral("clock.arrow.circlepath"),
                                 command(&LongCaptureController::showEditingHistory)),
               "long-edit-history");
    auto* edit = output(commandTextButton(QStringLiteral("Edit"), QStringLiteral("pencil"),
                                          command(&LongCaptureController::editOutput)),
                        "long-edit");
    auto* save = output(commandPrimaryButton(QStringLiteral("Save…"), QStringLiteral("square.and.arrow.down"),
                                             command(&LongCaptureController::saveOutput)),
                        "long-save");
    auto* copy = output(commandPrimaryButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                                             command(&LongCaptureController::copyOutput)),
                        "long-copy");
    outputCopyButton_ = copy;
    auto* close = commandTextButton(QStringLiteral("Close"), QStringLiteral("xmark"),
                                    command(&LongCaptureController::cancel));
    close->setObjectName(QStringLiteral("long-close"));
    auto* bar = new ProductSurfaceView;
    pin(fixedActionRow({settings, history, edit}, {save, copy, close}), bar, 8);
    rows->addWidget(bar);

    // The two literals repeat the title and detail given to productSection() above; change them
    // together.
    localizedFields_ = ProductPageLocalizedField::collect(
        content, {QStringLiteral("Collected frames"),
                  QStringLiteral("Remove a frame to omit the rows it contributed."), lockNote});

    pin(host_.workspaceShell(content), window, 16);
    // Ordered from the row kept longest to the one hidden first. framesRow must stay last, because
    // fitRows() looks for the spacer right after the last entry.
    optionalRows_ = {outputSummary_.data(), note, framesRow};
    content->installEventFilter(this);
    window->installEventFilter(this);
    window_ = window;
    refreshFrameList();
    // Where its least size does not fit clear of the region, the window opens in its compact form: as low
    // as the status and the commands let it be, so that it fits above or below a wide region, with the
    // other rows shown as far as there is room.
    const QSize preferred(1040, 800);
    const QSize least(880, 720);
    std::optional<QRect> frame;
    QSize compactLeast;
    // Without a target or region there is nothing to keep clear of, so `frame` stays empty and the
    // window opens at its preferred size, without a chosen position.
    if (target_ && rect_) {
        // Style settings affect size hints, so they must be applied before anything is measured.
        window->ensurePolished();
        // Hidden only while measuring, so that the compact height counts just the status, the
        // commands and the shell around them. The rows are shown again before placement.
        for (const QPointer<QWidget>& row : optionalRows_)
            row->setVisible(false);
        const int height = window->layout()->totalMinimumHeightForWidth(preferred.width());
        // The width is at least 448: a hint of 300 gives 448, one of 500 stays 500. A negative
        // height means the layout has no height for width, so the plain size hint serves instead.
        compactLeast = QSize(std::max(window->minimumSizeHint().width(), compactLeastWidth),
                             height >= 0 ? height : window->minimumSizeHint().height());
        for (const QPointer<QWidget>& row : optionalRows_)
            row->setVisible(true);
        frame = frameClearOfRegion(preferred, least, compactLeast);
    }
    if (frame) {
        // The frame includes the decoration allowance, so the least size is grown by it too before
        // the comparison.
        const bool compact =
            LongCaptureControlsPlacement::compact(*frame, least.grownBy(decorationAllowance));
        if (compact)
            preview_->setLeastHeight(compactPreviewHeight);
        // Takes the allowance off again, as resize() sets the content size: a frame of 1048 by 834
        // gives 1040 by 800.
        const QSize size = frame->size().shrunkBy(decorationAllowance);
        // The minimum is bounded by the chosen size, otherwise it would force the window larger
        // than its frame: a least of 448 by 300 in a size of 600 by 280 becomes 448 by 280.
        window->setMinimumSize((compact ? compactLeast : least).boundedTo(size));
        window->resize(size);
        // For a top-level window move() places the outer frame, so the undiminished corner is the
        // right one.
        window->move(frame->topLeft());
    } else {
        window->resize(preferred);
        window->setMinimumSize(least);
    }
    window->show();
    // Comes after show(), when the content has its laid-out height to measure the rows against.
    fitRows();
    window->raise();
    window->activateWindow();
}

} // namespace zavo
