// A small host of the recognised-blocks page for tests on a real X server: a window titled "OCR block
// page" showing the mixed receipt (or, with --edited, hand-edited text). Ctrl-C in the page puts the
// selected blocks' text on the clipboard, as the recognition window does. Once shown it prints the centre
// of each of the first chips in screen coordinates ("chip INDEX X Y"), so a test can click them.
#include "OCRBlockSamples.h"
#include "Recognition/OCRBlockButton.h"
#include "Recognition/OCRBlockFlow.h"
#include "Recognition/OCRBlockSelectionView.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool edited = QApplication::arguments().contains(QStringLiteral("--edited"));
    const zavo::OCRRecognitionResult result =
        edited ? zavo::test::editedRecognition() : zavo::test::mixedRecognition();

    QWidget window;
    window.setWindowTitle(QStringLiteral("OCR block page"));
    auto* page = new zavo::OCRBlockSelectionView;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
    page->setBlocks(result.blocks, edited ? std::nullopt : std::optional(zavo::test::mixedRecognitionSize()));
    page->onCopy = [&] {
        QGuiApplication::clipboard()->setText(result.selectedText(page->selectedIDs()));
    };
    page->selectionChanged = [](const QSet<QUuid>& ids) {
        std::printf("selected %lld\n", static_cast<long long>(ids.size()));
        std::fflush(stdout);
    };
    window.resize(720, 520);
    window.show();
    page->setFocus();
    QTimer::singleShot(300, [page] {
        const auto& chips = page->flow()->buttons();
        for (std::size_t i = 0; i < chips.size() && i < 12; ++i) {
            const QPoint centre = chips[i]->mapToGlobal(chips[i]->rect().center());
            std::printf("chip %zu %d %d\n", i, centre.x(), centre.y());
        }
        std::fflush(stdout);
    });
    return QApplication::exec();
}
