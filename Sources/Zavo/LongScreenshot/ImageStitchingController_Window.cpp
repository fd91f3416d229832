#include "Kit/ActionButton.h"
#include "Kit/ColorWell.h"
#include "Kit/CommandRows.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Kit/ProductPalette.h"
#include "Kit/SegmentedControl.h"
#include "LongScreenshot/ImageStitchingController.h"
#include "LongScreenshot/ImageStitchingWindow.h"
#include "LongScreenshot/StitchViews.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavo {

namespace {

QString localized(const char* key) {
    return KitServices::current().tr(QString::fromUtf8(key));
}

QLabel* label(const QString& text, int pixels, QFont::Weight weight = QFont::Normal, bool secondary = false) {
    auto* view = new QLabel(text);
    QFont font = view->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    view->setFont(font);
    if (secondary) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::WindowText, ProductColors::forAppearance(false).secondaryLabel);
        view->setPalette(palette);
    }
    return view;
}

// A row's title that takes the row's free space as its flexible spacer would, so that it wraps only when
// it does not fit beside its field.
QLabel* wrapping(QLabel* view) {
    view->setWordWrap(true);
    return view;
}

QLabel* hint(const char* key) {
    QLabel* view = label(localized(key), 11, QFont::Normal, true);
    view->setWordWrap(true);
    return view;
}

// A scroll area that shows `content` as wide as its visible area and scrolls it vertically.
QScrollArea* columnScroll(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* rowWidget(QHBoxLayout* layout) {
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

// A rounded frame in the control background, clipping what it holds (the work area's canvas).
class StitchCanvasContainer : public QWidget {
public:
    StitchCanvasContainer() { setAttribute(Qt::WA_OpaquePaintEvent, false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, ProductPalette::colors(this).controlBackground);
    }
};

// A source card: a rounded outline in the separator colour around the card's rows.
class StitchSourceCard : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ProductPalette::colors(this).separator, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// The title of a check box on a label of its own, so that it wraps in the narrow column; a click on it
// toggles the box as a click on the box's own title would.
class CheckBoxTitle : public QLabel {
public:
    CheckBoxTitle(QCheckBox* box, const QString& text) : QLabel(text), box_(box), watchedBox_(box) {
        setWordWrap(true);
        QFont font = this->font();
        font.setPixelSize(12);
        setFont(font);
        box->setAccessibleName(text);
        box->installEventFilter(this);
        setEnabled(box->isEnabled());
    }

protected:
    // The title greys out with its box.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared as a plain object: the box sends events while it is being destroyed, when it is no
        // longer a check box and the guarded pointer's cast would be undefined.
        if (watched == watchedBox_ && event->type() == QEvent::EnabledChange && box_)
            setEnabled(box_->isEnabled());
        return QLabel::eventFilter(watched, event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && box_ && box_->isEnabled() &&
            rect().contains(event->position().toPoint()))
            box_->toggle();
    }

private:
    QPointer<QCheckBox> box_;
    const QObject* watchedBox_;
};

QWidget* checkBoxRow(QCheckBox* box, QLabel* title) {
    auto* line = row(6);
    line->addWidget(box, 0, Qt::AlignTop);
    line->addWidget(title, 1);
    return rowWidget(line);
}

QString identifierText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

ImageStitchingWindow::ImageStitchingWindow(ImageStitchingController& controller) : controller_(&controller) {}

void ImageStitchingWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (controller_)
        controller_->windowWillClose();
}

void ImageStitchingWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (controller_)
        controller_->fitPreview();
}

