#pragma once

#include "Foundation/Geometry.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;

namespace zavo {

class ActionButton;
class CanvasView;

// The parameter bar of a crop selection: the rectangle typed in image pixels, a fixed ratio, whole
// image, the selection steps, apply and cancel. It edits only the canvas's crop selection, through the
// canvas's own operations, which record the selection steps; it never edits the document.
class CropControlsView : public QWidget {
    Q_OBJECT
public:
    enum class Coordinate { x, y, width, height };

    explicit CropControlsView(CanvasView& canvas);
    ~CropControlsView() override;

    // Re-reads values, the ratio title, enablement, the summary and the hint from the canvas.
    void refresh();
    void refreshLocalization();
    // Commits typed values before the canvas confirms, undoes or redoes; false stops it.
    bool preparePendingFields();

    // The custom ratio editor of the program (the title, the ratio to start from, and a callback that
    // applies a typed ratio and answers whether it was taken). Without one the menu item does nothing.
    static inline std::function<void(const QString&, std::optional<double>, std::function<bool(double)>)>
        customRatioEditor;

    // Pixel values of the fields for a selection (none: the whole image at the origin).
    static std::array<std::int64_t, 4> pixelValues(const std::optional<Rect>& selection, Size logicalSize,
                                                   Size pixelScale);
    // "Free" (translated) for none, a preset's name within 1e-6, else "%.3g:1".
    static QString ratioName(std::optional<double> ratio);

    QLineEdit* field(Coordinate c) const { return fields_[std::size_t(c)]; }
    // The English message shown, if any.
    const std::optional<QString>& feedback() const { return feedback_; }
    QString hintText() const;
    QString summaryText() const;
    bool hasPendingValues() const { return !dirty_.isEmpty(); }
    ActionButton* button(const QString& objectName) const;
    // The ratio menu as it would open now.
    QMenu* ratioMenu();

    QSize sizeHint() const override { return {720, 48}; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool commitPendingValues();
    void typed(Coordinate c);
    void fieldFinished(Coordinate c, bool returnPressed);
    void refreshHint();
    void showHelp();
    void focusCanvas();
    bool composing() const;
    void chooseRatio(std::optional<double> ratio);

    QPointer<CanvasView> canvas_;
    QLabel* heading_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* summary_ = nullptr;
    std::array<QLabel*, 4> captions_{};
    std::array<QLineEdit*, 4> fields_{};
    ActionButton *ratio_ = nullptr, *swap_ = nullptr, *whole_ = nullptr, *history_ = nullptr,
                 *undo_ = nullptr, *redo_ = nullptr, *apply_ = nullptr, *cancel_ = nullptr, *help_ = nullptr;
    QPointer<QWidget> helpPopup_;
    QPointer<QMenu> ratioMenu_;
    std::optional<QString> lastFeedbackShown_;
    QSet<int> dirty_;
    bool widthDrives_ = true;
    bool committing_ = false;
    std::array<bool, 4> composingFields_{};
    std::optional<QString> feedback_;
    QUuid languageObserver_;
};

} // namespace zavo
