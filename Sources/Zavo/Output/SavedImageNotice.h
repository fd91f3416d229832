#pragma once

#include "Foundation/OperationCancellation.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace zavo {

class ActionButton;
class GlassCloseButton;
class Localizer;

// The floating panel of the saved-image notice: frameless, above other windows and the capture overlays,
// never focused.
class SavedImageNoticePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 146;
    static constexpr int minimumWidth = 200;
    static constexpr int maximumWidth = 400;
    static constexpr int margin = 16;

    explicit SavedImageNoticePanel(QWidget* parent = nullptr);

    // Where the notice goes on a screen whose visible area is `visible` (none: no screen at all), in
    // top-left screen coordinates: 16 points from its right and top edges.
    static QRect frame(std::optional<QRect> visible);
};

// The notice's content: icon, title, file name, thumbnail, "Open", "Show in folder" and a close button.
class SavedImageNoticeView : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(bool)>;
    using AsyncAction = std::function<void(Completion)>;

    static inline const QString savedTitle = QStringLiteral("Image saved");
    static inline const QString failedTitle = QStringLiteral("The saved image could not be opened.");
    static constexpr int thumbnailPixels = 160;

    SavedImageNoticeView(const QString& path, std::function<bool()> openImage,
                         std::function<void()> revealImage, AsyncAction openImageAsync,
                         AsyncAction revealImageAsync, std::function<void()> close,
                         const Localizer* localizer = nullptr, QWidget* parent = nullptr);
    ~SavedImageNoticeView() override;

    bool hasInteracted() const { return hasInteracted_; }
    bool actionInFlight() const { return actionInFlight_; }
    QString title() const;
    ActionButton* openButton() const { return openButton_; }
    ActionButton* revealButton() const { return revealButton_; }
    QLabel* thumbnail() const { return thumbnail_; }
    // True once the thumbnail of the file is shown in place of the placeholder.
    bool showsThumbnail() const { return showsThumbnail_; }

    void pressOpen();
    void pressReveal();

    // Reads a thumbnail of at most `maximumPixels` per side, with the file's orientation applied,
    // without keeping the full decoded image; a null image when the file is no readable image.
    static QImage readThumbnail(const QString& path, int maximumPixels);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void press(const AsyncAction& action);
    void performed(bool success);
    QString tr(const QString& english) const;

    QString path_;
    const Localizer* localizer_;
    std::function<bool()> openImage_;
    std::function<void()> revealImage_;
    AsyncAction openImageAsync_;
    AsyncAction revealImageAsync_;
    std::function<void()> close_;
    QLabel* titleField_ = nullptr;
    QLabel* filenameField_ = nullptr;
    ActionButton* openButton_ = nullptr;
    ActionButton* revealButton_ = nullptr;
    GlassCloseButton* closeButton_ = nullptr;
    QLabel* thumbnail_ = nullptr;
    bool hasInteracted_ = false;
    bool actionInFlight_ = false;
    bool showsThumbnail_ = false;
    std::shared_ptr<OperationCancellation> thumbnailTask_;
};

} // namespace zavo
