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
#include <cmath>

namespace zavo {

namespace {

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

} // namespace

void LongCaptureController::placeClearOfRegion(QWidget& window) const {
    const QRect display(static_cast<int>(target_->frame.minX()), static_cast<int>(target_->frame.minY()),
                        static_cast<int>(target_->frame.width()), static_cast<int>(target_->frame.height()));
    const QRect region(display.x() + static_cast<int>(std::floor(rect_->minX())),
                       display.y() + static_cast<int>(std::floor(rect_->minY())),
                       static_cast<int>(std::ceil(rect_->width())),
                       static_cast<int>(std::ceil(rect_->height())));
    QRect regionDisplay = display;
    QList<QRect> others;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (platform::displayNumber(screen->name()) == target_->screenID)
            regionDisplay = screen->availableGeometry().intersected(display);
        else
            others.append(screen->availableGeometry());
    }
    const QRect frame = LongCaptureControlsPlacement::frame(window.size().grownBy(decorationAllowance),
                                                            window.minimumSize().grownBy(decorationAllowance),
                                                            region, regionDisplay, others);
    const QSize content = frame.size().shrunkBy(decorationAllowance);
    window.setMinimumSize(window.minimumSize().boundedTo(content));
    window.resize(content);
    window.move(frame.topLeft());
}

void LongCaptureController::showControls() {
    QPointer<LongCaptureController> self(this);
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
    window->resize(1040, 800);
    window->setMinimumSize(880, 720);

    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    status_ = wrappingLabel(text(initialStatus), 12);
    status_->setObjectName(QStringLiteral("long-status"));
    status_->setMaximumHeight(3 * status_->fontMetrics().lineSpacing() + 2);
    statusKey_ = initialStatus;
    rows->addWidget(status_);

    auto* middle = new QHBoxLayout;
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
    scroll->setWidget(frames);
    // The scroll area paints its document's background; this list has none.
    frames->setAutoFillBackground(false);
    auto* section = productSection(QStringLiteral("Collected frames"),
                                   QStringLiteral("Remove a frame to omit the rows it contributed."), scroll);
    section->setFixedWidth(260);
    if (auto* column = qobject_cast<CommandStack*>(scroll->parentWidget()))
        column->setFillsAcross(scroll, true);
    middle->addWidget(section);
    rows->addLayout(middle, 1);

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

    localizedFields_ = ProductPageLocalizedField::collect(
        content, {QStringLiteral("Collected frames"),
                  QStringLiteral("Remove a frame to omit the rows it contributed."), lockNote});

    pin(host_.workspaceShell(content), window, 16);
    window->installEventFilter(this);
    window_ = window;
    refreshFrameList();
    if (target_ && rect_)
        placeClearOfRegion(*window);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace zavo