void ImageStitchingController::buildWindow(const QString&) {
    auto* window = new ImageStitchingWindow(*this);
    window_ = window;
    window->setObjectName(QStringLiteral("image-stitching-window"));
    window->setWindowTitle(localized("Stitch images"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setMinimumSize(980, 640);
    window->resize(1180, 760);

    auto* page = new StitchDropView;
    page->setObjectName(QStringLiteral("image-stitching-page"));
    const QPointer<ImageStitchingController> self(this);
    page->acceptsFiles = [self] {
        return self && !self->busy_ && !self->isClosed_;
    };
    page->dropped = [self](const QList<QUrl>& urls) {
        if (self)
            self->importFiles(urls);
    };
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 18, 16, 18);
    layout->setSpacing(0);
    layout->addWidget(label(localized("Stitch images"), 22, QFont::DemiBold));
    layout->addSpacing(6);
    QLabel* subtitle = label(localized("Arrange, crop and compose — original images stay unchanged."), 12,
                             QFont::Normal, true);
    subtitle->setContentsMargins(0, 0, 4, 0);
    layout->addWidget(subtitle);
    layout->addSpacing(18);

    auto* columns = row(0);
    QWidget* sourceColumn = buildSourceColumn();
    sourceColumn->setFixedWidth(218);
    columns->addWidget(sourceColumn);
    columns->addSpacing(18);
    columns->addWidget(buildWorkArea(), 1);
    columns->addSpacing(16);
    QWidget* optionsColumn = buildOptionsColumn();
    optionsColumn->setFixedWidth(238);
    columns->addWidget(optionsColumn);
    layout->addLayout(columns, 1);

    layout->addSpacing(16);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    QPalette separatorPalette = separator->palette();
    separatorPalette.setColor(QPalette::WindowText, ProductColors::forAppearance(false).separator);
    separator->setPalette(separatorPalette);
    layout->addWidget(separator);
    layout->addSpacing(14);

    auto* bottom = row(12);
    dimensions_ = label(QString(), 12, QFont::Medium);
    dimensions_->setObjectName(QStringLiteral("stitch-dimensions"));
    // Digits of one width, so that the size does not jitter while it changes.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPixelSize(12);
    digits.setWeight(QFont::Medium);
    dimensions_->setFont(digits);
    bottom->addWidget(dimensions_);
    bottom->addStretch(1);
    bottom->addWidget(commandTextButton(QStringLiteral("Cancel"), QStringLiteral("xmark"), [self] {
        if (self)
            self->close();
    }));
    createButton_ = commandPrimaryButton(QStringLiteral("Create stitched image"),
                                         QStringLiteral("rectangle.grid.1x2"), [self] {
                                             if (self)
                                                 self->createImage();
                                         });
    createButton_->setObjectName(QStringLiteral("stitch-create-image"));
    createButton_->setUnavailableReason(QStringLiteral("Add at least two images and wait for the preview."));
    createButton_->setCommandEnabled(false);
    bottom->addWidget(createButton_);
    layout->addLayout(bottom);

    showCropEditor(false);
    refreshSources();
    refreshCropDimensions();
    changeOptions();
}

QWidget* ImageStitchingController::buildSourceColumn() {
    const QPointer<ImageStitchingController> self(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = row(8);
    header->addWidget(label(localized("Source images"), 14, QFont::DemiBold));
    header->addStretch(1);
    reverseButton_ =
        commandIconButton(QStringLiteral("Reverse order"), QStringLiteral("arrow.up.arrow.down"), [self] {
            if (self)
                self->reverseSources();
        });
    reverseButton_->setObjectName(QStringLiteral("stitch-reverse"));
    reverseButton_->setUnavailableReason(QStringLiteral("Add at least two images to stitch."));
    header->addWidget(reverseButton_);
    layout->addLayout(header);
    layout->addSpacing(8);

    addButton_ = commandTextButton(QStringLiteral("Add images…"), QStringLiteral("photo.badge.plus"), [self] {
        if (self)
            self->openPanel();
    });
    addButton_->setObjectName(QStringLiteral("stitch-add-images"));
    addButton_->setUnavailableReason(
        QStringLiteral("Wait for processing or remove an image before adding more."));
    layout->addWidget(addButton_);
    layout->addSpacing(6);
    layout->addWidget(hint("Drop image files anywhere in this window."));
    layout->addSpacing(12);

    auto* list = new QWidget;
    sourceRows_ = new QVBoxLayout(list);
    sourceRows_->setContentsMargins(0, 0, 0, 0);
    sourceRows_->setSpacing(10);
    sourceRows_->setAlignment(Qt::AlignTop);
    QScrollArea* scroll = columnScroll(list);
    scroll->setObjectName(QStringLiteral("stitch-source-list"));
    layout->addWidget(scroll, 1);
    return column;
}

QWidget* ImageStitchingController::buildWorkArea() {
    const QPointer<ImageStitchingController> self(this);
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mode_ = new SegmentedControl({QStringLiteral("Crop selected image"), QStringLiteral("Stitch preview")});
    mode_->setObjectName(QStringLiteral("stitch-preview-mode"));
    mode_->setSelectedSegment(1);
    connect(mode_, &SegmentedControl::selectionChanged, this, [this](int) { changeMode(); });
    layout->addWidget(mode_, 0, Qt::AlignLeft);
    layout->addSpacing(12);

    auto* container = new StitchCanvasContainer;
    auto* stack = new QStackedLayout(container);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setStackingMode(QStackedLayout::StackOne);
    cropView_ = new StitchCropView;
    cropView_->changed = [self](const Rect& crop) {
        if (self)
            self->cropChanged(crop);
    };
    preview_ = new StitchPreviewImageView;
    previewScroll_ = new QScrollArea;
    previewScroll_->setObjectName(QStringLiteral("stitch-preview-scroll"));
    previewScroll_->setWidget(preview_);
    previewScroll_->setWidgetResizable(false);
    previewScroll_->setAlignment(Qt::AlignCenter);
    previewScroll_->setFrameShape(QFrame::NoFrame);
    previewScroll_->viewport()->setAutoFillBackground(false);
    previewScroll_->setAutoFillBackground(false);
    preview_->resize(0, 0);
    stack->addWidget(cropView_);
    stack->addWidget(previewScroll_);
    layout->addWidget(container, 1);
    layout->addSpacing(10);

    auto* zoom = row(6);
    zoom->addWidget(commandTextButton(QStringLiteral("Fit to window"),
                                      QStringLiteral("arrow.up.left.and.arrow.down.right"), [self] {
                                          if (self)
                                              self->fitPreview();
                                      }));
    zoom->addWidget(
        commandIconButton(QStringLiteral("Zoom out"), QStringLiteral("minus.magnifyingglass"), [self] {
            if (self)
                self->zoomPreview(0.8);
        }));
    zoom->addWidget(
        commandIconButton(QStringLiteral("Zoom in"), QStringLiteral("plus.magnifyingglass"), [self] {
            if (self)
                self->zoomPreview(1.25);
        }));
    zoom->addStretch(1);
    cropDimensions_ = label(QString(), 12);
    cropDimensions_->setObjectName(QStringLiteral("stitch-crop-dimensions"));
    zoom->addWidget(cropDimensions_);
    layout->addLayout(zoom);
    return area;
}

QWidget* ImageStitchingController::buildOptionsColumn() {
    const QPointer<ImageStitchingController> self(this);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(12);
    const auto apply = [self] {
        if (self)
            self->changeOptions();
    };

    layout->addWidget(label(localized("Layout"), 14, QFont::DemiBold));
    direction_ = new SegmentedControl(
        {QStringLiteral("Vertical"), QStringLiteral("Horizontal"), QStringLiteral("Grid")});
    direction_->setObjectName(QStringLiteral("stitch-direction"));
    // The column is narrow: the three segments share its width instead of asking for their padding.
    direction_->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid palette(mid); padding: 4px 2px; background: palette(button); }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); }"));
    for (QToolButton* segment : direction_->findChildren<QToolButton*>())
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(direction_, &SegmentedControl::selectionChanged, this, [apply](int) { apply(); });
    layout->addWidget(direction_);

    match_ = new QCheckBox;
    match_->setObjectName(QStringLiteral("stitch-match"));
    match_->setChecked(true);
    matchTitle_ = new CheckBoxTitle(match_, localized("Match image widths"));
    connect(match_, &QCheckBox::toggled, this, [apply](bool) { apply(); });
    layout->addWidget(checkBoxRow(match_, matchTitle_));

    const auto numberRow = [&](const char* title, const char* start, int minimum, int maximum,
                               const char* name) {
        auto* field = new QLineEdit(QString::fromLatin1(start));
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(localized(title));
        field->setFixedWidth(52);
        sizePropertyFieldToContents(field, 32, 16);
        connect(field, &QLineEdit::editingFinished, this, apply);
        auto* control = new ProductNumberControl(field, minimum, maximum, 1, apply);
        auto* line = row(6);
        line->addWidget(wrapping(label(localized(title), 12)), 1);
        line->addWidget(control);
        layout->addWidget(rowWidget(line));
        return field;
    };
    columns_ = numberRow("Grid columns", "2", 1, 8, "stitch-columns");

    alignment_ = new QComboBox;
    alignment_->setObjectName(QStringLiteral("stitch-alignment"));
    alignment_->addItems(
        {localized("Start alignment"), localized("Center alignment"), localized("End alignment")});
    alignment_->setCurrentIndex(1);
    connect(alignment_, &QComboBox::activated, this, [apply](int) { apply(); });
    layout->addWidget(alignment_);

    gap_ = numberRow("Gap (px)", "0", 0, 200, "stitch-gap");
    margin_ = numberRow("Outer margin (px)", "0", 0, 500, "stitch-margin");

    layout->addWidget(label(localized("Background"), 14, QFont::DemiBold));
    auto* backgroundRow = row(8);
    background_ = new ColorWell;
    background_->setObjectName(QStringLiteral("stitch-background"));
    background_->setColor(Qt::white);
    background_->setFixedSize(34, 22);
    connect(background_, &ColorWell::colorChanged, this, [apply](const QColor&) { apply(); });
    backgroundRow->addWidget(background_);
    transparent_ = new QCheckBox;
    transparent_->setObjectName(QStringLiteral("stitch-transparent"));
    connect(transparent_, &QCheckBox::toggled, this, [apply](bool) { apply(); });
    backgroundRow->addWidget(
        checkBoxRow(transparent_, new CheckBoxTitle(transparent_, localized("Transparent background"))), 1);
    layout->addWidget(rowWidget(backgroundRow));

    layout->addWidget(label(localized("Crop selected image"), 14, QFont::DemiBold));
    layout->addWidget(
        hint("Drag to crop. Move the crop from inside, resize at the corners, or Alt-drag to start over."));
    const std::array<std::pair<const char*, const char*>, 4> cropRows{
        {{"X", "X"}, {"Y", "Y"}, {"Width", "Crop width (px)"}, {"Height", "Crop height (px)"}}};
    for (std::size_t i = 0; i < cropRows.size(); ++i) {
        auto* field = new QLineEdit(QStringLiteral("0"));
        field->setObjectName(QStringLiteral("stitch-crop-") +
                             QString::fromLatin1(cropRows[i].first).toLower());
        field->setAccessibleName(localized(cropRows[i].first));
        field->setFixedWidth(80);
        connect(field, &QLineEdit::editingFinished, this, [self] {
            if (self)
                self->applyCropFields();
        });
        cropFields_[i] = field;
        auto* line = row(8);
        line->addWidget(wrapping(label(localized(cropRows[i].second), 12)), 1);
        line->addWidget(field);
        layout->addWidget(rowWidget(line));
    }
    resetCropButton_ = commandTextButton(QStringLiteral("Reset crop"), QStringLiteral("crop.rotate"), [self] {
        if (self)
            self->resetCrop();
    });
    resetCropButton_->setObjectName(QStringLiteral("stitch-reset-crop"));
    layout->addWidget(resetCropButton_);
    layout->addStretch(1);
    return columnScroll(content);
}

