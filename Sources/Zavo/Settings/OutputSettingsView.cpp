/*
 * Builds the editor for output destination, image format, pixel size and filename, and keeps it in
 * step with the stored settings. An edit reads the stored values afresh, changes its part, writes
 * them back and refreshes, so the controls show what was kept rather than what was asked for.
 * Image options go through the embedder's callbacks when supplied, while folder and naming go
 * straight to the preferences. Controls of sections not shown are built as well, because refresh
 * sets them without asking. A refused pixel size is not stored, and a flag keeps its error on
 * screen.
 */
#include "Settings/OutputSettingsView.h"

#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/OutputPreferences.h"
#include "Settings/SettingsControls.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace zavo {

namespace {

// The position here is the row in the format popup: the popup is filled in this order, its handler
// indexes this table, and indexOf turns a stored format back into a row.
constexpr std::array<ImageOutputFormat, 7> formats{
    ImageOutputFormat::png, ImageOutputFormat::jpeg, ImageOutputFormat::heic, ImageOutputFormat::tiff,
    ImageOutputFormat::bmp, ImageOutputFormat::pdf,  ImageOutputFormat::webp};
// Runs parallel to scaleTitles: row 1 is half here and "50%" there. A scale added or moved in one
// table must be changed in the other as well.
constexpr std::array<ImageOutputScale, 6> scales{ImageOutputScale::native,  ImageOutputScale::half,
                                                 ImageOutputScale::hundred, ImageOutputScale::oneAndHalf,
                                                 ImageOutputScale::double_, ImageOutputScale::custom};
constexpr std::array<const char*, 6> scaleTitles{"Native pixels", "50%",  "100%",
                                                 "150%",          "200%", "Custom pixels"};
// QSlider holds whole numbers, so a quality from 0 to 1 is kept in thousandths: 0.85 is position
// 850, and the top position 1000 is 1.0.
constexpr int sliderSteps = 1000;

QString localized(const char* english) {
    return KitServices::current().tr(QString::fromUtf8(english));
}

// A value missing from the table gives 0, so the popup shows its first row instead of none.
template <class T, std::size_t N> int indexOf(const std::array<T, N>& values, T value) {
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == value)
            return static_cast<int>(i);
    return 0;
}

// The three colours a label of the editor takes. Red is kept in a role of its own, so switching back
// follows the appearance of the window again.
enum class Tone { label, secondary, red };

void setTone(QLabel* label, Tone tone) {
    switch (tone) {
    case Tone::label:
        label->setForegroundRole(QPalette::WindowText);
        break;
    case Tone::secondary:
        label->setForegroundRole(QPalette::PlaceholderText);
        break;
    case Tone::red: {
        QPalette palette = label->palette();
        palette.setColor(QPalette::BrightText, QColor(255, 59, 48));
        label->setPalette(palette);
        label->setForegroundRole(QPalette::BrightText);
        break;
    }
    }
}

QLabel* textLabel(int pixelSize, bool wraps, bool monospaced = false) {
    auto* label = new QLabel;
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    label->setFont(font);
    label->setWordWrap(wraps);
    // A wrapping label gives up its width hint; otherwise a long sentence could push the page
    // wider instead of breaking into lines.
    if (wraps)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A folder path or file name: it has few spaces to wrap at and may be longer than the page is wide, so
// its lines break anywhere.
class PathLabel : public QLabel {
public:
    PathLabel(int pixelSize, bool monospaced) {
        QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : this->font();
        font.setPixelSize(pixelSize);
        font.setWeight(QFont::Normal);
        setFont(font);
        setWordWrap(true);
        // It asks for its one-line width and takes less when the page is narrower.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells the layout that the height depends on the width it hands out, which goes with the
        // two overrides below.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins margins = contentsMargins();
        // Kept at 1 or more so that a width smaller than the margins still gives a usable
        // rectangle. The rectangle is made very tall (1048576 pixels) so that the text height is
        // measured in full: a path that breaks into three lines reports the height of three.
        const int inner = std::max(1, width - margins.left() - margins.right());
        return fontMetrics().boundingRect(QRect(0, 0, inner, 1 << 20), flags, text()).height() +
               margins.top() + margins.bottom();
    }
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        return {fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right(),
                fontMetrics().height() + margins.top() + margins.bottom()};
    }
    // One pixel of width is enough, so a long path never stops the page from becoming narrower.
    QSize minimumSizeHint() const override { return {1, fontMetrics().height()}; }

protected:
    // Draws the text itself with the flags heightForWidth measures with, so the lines break where
    // they were counted. The colour comes from the foreground role, which is what setTone changes.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(),
                              foregroundRole());
    }

