#pragma once

#include "Document/ImageFrameStyle.h"
#include "Foundation/Date.h"
#include "Foundation/Geometry.h"
#include "Output/ImageOutputOptions.h"
#include "Output/OutputNamingPolicy.h"

#include <QList>
#include <QPointer>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace zavo {

class ActionButton;
class CommandStack;
class OutputPreferences;
class SettingsPopup;
class SettingsTextField;
class SettingsToggle;

// The quality slider of the output editor: 0.01 to 1, announcing only what the user sets.
class OutputSettingsSlider : public QSlider {
    Q_OBJECT
public:
    OutputSettingsSlider(double value, std::function<void(double)> changed, QWidget* parent = nullptr);

    double doubleValue() const;
    // Shows `value` without announcing it.
    void setDoubleValue(double value);

    std::function<void(double)> changed;
};

// The image the edited options will be applied to: its native pixel size and its frame.
struct OutputSettingsSource {
    Size native;
    std::optional<ImageFrameStyle> frame;
};

// How an embedder sets up the output editor.
struct OutputSettingsConfiguration {
    // The image the options apply to; none (or no function) when no image is known.
    std::function<std::optional<OutputSettingsSource>()> source;
    // Reads the options being edited; without one, the preferences' own options.
    std::function<ImageOutputOptions()> readOptions;
    // Stores new options, true when they were accepted; without one, the preferences store them.
    std::function<bool(const ImageOutputOptions&)> writeOptions;
    bool showsDestination = true;
    bool compact = true;
    bool showsImageOptions = true;
    // The formats this build can write; none means the encoder's measured list.
    std::optional<std::vector<ImageOutputFormat>> availableFormats;
    // The moment the example file name is made for; without one, now.
    std::function<Date()> now;
};

// The one editor of how images leave the program: destination, format and quality, output pixel size
// and file naming. It keeps no value of its own: every change is written at once through the embedder's
// writer and followed by a full re-read, so a refused write puts the controls back. Destination and
// naming always go through the output preferences. Main thread only.
class OutputSettingsView : public QWidget {
    Q_OBJECT
public:
    OutputSettingsView(OutputPreferences& preferences, OutputSettingsConfiguration configuration,
                       QWidget* parent = nullptr);
    ~OutputSettingsView() override;

    // Re-reads the options, the destination and the naming into every control; a field being edited is
    // left as it is.
    void refresh();
    // Recomputes the pixel summary only, for an image or frame that changed elsewhere. With
    // `updateFields`, a locked custom size also shows the derived size in the fields.
    void refreshPixelSummary(bool updateFields);

    // A typed dimension (or its result) was refused; the summary keeps the error until cleared.
    bool invalidDimension() const { return invalidDimension_; }
    void setInvalidDimension(bool invalid) { invalidDimension_ = invalid; }
    // A text field of the view holds the keyboard.
    bool isEditingField() const;

    // Applies what the width, height or prefix field holds, as typing and the end of editing do.
    void updateField(QLineEdit* field);

    static constexpr int maximumDimension = 32768;

private:
    void build(const ImageOutputOptions& initial);
    void buildDestination(CommandStack* root);
    QLabel* buildImageFormat(CommandStack* root, const ImageOutputOptions& initial);
    QWidget* buildPixelSize(CommandStack* root, const ImageOutputOptions& initial);
    void buildFilename(CommandStack* root);
    ImageOutputOptions read() const;
    void write(const ImageOutputOptions& options);
    std::optional<OutputSettingsSource> currentSource() const;
    bool available(ImageOutputFormat format) const;
    void showDimensionError(const QString& text);
    void fieldReleased();
    void chooseDestination(int index);
    void chooseAspect(int index);
    void changeNaming(const std::function<void(OutputNamingPolicy&)>& change);
    QWidget* steppedDimension(SettingsTextField* field, bool isWidth);

    OutputPreferences& preferences_;
    OutputSettingsConfiguration configuration_;
    bool invalidDimension_ = false;

    QLabel* folder_ = nullptr;
    QLabel* folderStatus_ = nullptr;
    QLabel* qualityLabel_ = nullptr;
    QLabel* dimensions_ = nullptr;
    QLabel* filename_ = nullptr;
    QPointer<SettingsPopup> destinationMode_;
    QPointer<SettingsPopup> format_;
    QPointer<SettingsPopup> scale_;
    QPointer<OutputSettingsSlider> quality_;
    QPointer<SettingsToggle> transparency_;
    QPointer<SettingsPopup> aspect_;
    QPointer<ActionButton> choose_;
    QPointer<SettingsTextField> width_;
    QPointer<SettingsTextField> height_;
    QPointer<SettingsTextField> prefix_;
    QPointer<SettingsToggle> nameDate_;
    QPointer<SettingsToggle> nameTime_;
    QPointer<SettingsToggle> nameSequence_;
    QPointer<QLabel> stretchWarning_;
    QPointer<QWidget> compactDimensions_;
    QList<QPointer<QWidget>> dimensionSteppers_;
};

} // namespace zavo