void ImageStitchingController::showCropEditor(bool crop) {
    cropView_->setVisible(crop);
    previewScroll_->setVisible(!crop);
    if (auto* stack = qobject_cast<QStackedLayout*>(cropView_->parentWidget()->layout()))
        stack->setCurrentWidget(crop ? static_cast<QWidget*>(cropView_) : previewScroll_);
}

void ImageStitchingController::setBusy(bool busy) {
    busy_ = busy;
    margin_->setEnabled(!busy);
    alignment_->setEnabled(!busy);
    const bool hasSelection = selected() != nullptr;
    for (QLineEdit* field : cropFields_)
        field->setEnabled(!busy && hasSelection);
    resetCropButton_->setCommandEnabled(!busy && hasSelection);
    mode_->setEnabled(!busy);
    cropView_->setCropEnabled(!busy);
    direction_->setEnabled(!busy);
    gap_->setEnabled(!busy);
    match_->setEnabled(!busy);
    transparent_->setEnabled(!busy);
    if (busy) {
        createButton_->setCommandEnabled(false);
        columns_->setEnabled(false);
        background_->setEnabled(false);
    } else {
        createButton_->setCommandEnabled(previewReady_ && sources_.size() >= 2);
        columns_->setEnabled(options_.direction == ImageStitchDirection::grid);
        background_->setEnabled(!options_.transparent);
    }
    refreshSources();
}

