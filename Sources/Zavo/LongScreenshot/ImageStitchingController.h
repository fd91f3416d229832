#pragma once

#include "LongImage/ImageStitching.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace zavo {

class ActionButton;
class ColorWell;
class SegmentedControl;
class StitchCropView;
class StitchDropView;
class StitchPreviewImageView;

// The window in which the user arranges, crops and stitches up to 32 pictures into one. It keeps the
// source list and the options; decoding and rendering run on the image work queue from copies, and a
// result is applied only while the window is open and, for a preview, no newer request was made.
class ImageStitchingController : public QObject {
    Q_OBJECT
public:
    using PrepareInitial = std::function<QImage(OperationCancellation&)>;
    using Renderer = std::function<QImage(const std::vector<ImageStitchSource>&, const ImageStitchOptions&,
                                          std::optional<int>, const OperationCancellation&)>;

    // What the window leaves to its environment; tests replace them.
    struct Environment {
        // Runs `fire` once the preview wait has passed; a new call replaces a pending one.
        std::function<void(std::function<void()> fire)> schedulePreviewWait;
        // The stitching itself (ImageStitching::render unless replaced).
        Renderer render;
    };

    ImageStitchingController(const QString& initialName, PrepareInitial prepareInitial,
                             std::function<void(const QImage&)> completed, std::function<void()> closed,
                             Environment environment = {});
    ~ImageStitchingController() override;

    QWidget* window() const;
    const std::vector<ImageStitchSource>& sources() const { return sources_; }
    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    const ImageStitchOptions& options() const { return options_; }
    bool isBusy() const { return busy_; }
    bool isClosed() const { return isClosed_; }

    // The commands of the window's controls.
    void importFiles(const QList<QUrl>& urls);
    void selectSource(QUuid id);
    void moveSource(QUuid id, int by);
    void reverseSources();
    void duplicateSource(QUuid id);
    void removeSource(QUuid id);
    void resetCrop();
    void applyCropFields();
    void changeOptions();
    void changeMode();
    void createImage();
    void fitPreview();
    void zoomPreview(double factor);
    // Closes the window as its close button does.
    void close();

    // "1200 × 800 px" (fractions cut off).
    static QString sizeText(double width, double height);
    // The alert's informative text for a failure; none for a cancellation.
    static std::optional<QString> errorText(const std::exception_ptr& error);

signals:
    // A preview was applied (tests wait for it).
    void previewShown();
    // An alert was shown with this informative text (tests read it).
    void errorPresented(const QString& text);

private:
    friend class ImageStitchingWindow;
    using LoadStep = std::function<std::vector<ImageStitchSource>(OperationCancellation&)>;

    void buildWindow(const QString& initialName);
    QWidget* buildSourceColumn();
    QWidget* buildWorkArea();
    QWidget* buildOptionsColumn();
    void loadSources(LoadStep step);
    void schedulePreview();
    void renderPreview(const QUuid& generation, std::shared_ptr<OperationCancellation> token,
                       std::vector<ImageStitchSource> sources, ImageStitchOptions options);
    void setBusy(bool busy);
    void refreshSources();
    void refreshCropDimensions();
    void presentError(const std::exception_ptr& error);
    void cropChanged(const Rect& crop);
    void showCropEditor(bool crop);
    void windowWillClose();
    void showSelectedInEditor();
    void retitleMatch(const QString& title);
    void openPanel();
    ImageStitchSource* selected();

    QPointer<QWidget> window_;
    std::vector<ImageStitchSource> sources_;
    std::optional<QUuid> selectedID_;
    ImageStitchOptions options_;
    QVBoxLayout* sourceRows_ = nullptr;
    StitchCropView* cropView_ = nullptr;
    StitchPreviewImageView* preview_ = nullptr;
    QLabel* dimensions_ = nullptr;
    QLabel* cropDimensions_ = nullptr;
    SegmentedControl* mode_ = nullptr;
    SegmentedControl* direction_ = nullptr;
    QScrollArea* previewScroll_ = nullptr;
    double magnification_ = 1;
    QLineEdit* margin_ = nullptr;
    QLineEdit* columns_ = nullptr;
    QComboBox* alignment_ = nullptr;
    ColorWell* background_ = nullptr;
    std::array<QLineEdit*, 4> cropFields_{};
    ActionButton* reverseButton_ = nullptr;
    ActionButton* resetCropButton_ = nullptr;
    QLineEdit* gap_ = nullptr;
    QCheckBox* match_ = nullptr;
    QLabel* matchTitle_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    ActionButton* createButton_ = nullptr;
    ActionButton* addButton_ = nullptr;
    std::shared_ptr<OperationCancellation> previewCancellation_;
    std::shared_ptr<OperationCancellation> loadCancellation_;
    std::shared_ptr<OperationCancellation> renderCancellation_;
    QUuid generation_ = QUuid::createUuid();
    bool isClosed_ = false;
    bool busy_ = false;
    bool previewReady_ = false;
    std::function<void(const QImage&)> completed_;
    std::function<void()> closed_;
    Environment environment_;
};

} // namespace zavo