private:
    // Shared by measuring and painting; if the two used different flags, the last lines could be
    // cut off or leave a gap.
    static constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
};

QLabel* note(const char* english) {
    QLabel* label = textLabel(11, true);
    label->setText(localized(english));
    setTone(label, Tone::secondary);
    return label;
}

// A decimal integer: an optional sign and digits only.
std::optional<std::int64_t> parseInteger(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    int start = text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-') ? 1 : 0;
    // A sign with no digits after it is not a number.
    if (start == text.size())
        return std::nullopt;
    // Checked by hand because toLongLong also accepts surrounding spaces. "+12" gives 12 and "-5"
    // gives -5, while "12.5" and " 12" give nothing; range limits are left to the caller.
    for (int i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // Digits alone can still be too many for 64 bits, in which case ok is false and the result is
    // empty.
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// The casts drop any fraction, so a size of 1920 by 1080 reads "1920 × 1080" with no decimals.
QString sizeText(Size size) {
    return QStringLiteral("%1 \u00D7 %2")
        .arg(static_cast<qlonglong>(size.width))
        .arg(static_cast<qlonglong>(size.height));
}

// What the output rules say about a failed size, in the interface language.
QString errorText(const std::exception& error) {
    // The exception's English message serves as the key for the translation, so rewording a
    // message where it is thrown also changes the key looked up here.
    return KitServices::current().tr(QString::fromUtf8(error.what()));
}

// A titled row of controls; the title takes the room left over, the controls keep their natural width.
QWidget* outputRow(const char* title, const QList<QWidget*>& views) {
    const QString shown = localized(title);
    QLabel* label = textLabel(12, false);
    label->setText(shown);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QList<QWidget*> all{label};
    for (QWidget* view : views) {
        view->setAccessibleName(shown);
        // Holds a control at its hinted width so that spare room goes to the title. A slider is
        // left out because it has to be able to stretch.
        if (!qobject_cast<QSlider*>(view))
            view->setSizePolicy(QSizePolicy::Fixed, view->sizePolicy().verticalPolicy());
        all.append(view);
    }
    return new ProductAdaptiveRow(all, 8);
}

// The compact layout puts a row's wide control under it.
QWidget* outputColumn(const QList<QWidget*>& views, const QList<bool>& across) {
    // The lists are matched by index, so `across` needs an entry for each view: {true, false}
    // stretches the first and leaves the second at its own width.
    CommandStack* result = stack(views, true, 8);
    for (int i = 0; i < views.size(); ++i)
        result->setFillsAcross(views[i], across[i]);
    return static_cast<QWidget*>(result);
}

// A titled group of views on `root`: a card of its own in the compact layout, a page section otherwise.
void addOutputSection(CommandStack* root, bool compact, const char* title, const QList<QWidget*>& views) {
    auto* content = new CommandStack(Qt::Vertical, 8);
    // Views are stacked in list order and stretched to the section's width, which the wrapping
    // notes and path labels need to break their lines sensibly.
    for (QWidget* view : views) {
        content->addArrangedView(view);
        content->setFillsAcross(view, true);
    }
    QWidget* surface = nullptr;
    if (compact) {
        auto* column = new CommandStack(Qt::Vertical, 12);
        QLabel* heading = textLabel(13, false);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        heading->setText(localized(title));
        auto* separator = new QFrame;
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Plain);
        separator->setForegroundRole(QPalette::Mid);
        separator->setFixedHeight(1);
        column->addArrangedView(heading);
        column->addArrangedView(separator);
        column->addArrangedView(content);
        column->setFillsAcross(separator, true);
        column->setFillsAcross(content, true);
        auto* card = new ProductSurfaceView;
        pin(column, card, 14);
        // Made from the English title, not the translated one, so the name is the same in every
        // language: "Image format" becomes "output-group-image-format".
        card->setObjectName(QStringLiteral("output-group-") +
                            QString::fromUtf8(title).toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        surface = card;
    } else {
        surface = productSection(QString::fromUtf8(title), std::nullopt, content);
    }
    root->addArrangedView(surface);
}

} // namespace

// The range, the first value and the signal connection are set up in that order. QSlider's own
// range ends at 99, so a position such as 850 would be clamped if the value came first, and
// connecting last keeps the set-up from being reported as an edit.
OutputSettingsSlider::OutputSettingsSlider(double value, std::function<void(double)> changed, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), changed(std::move(changed)) {
    setRange(static_cast<int>(ImageOutputOptions::minimumQuality * sliderSteps), sliderSteps);
    setDoubleValue(value);
    // Without tracking, a drag is reported once, on release. buildImageFormat replaces this
    // setting with one that depends on the configuration.
    setTracking(false);
    setAccessibleName(localized("Output quality"));
    connect(this, &QSlider::valueChanged, this, [this] {
        // The member has to be named through `this`, since the constructor parameter of the same
        // name has been moved from and is gone by the time the signal arrives.
        if (this->changed)
            this->changed(doubleValue());
    });
}

double OutputSettingsSlider::doubleValue() const {
    return static_cast<double>(value()) / sliderSteps;
}

void OutputSettingsSlider::setDoubleValue(double value) {
    // Setting the value from code must not look like a drag: refresh calls this, and an unblocked
    // signal would write the options and refresh again.
    const QSignalBlocker quiet(this);
    // Rounded rather than cut, so a product that lands a hair below a whole step still reaches it.
    // setValue then clamps to the slider's range.
    setValue(static_cast<int>(std::lround(value * sliderSteps)));
}

OutputSettingsView::OutputSettingsView(OutputPreferences& preferences,
                                       OutputSettingsConfiguration configuration, QWidget* parent)
    : QWidget(parent), preferences_(preferences), configuration_(std::move(configuration)) {
    // Build has to run first, because refresh uses the controls without checking that they exist.
    build(read());
    refresh();
}

OutputSettingsView::~OutputSettingsView() = default;

// Asked anew for each edit instead of being cached, so a change made elsewhere in the meantime is
// carried along and not overwritten with old values.
ImageOutputOptions OutputSettingsView::read() const {
    return configuration_.readOptions ? configuration_.readOptions() : preferences_.options();
}

// Tests its own callback, separately from read. An embedder that keeps its own options has to
// supply both, or edits would go to one store while the view shows the other.
void OutputSettingsView::write(const ImageOutputOptions& options) {
    // The answer does not matter: the refresh that follows shows what was kept.
    if (configuration_.writeOptions)
        configuration_.writeOptions(options);
    else
        preferences_.setOptions(options);
}

// Empty when the embedder gave no callback or has no image at the moment. Callers then do without
// the encoder's size checks and cannot show a computed size.
std::optional<OutputSettingsSource> OutputSettingsView::currentSource() const {
    return configuration_.source ? configuration_.source() : std::nullopt;
}

// A list in the configuration takes the place of the encoder's own list; the two are not merged.
bool OutputSettingsView::available(ImageOutputFormat format) const {
    const std::vector<ImageOutputFormat>& list = configuration_.availableFormats
                                                     ? *configuration_.availableFormats
                                                     : ImageOutputEncoder::availableFormats();
    return std::find(list.begin(), list.end(), format) != list.end();
}

// Covers the three text fields. The pointers are tested first, so a field that does not exist
// simply counts as not being edited.
bool OutputSettingsView::isEditingField() const {
    for (const QPointer<SettingsTextField>& field : {width_, height_, prefix_})
        if (field && field->isBeingEdited())
            return true;
    return false;
}

void OutputSettingsView::build(const ImageOutputOptions& initial) {
    // The labels are made before the sections because the section builders below put them into
    // their rows.
    folder_ = new PathLabel(11, false);
    folder_->setObjectName(QStringLiteral("output-folder"));
    setTone(folder_, Tone::secondary);
    folderStatus_ = textLabel(11, true);
    folderStatus_->setObjectName(QStringLiteral("output-folder-status"));
    setTone(folderStatus_, Tone::red);
    qualityLabel_ = textLabel(12, false);
    qualityLabel_->setObjectName(QStringLiteral("output-quality-value"));
    // A fixed width keeps the slider beside it from shifting as the text goes from "9%" to "100%".
    qualityLabel_->setFixedWidth(44);
    dimensions_ = textLabel(11, true, true);
    dimensions_->setObjectName(QStringLiteral("output-pixel-summary"));
    filename_ = new PathLabel(11, true);
    filename_->setObjectName(QStringLiteral("output-filename-preview"));
    setTone(filename_, Tone::secondary);

    setObjectName(QStringLiteral("output-settings"));
    auto* root = new CommandStack(Qt::Vertical, 10);
    root->setFillsCrossAxis(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);

    // The order of these calls is the order of the sections on the page. Two of them return a
    // widget that the loop below needs: no member keeps the format note, and the dimension block
    // is kept only in the compact layout.
    buildDestination(root);
    QLabel* formatNote = buildImageFormat(root, initial);
    QWidget* dimensionBlock = buildPixelSize(root, initial);
    buildFilename(root);
    // Controls of sections not shown still belong to the view, so they go when it goes; they wait in a
    // hidden holder, where showing one of them shows nothing.
    auto* holder = new QWidget(this);
    holder->hide();
    // A control that a section took in already has a parent and is left where it is. The width and
    // height fields are missing from the list because they sit inside the dimension block and move
    // with it.
    for (QWidget* control :
         QList<QWidget*>{destinationMode_, choose_, folder_, folderStatus_, format_, quality_, qualityLabel_,
                         transparency_, formatNote, scale_, aspect_, dimensionBlock, dimensions_,
                         stretchWarning_, prefix_, nameDate_, nameTime_, nameSequence_, filename_})
        if (!control->parentWidget())
            control->setParent(holder);
}

void OutputSettingsView::buildDestination(CommandStack* root) {
    const bool compact = configuration_.compact;
    // The handlers hold this guarded pointer instead of a bare one, so a call that arrives after
    // the view has gone does nothing.
    QPointer<OutputSettingsView> self(this);
    // Destination.
    destinationMode_ = new SettingsPopup([self](int index) {
        if (self)
            self->chooseDestination(index);
    });
    // Row 0 asks each time and row 1 uses the fixed folder; chooseDestination and refresh count on
    // these positions.
    destinationMode_->fill({localized("Ask each time"), localized("Fixed folder")},
                           preferences_.folderEnabled() ? 1 : 0);
    destinationMode_->setObjectName(QStringLiteral("output-destination-mode"));
    choose_ = new ActionButton(QStringLiteral("Choose folder"), QString(), [self] {
        if (!self)
            return;
        // The refresh after it runs whatever came of the choice, so the folder line, the mode and
        // any warning are read again from the preferences.
        self->preferences_.chooseFolder(nullptr);
        self->refresh();
    });
    choose_->setObjectName(QStringLiteral("output-choose-folder"));
    choose_->setCommandRole(ActionButton::CommandRole::quiet);
    // When the section is left out, its controls stay without a parent and build moves them to the
    // hidden holder.
    if (configuration_.showsDestination) {
        QWidget* save = compact
                            ? outputColumn({outputRow("Save to", {destinationMode_}), choose_}, {true, false})
                            : outputRow("Save to", {destinationMode_, choose_});
        addOutputSection(root, compact, "Destination", {save, folder_, folderStatus_});
    }
}

QLabel* OutputSettingsView::buildImageFormat(CommandStack* root, const ImageOutputOptions& initial) {
    const bool compact = configuration_.compact;
    QPointer<OutputSettingsView> self(this);
    // Image format.
    format_ = new SettingsPopup([self](int index) {
        // Guards the table lookup below against an index outside it, such as -1 for no selection.
        if (!self || index < 0 || index >= static_cast<int>(formats.size()))
            return;
        // Starts from the complete stored options and changes one member, so quality, size and the
        // rest survive a change of format.
        ImageOutputOptions options = self->read();
        options.format = formats[static_cast<std::size_t>(index)];
        self->write(options);
        self->refresh();
    });
    QStringList formatTitles;
    // Unavailable formats stay in the list, marked and disabled, instead of being left out. Row
    // numbers therefore keep matching the table, and a stored format that this computer cannot
    // write can still be shown.
    for (ImageOutputFormat format : formats) {
        const QString name = QString::fromUtf8(title(format).data(), static_cast<int>(title(format).size()));
        formatTitles.append(available(format) ? name
                                              : name + QStringLiteral(" \u00B7 ") + localized("Unavailable"));
    }
    format_->fill(formatTitles, indexOf(formats, initial.format));
    for (std::size_t i = 0; i < formats.size(); ++i)
        format_->setItemEnabled(static_cast<int>(i), available(formats[i]));
    format_->setObjectName(QStringLiteral("output-format"));

    quality_ = new OutputSettingsSlider(initial.quality, [self](double value) {
        if (!self)
            return;
        ImageOutputOptions options = self->read();
        options.quality = value;
        self->write(options);
        self->refresh();
    });
    quality_->setObjectName(QStringLiteral("output-quality"));
    // With the destination shown, each step of a drag is written at once; without it, the embedder
    // gets a single write when the slider is released.
    quality_->setTracking(configuration_.showsDestination);
    if (!compact)
        quality_->setFixedWidth(140);

    transparency_ =
        new SettingsToggle(QStringLiteral("Transparent background"), initial.transparent, [self](bool on) {
            if (!self)
                return;
            ImageOutputOptions options = self->read();
            options.transparent = on;
            self->write(options);
            self->refresh();
        });
    transparency_->setObjectName(QStringLiteral("output-transparent"));
    QLabel* formatNote =
        note("JPEG, HEIC, BMP and PDF use a white background. PDF contains one flattened image "
             "page. WebP is available only when this computer can encode it.");
    if (configuration_.showsImageOptions) {
        // In the compact layout the percentage stands beside the title and the slider takes the
        // full width below; otherwise both share the row, with the slider fixed at 140 pixels.
        QWidget* qualityRow =
            compact ? outputColumn({outputRow("Quality", {qualityLabel_}), quality_}, {true, true})
                    : outputRow("Quality", {quality_, qualityLabel_});
        addOutputSection(root, compact, "Image format",
                         {outputRow("Format", {format_}), qualityRow, transparency_, formatNote});
    }
    // Handed back even when the section is not shown, so that build can give it a parent.
    return formatNote;
}

QWidget* OutputSettingsView::buildPixelSize(CommandStack* root, const ImageOutputOptions& initial) {
    const bool compact = configuration_.compact;
    QPointer<OutputSettingsView> self(this);
    // Pixel size.
    scale_ = new SettingsPopup([self](int index) {
        if (!self || index < 0 || index >= static_cast<int>(scales.size()))
            return;
        ImageOutputOptions options = self->read();
        options.scale = scales[static_cast<std::size_t>(index)];
        // Choosing a scale replaces a refused entry. The flag must be cleared before the refresh,
        // or refreshPixelSummary would return early and leave the old error standing.
        self->invalidDimension_ = false;
        self->write(options);
        self->refresh();
    });
    QStringList titles;
    for (const char* english : scaleTitles)
        titles.append(localized(english));
    scale_->fill(titles, indexOf(scales, initial.scale));
    scale_->setObjectName(QStringLiteral("output-scale"));

    // Makes the width and height fields alike; which of the two was edited is worked out later in
    // updateField by comparing pointers.
    const auto dimensionField = [self, this](const char* name, const char* label, std::int64_t value) {
        auto* field = new SettingsTextField;
        field->setObjectName(QString::fromLatin1(name));
        field->setText(QString::number(value));
        field->setAlignment(Qt::AlignRight);
        field->setFixedWidth(76);
        field->setAccessibleName(localized(label));
        // QLineEdit sends textEdited for typing but not for setText, so the values refresh puts
        // into the field do not come back as edits.
        connect(field, &QLineEdit::textEdited, this, [self, field] {
            if (self)
                self->updateField(field);
        });
        // Runs the same update on Return or when focus leaves.
        connect(field, &QLineEdit::editingFinished, this, [self, field] {
            if (self)
                self->updateField(field);
        });
        connect(field, &SettingsTextField::editingReleased, this, [self] {
            if (self)
                self->fieldReleased();
        });
        return field;
    };
    width_ = dimensionField("output-width", "Output width (px)", initial.customWidth);
    height_ = dimensionField("output-height", "Output height (px)", initial.customHeight);

    aspect_ = new SettingsPopup([self](int index) {
        if (self)
            self->chooseAspect(index);
    });
    // Row 0 means the ratio is locked and row 1 that it is free; chooseAspect and refresh rely on
    // this order.
    aspect_->fill({localized("Original image ratio"), localized("Free")}, initial.aspectLocked ? 0 : 1);
    aspect_->setObjectName(QStringLiteral("output-aspect-ratio"));

    const auto dimensionLabel = [](const char* english) {
        QLabel* label = textLabel(12, false);
        label->setText(localized(english));
        return label;
    };
    // Each field goes into its stepper control first, and it is that control, not the bare field,
    // that is placed in the layout.
    QWidget* widthControl = steppedDimension(width_, true);
    QWidget* heightControl = steppedDimension(height_, false);
    QWidget* dimensionBlock = nullptr;
    if (compact) {
        dimensionBlock = stack({stack({dimensionLabel("Pixel width"), widthControl}, true, 8),
                                stack({dimensionLabel("Height"), heightControl}, true, 8)},
                               false, 12);
        // Kept only in the compact layout, where refresh hides the whole block unless the scale is
        // custom. The wide layout leaves the block visible and disables its controls.
        compactDimensions_ = dimensionBlock;
    } else {
        dimensionBlock = stack(
            {dimensionLabel("Pixel width"), widthControl, dimensionLabel("Height"), heightControl}, false, 6);
    }
    stretchWarning_ = note("Unlocked output dimensions can stretch the image.");
    if (configuration_.showsImageOptions)
        addOutputSection(root, compact, "Pixel size",
                         {outputRow("Scale", {scale_}), outputRow("Aspect ratio", {aspect_}), dimensionBlock,
                          dimensions_, stretchWarning_});
    return dimensionBlock;
}

void OutputSettingsView::buildFilename(CommandStack* root) {
    const bool compact = configuration_.compact;
    QPointer<OutputSettingsView> self(this);
    // Filename.
    const OutputNamingPolicy naming = preferences_.naming();
    prefix_ = new SettingsTextField;
    prefix_->setText(naming.prefix);
    prefix_->setObjectName(QStringLiteral("output-prefix"));
    prefix_->setAccessibleName(localized("Filename prefix"));
    prefix_->setMinimumWidth(140);
    // The prefix is stored as it is typed, so the filename preview follows each keystroke.
    connect(prefix_, &QLineEdit::textEdited, this, [self] {
        if (self)
            self->updateField(self->prefix_);
    });
    connect(prefix_, &QLineEdit::editingFinished, this, [self] {
        if (self)
            self->updateField(self->prefix_);
    });
    connect(prefix_, &SettingsTextField::editingReleased, this, [self] {
        if (self)
            self->fieldReleased();
    });
    // The member pointer lets one helper serve all three switches: the Date switch passes
    // includeDate, and its handler sets just that flag in a fresh copy of the policy.
    const auto nameToggle = [self](const char* title, const char* name, bool value,
                                   bool OutputNamingPolicy::*flag) {
        auto* toggle = new SettingsToggle(QString::fromUtf8(title), value, [self, flag](bool on) {
            if (self)
                self->changeNaming([flag, on](OutputNamingPolicy& policy) { policy.*flag = on; });
        });
        toggle->setObjectName(QString::fromLatin1(name));
        return toggle;
    };
    nameDate_ = nameToggle("Date", "output-name-date", naming.includeDate, &OutputNamingPolicy::includeDate);
    nameTime_ = nameToggle("Time", "output-name-time", naming.includeTime, &OutputNamingPolicy::includeTime);
    nameSequence_ = nameToggle("Auto sequence", "output-name-sequence", naming.automaticSequence,
                               &OutputNamingPolicy::automaticSequence);
    if (configuration_.showsDestination) {
        addOutputSection(root, compact, "Filename",
                         {outputRow("Prefix", {prefix_}),
                          stack({nameDate_, nameTime_, nameSequence_}, compact, compact ? 8 : 12), filename_,
                          note("Fixed-folder filenames never replace existing files. If another writer takes "
                               "the name, save again to choose a new one.")});
    }
}

// Wraps a size field with a stepper. The limits 1 and maximumDimension are those updateField
// checks, so stepping and typing accept the same range.
QWidget* OutputSettingsView::steppedDimension(SettingsTextField* field, bool isWidth) {
    sizePropertyFieldToContents(field, 32, 16);
    QPointer<OutputSettingsView> self(this);
    QPointer<SettingsTextField> weakField(field);
    auto* control = new ProductNumberControl(field, 1, maximumDimension, 1, [self, weakField] {
        if (!self || !weakField)
            return;
        // The text is brought back to a whole number because parseInteger refuses a decimal point:
        // "640.0" becomes "640". Text that is no number becomes "0", which updateField then
        // refuses. setText sends no textEdited, hence the direct call that follows.
        weakField->setText(QString::number(static_cast<qlonglong>(weakField->text().toDouble())));
        self->updateField(weakField);
    });
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    control->stepper()->setAccessibleName(localized(isWidth ? "Output width (px)" : "Output height (px)"));
    // Remembered so that refresh can enable and disable the steppers together with their fields.
    dimensionSteppers_.append(control->stepper());
    return control;
}

// Setting the flag is what makes the message last: refreshPixelSummary leaves the label alone
// while it is set, and fieldReleased does not put the stored value back over the refused text.
void OutputSettingsView::showDimensionError(const QString& text) {
    invalidDimension_ = true;
    dimensions_->setText(text);
    setTone(dimensions_, Tone::red);
}

void OutputSettingsView::updateField(QLineEdit* field) {
    auto* own = qobject_cast<SettingsTextField*>(field);
    // Accepts only the three fields of this view; a null pointer or a foreign field is ignored.
    if (!own || (own != width_ && own != height_ && own != prefix_))
        return;
    // An open composition is not yet what the user means.
    if (own->isComposing())
        return;
    if (own == prefix_) {
        // The text is copied into the change, which is applied to a fresh naming policy, so the
        // switches for date, time and sequence are kept.
        changeNaming([text = own->text()](OutputNamingPolicy& policy) { policy.prefix = text; });
        return;
    }
    const bool isWidth = own == width_;
    const auto typed = parseInteger(own->text());
    // Empty text, "12.5", "0" and numbers above the limit all end here. Nothing has been written
    // at this point, so the store still holds the last accepted size.
    if (!typed || *typed < 1 || *typed > maximumDimension) {
        showDimensionError(localized("Enter valid output pixel dimensions within the image safety limits."));
        return;
    }
    ImageOutputOptions options = read();
    (isWidth ? options.customWidth : options.customHeight) = *typed;
    // Records which side was typed, so the encoder knows which of the two values to go by.
    options.dimension = isWidth ? ImageOutputDimension::width : ImageOutputDimension::height;
    // Without an image there is nothing to work out a size from, so the typed side is stored after
    // the range check alone and the other side stays as it was.
    if (const auto source = currentSource()) {
        try {
            const ImageOutputEncoder encoder(options);
            // Called only for its exception: a size that is refused once the frame is counted in
            // must not be stored, even if the content alone would pass.
            encoder.finalSize(source->native, source->frame);
            // Both sides are taken from the encoder, so the side that was not typed is stored as
            // the encoder works it out.
            const Size content = encoder.contentSize(source->native);
            options.customWidth = static_cast<std::int64_t>(content.width);
            options.customHeight = static_cast<std::int64_t>(content.height);
        } catch (const std::exception& error) {
            showDimensionError(errorText(error));
            return;
        }
    }
    // Cleared only after all checks have passed, and before the refresh, which would otherwise
    // keep showing the old error.
    invalidDimension_ = false;
    write(options);
    refresh();
}

void OutputSettingsView::fieldReleased() {
    // Leaving a field ends its editing even when nothing was typed since Return, so it shows the stored
    // value again, as every other field does; a refused dimension stays for correction beside its error.
    if (!invalidDimension_)
        refresh();
}

void OutputSettingsView::chooseDestination(int index) {
    if (index == 0) {
        preferences_.setFolderEnabled(false);
    } else if (!preferences_.hasRememberedFolder()) {
        // A picked folder is remembered and switched on by the preferences themselves.
        preferences_.chooseFolder(nullptr);
        // If no folder was picked, this puts the popup back to the mode that is really in force.
        refresh();
        return;
    } else {
        // A folder chosen earlier is switched on again without asking for it anew.
        preferences_.setFolderEnabled(true);
    }
    refresh();
}

void OutputSettingsView::chooseAspect(int index) {
    ImageOutputOptions options = read();
    const auto source = currentSource();
    if (source) {
        // The size in force now becomes the custom size, so switching the lock does not jump.
        try {
            // Worked out with the old lock setting, so it has to come before aspectLocked is
            // changed below. If the encoder refuses, the stored custom size is kept as the
            // starting point.
            const Size content = ImageOutputEncoder(options).contentSize(source->native);
            options.customWidth = static_cast<std::int64_t>(content.width);
            options.customHeight = static_cast<std::int64_t>(content.height);
        } catch (const std::exception&) {
        }
    }
    options.aspectLocked = index == 0;
    if (source) {
        try {
            // Second pass, now with the new lock setting: the size is computed again and checked
            // with the frame before the custom size is replaced.
            const ImageOutputEncoder encoder(options);
            const Size content = encoder.contentSize(source->native);
            encoder.finalSize(source->native, source->frame);
            options.customWidth = static_cast<std::int64_t>(content.width);
            options.customHeight = static_cast<std::int64_t>(content.height);
        } catch (const std::exception&) {
            // Nothing is written when the new setting gives an unusable size; the refresh returns
            // the popup to the stored choice.
            refresh();
            return;
        }
    }
    write(options);
    refresh();
}

// Reads, changes and stores the policy as a whole, so a caller names only the member it wants to
// alter. The refresh then rebuilds the filename preview.
void OutputSettingsView::changeNaming(const std::function<void(OutputNamingPolicy&)>& change) {
    OutputNamingPolicy naming = preferences_.naming();
    change(naming);
    preferences_.setNaming(naming);
    refresh();
}

// Puts the stored state into the controls. It may run in the middle of typing, since updateField
// calls it, so a text field being edited keeps its text while everything around it is brought up
// to date.
void OutputSettingsView::refresh() {
    const ImageOutputOptions options = read();
    format_->setCurrentIndex(indexOf(formats, options.format));
    const bool fixed = preferences_.folderEnabled();
    destinationMode_->setCurrentIndex(fixed ? 1 : 0);

    choose_->setCommandEnabled(fixed);
    choose_->setUnavailableReason(QStringLiteral("Enable saving to a fixed folder first."));
    folder_->setHidden(!fixed);
    folder_->setText(preferences_.hasRememberedFolder() ? preferences_.folderDescription()
                                                        : localized("No folder selected"));
    // No warning becomes an empty string, which hides the line so that it takes no room.
    const QString warning = preferences_.lastFolderWarning().value_or(QString());
    folderStatus_->setText(warning);
    folderStatus_->setHidden(warning.isEmpty());

    const bool qualityApplies = supportsQuality(options.format);
    quality_->setEnabled(qualityApplies);
    // A stored quality may be out of range or not a number. The slider is then left where it is,
    // because clamping would show a value that is not the stored one and rounding a NaN has no
    // defined result.
    if (std::isfinite(options.quality) && options.quality >= ImageOutputOptions::minimumQuality &&
        options.quality <= ImageOutputOptions::maximumQuality) {
        quality_->setDoubleValue(options.quality);
        // Rounded to whole percent for display: 0.854 reads "85%", while the slider stands at 854.
        qualityLabel_->setText(QString::number(static_cast<long long>(std::round(options.quality * 100))) +
                               QLatin1Char('%'));
        setTone(qualityLabel_, qualityApplies ? Tone::label : Tone::secondary);
        quality_->setToolTip(QString());
    } else {
        qualityLabel_->setText(localized("Invalid"));
        setTone(qualityLabel_, Tone::red);
        quality_->setToolTip(localized("Image quality must be between 1 and 100 percent."));
    }

    const bool keepsTransparency = supportsTransparency(options.format);
    transparency_->setEnabled(keepsTransparency);
    // A stored wish for transparency is shown as off while the chosen format cannot keep it.
    transparency_->setChecked(options.transparent && keepsTransparency);

    scale_->setCurrentIndex(indexOf(scales, options.scale));
    const bool custom = options.scale == ImageOutputScale::custom;
    // Only the custom scale uses typed sizes, so for the preset scales the fields, the ratio popup
    // and the steppers are disabled.
    width_->setEnabled(custom);
    height_->setEnabled(custom);
    aspect_->setEnabled(custom);
    aspect_->setCurrentIndex(options.aspectLocked ? 0 : 1);
    if (compactDimensions_)
        compactDimensions_->setHidden(!custom);
    stretchWarning_->setHidden(!(custom && !options.aspectLocked));
    // Replacing the text during typing would move the cursor and undo half-typed numbers. For a
    // preset scale, refreshPixelSummary later puts the computed size over this stored one.
    if (!width_->isBeingEdited())
        width_->setText(QString::number(options.customWidth));
    if (!height_->isBeingEdited())
        height_->setText(QString::number(options.customHeight));
    for (const QPointer<QWidget>& stepper : dimensionSteppers_)
        if (stepper)
            stepper->setEnabled(custom);

    const OutputNamingPolicy naming = preferences_.naming();
    if (!prefix_->isBeingEdited())
        prefix_->setText(naming.prefix);
    nameDate_->setChecked(naming.includeDate);
    nameTime_->setChecked(naming.includeTime);
    nameSequence_->setChecked(naming.automaticSequence);

    // Has to follow the field updates above, because it may replace their stored values with
    // computed ones.
    refreshPixelSummary(true);
    filename_->setText(preferences_.filenamePreview(QStringLiteral("Zavo"),
                                                    configuration_.now ? configuration_.now() : Date::now()));
}

void OutputSettingsView::refreshPixelSummary(bool updateFields) {
    const ImageOutputOptions options = read();
    // A refused entry is still on screen, so its error stays until a valid size or another scale
    // clears the flag.
    if (invalidDimension_)
        return;
    const auto source = currentSource();
    // Without an image no size can be computed, so the line explains when one will be available
    // and the fields keep the values they have.
    if (!source) {
        dimensions_->setText(
            configuration_.showsDestination
                ? localized("Final pixel dimensions are calculated from each task's source image.")
                : localized("Open an image or select a screenshot to preview final pixel dimensions."));
        setTone(dimensions_, Tone::secondary);
        return;
    }
    Size content;
    Size final;
    try {
        const ImageOutputEncoder encoder(options);
        content = encoder.contentSize(source->native);
        final = encoder.finalSize(source->native, source->frame);
    } catch (const std::exception& error) {
        // The message takes the place of the summary without setting invalidDimension_, so the
        // next refresh computes the size again, for instance after another image was opened.
        dimensions_->setText(errorText(error));
        setTone(dimensions_, Tone::red);
        return;
    }
    const bool custom = options.scale == ImageOutputScale::custom;
    // A preset scale shows its computed size in the disabled fields. For the custom scale that
    // happens only with a locked ratio and when the caller allows it; with a free ratio the stored
    // numbers already stand there.
    if (!custom || (options.aspectLocked && updateFields)) {
        if (!width_->isBeingEdited())
            width_->setText(QString::number(static_cast<qlonglong>(content.width)));
        if (!height_->isBeingEdited())
            height_->setText(QString::number(static_cast<qlonglong>(content.height)));
    }
    // Shows both sizes because the final one is worked out with the source's frame as well, so it
    // can differ from the content size.
    dimensions_->setText(localized("Content pixels") + QStringLiteral(": ") + sizeText(content) +
                         QStringLiteral("  \u00B7  ") + localized("Final pixels") + QStringLiteral(": ") +
                         sizeText(final));
    setTone(dimensions_, Tone::secondary);
}

} // namespace zavo