void ImageStitchingController::refreshSources() {
    const QPointer<ImageStitchingController> self(this);
    while (QLayoutItem* item = sourceRows_->takeAt(0)) {
        // A card may be the one whose button is being pressed: it goes once the event is over.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const bool full = sources_.size() >= std::size_t(ImageStitching::maximumSources);
    const int cardWidth = 218 - 4;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const ImageStitchSource& source = sources_[i];
        const QUuid id = source.id;
        auto* card = new StitchSourceCard;
        card->setObjectName(QStringLiteral("stitch-source-") + identifierText(id));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(5);

        ActionButton* select =
            commandTextButton(QStringLiteral("Image"), QStringLiteral("photo"), [self, id] {
                if (self)
                    self->selectSource(id);
            });
        const QString title = QString::number(i + 1) + QStringLiteral(". ") + source.name;
        select->setTitle(title);
        select->setAccessibleName(title);
        select->setCommandSelected(selectedID_ == id);
        select->setLeadingCommandTitle(true);
        select->setToolTip(source.name);
        select->setFixedWidth(cardWidth - 12);
        select->setCommandEnabled(!busy_);
        layout->addWidget(select);

        auto* info = row(8);
        auto* thumbnail = new QLabel;
        thumbnail->setFixedSize(38, 38);
        thumbnail->setAlignment(Qt::AlignCenter);
        thumbnail->setPixmap(
            QPixmap::fromImage(source.image.scaled(38, 38, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        info->addWidget(thumbnail);
        info->addWidget(label(KitServices::current().tr(sizeText(source.crop.width(), source.crop.height())),
                              11, QFont::Normal, true));
        info->addStretch(1);
        layout->addLayout(info);

        auto* actions = row(8);
        ActionButton* up =
            commandIconButton(QStringLiteral("Move up"), QStringLiteral("arrow.up"), [self, id] {
                if (self)
                    self->moveSource(id, -1);
            });
        up->setObjectName(QStringLiteral("stitch-move-up-") + identifierText(id));
        up->setCommandEnabled(!busy_ && i >= 1);
        up->setUnavailableReason(QStringLiteral("This image is already first."));
        ActionButton* down =
            commandIconButton(QStringLiteral("Move down"), QStringLiteral("arrow.down"), [self, id] {
                if (self)
                    self->moveSource(id, 1);
            });
        down->setObjectName(QStringLiteral("stitch-move-down-") + identifierText(id));
        down->setCommandEnabled(!busy_ && i + 1 < sources_.size());
        down->setUnavailableReason(QStringLiteral("This image is already last."));
        actions->addWidget(new StitchSourceOrderControls(up, down));
        ActionButton* duplicate = commandIconButton(QStringLiteral("Duplicate image"),
                                                    QStringLiteral("plus.square.on.square"), [self, id] {
                                                        if (self)
                                                            self->duplicateSource(id);
                                                    });
        duplicate->setObjectName(QStringLiteral("stitch-duplicate-") + identifierText(id));
        duplicate->setCommandEnabled(!busy_ && !full);
        duplicate->setUnavailableReason(
            QStringLiteral("Wait for processing or remove an image before adding more."));
        actions->addWidget(duplicate);
        ActionButton* remove =
            commandIconButton(QStringLiteral("Remove image"), QStringLiteral("trash"), [self, id] {
                if (self)
                    self->removeSource(id);
            });
        remove->setObjectName(QStringLiteral("stitch-remove-") + identifierText(id));
        remove->setCommandEnabled(!busy_);
        actions->addWidget(remove);
        actions->addStretch(1);
        layout->addLayout(actions);
        sourceRows_->addWidget(card);
    }
    reverseButton_->setCommandEnabled(!busy_ && sources_.size() > 1);
    addButton_->setCommandEnabled(!busy_ && !full);
}

} // namespace zavo
