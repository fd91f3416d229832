#pragma once

#include "Foundation/Geometry.h"
#include "TextBlocks/OCRTextBlock.h"

#include <QPointF>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace zavo {

class ActionButton;
class OCRBlockButton;
class OCRBlockFlow;
class OCRValueLabel;

// The "Original positions" page of the recognition window: the blocks of one result as toggle chips on
// a white sheet, where they stand in the image when boxes are known (zoomable) or in rows by line, 100
// chips a page. It tells its owner every change of the selection; the owner turns the selected ids
// into text. The selection survives paging and zooming, not new blocks.
class OCRBlockSelectionView : public QWidget {
    Q_OBJECT

public:
    explicit OCRBlockSelectionView(QWidget* parent = nullptr);
    ~OCRBlockSelectionView() override;

    // Replaces the content and clears the selection; the size is the recognised image's in pixels
    // (none for text without an image). A block whose id came before is left out.
    void setBlocks(const std::vector<OCRTextBlock>& blocks, const std::optional<Size>& sourceSize);
    // Selects those of `ids` that name a block.
    void setSelected(const QSet<QUuid>& ids);
    const QSet<QUuid>& selectedIDs() const { return selected_; }
    const std::vector<OCRTextBlock>& blocks() const { return blocks_; }

    // Told the selected ids after every change of the selection.
    std::function<void(const QSet<QUuid>&)> selectionChanged;
    // Told when the user asks to copy (Ctrl-C).
    std::function<void()> onCopy;

    // Re-applies every text in the interface language.
    void refreshLanguage();

    // Commands (the checkbox, the zoom and page buttons and the keyboard reach them too).
    void toggleAllBlocks();
    void zoomBy(double factor);
    void zoomToFit();
    void showPreviousPage();
    void showNextPage();

    int page() const { return page_; }
    bool spatialAvailable() const { return spatialAvailable_; }
    std::optional<double> explicitZoom() const { return explicitZoom_; }
    // The zoom the sheet is shown at (the fit zoom unless the user chose one; 1 without an image size).
    double zoom() const;
    OCRBlockFlow* flow() const { return flow_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild(bool scrollToFirstBlock);
    void toggle(OCRBlockButton* chip);
    void refreshSelection();
    void refreshZoomControls();
    void applyZoom(const std::optional<double>& zoom);
    // Sizes the sheet for the visible width and zoom, then restores the remembered scroll position.
    void layoutSheet();
    std::optional<double> fitZoom() const;
    void notifySelection();

    std::vector<OCRTextBlock> blocks_;
    std::optional<Size> sourceSize_;
    QSet<QUuid> selected_;

    QCheckBox* all_ = nullptr;
    OCRValueLabel* count_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    OCRBlockFlow* flow_ = nullptr;
    QLabel* pages_ = nullptr;
    OCRValueLabel* zoomLabel_ = nullptr;
    ActionButton* fit_ = nullptr;
    ActionButton* zoomOut_ = nullptr;
    ActionButton* zoomIn_ = nullptr;
    ActionButton* previous_ = nullptr;
    ActionButton* next_ = nullptr;
    QWidget* pagination_ = nullptr;

    std::optional<double> explicitZoom_;
    bool spatialAvailable_ = false;
    std::optional<QPointF> scrollAfterZoom_;
    int page_ = 0;
    bool scrollToPageStartAfterLayout_ = false;
    QUuid languageObserver_;
};

} // namespace zavo
