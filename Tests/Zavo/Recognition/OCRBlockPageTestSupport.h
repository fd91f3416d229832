/*
 * Gives block page tests their sample blocks and a fixture with a live page in a window that is
 * never put on the screen. The fixture records selection changes and copy requests through the
 * view's callbacks, and its helpers find controls by object name. Clicks made through them settle
 * the page before returning, so a test can check the result at once.
 */
#pragma once

#include "Kit/ActionButton.h"
#include "KitTestSupport.h"
#include "Recognition/OCRBlockButton.h"
#include "Recognition/OCRBlockFlow.h"
#include "Recognition/OCRBlockSelectionView.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <memory>

namespace zavo::test {

// `count` one-word blocks, five to a recognised line; with boxes they stand in rows of five on the image.
inline std::vector<OCRTextBlock> sampleBlocks(int count, bool withBoxes) {
    std::vector<OCRTextBlock> blocks;
    blocks.reserve(std::size_t(count));
    std::int64_t location = 0;
    for (int i = 0; i < count; ++i) {
        OCRTextBlock block;
        block.id = QUuid::createUuid();
        block.text = QStringLiteral("word%1").arg(i);
        block.readingOrder = i;
        block.lineIndex = i / 5;
        block.utf16Range = {location, block.text.size()};
        // One more than the text's length leaves room for a separator: "word0" covers 0 to 5 and
        // "word1" starts at 6.
        location += block.text.size() + 1;
        if (withBoxes) {
            // Rounds up to whole rows, so 7 blocks need 2. As a double it also keeps the divisions
            // below from being cut to whole numbers.
            const double rows = std::max(1, (count + 4) / 5);
            block.normalizedBounds = Rect(0.02 + 0.19 * (i % 5), 1 - (i / 5 + 1) / rows, 0.17, 0.8 / rows);
        }
        blocks.push_back(block);
    }
    return blocks;
}

// A block page in a shown window of a known size, over the kit's test services.
class OCRBlockPageTest : public KitTest {
protected:
    OCRBlockPageTest() {
        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        view = new OCRBlockSelectionView(window.get());
        view->selectionChanged = [this](const QSet<QUuid>& ids) {
            reported.push_back(ids);
        };
        view->onCopy = [this] {
            ++copies;
        };
        window->resize(640, 480);
        view->resize(640, 480);
        window->show();
        settle();
    }
    // The view goes with the window here, while the list and counter its callbacks write to still
    // exist; both are declared after the window and would otherwise be destroyed before it.
    ~OCRBlockPageTest() override { window.reset(); }

    // Lets layouts, resizes and the removal of a left page's chips happen.
    static void settle() {
        // Handling one event can post others, hence several rounds. Deferred deletions are sent by
        // name because processEvents() alone may leave them waiting.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    template <typename T> T* child(const char* name) const {
        T* found = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QCheckBox* all() const { return child<QCheckBox>("ocr-block-select-all"); }
    QString count() const { return child<QLabel>("ocr-block-selection-count")->text(); }
    QString pages() const { return child<QLabel>("ocr-page-value")->text(); }
    QString zoomLabel() const { return child<QLabel>("ocr-zoom-value")->text(); }
    ActionButton* button(const char* name) const { return child<ActionButton>(name); }
    // isHidden() asks about the widget itself, whatever the state of its parents.
    bool paginationShown() const { return !child<QWidget>("ocr-pagination")->isHidden(); }
    const std::vector<OCRBlockButton*>& chips() const { return view->flow()->buttons(); }
    // Counts chips in the object tree, including those the flow no longer lists but has not yet
    // deleted.
    qsizetype liveChips() const { return view->flow()->findChildren<OCRBlockButton*>().size(); }
    void click(QAbstractButton* target) {
        target->click();
        settle();
    }
    void press(const char* name) {
        button(name)->performClick();
        settle();
    }

    std::unique_ptr<QWidget> window;
    OCRBlockSelectionView* view = nullptr;
    std::vector<QSet<QUuid>> reported;
    int copies = 0;
};

} // namespace zavo::test
