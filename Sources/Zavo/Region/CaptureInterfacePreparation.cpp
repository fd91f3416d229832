/*
 * Prepares symbol pictures and resize cursors ahead of use, one item per turn of the event loop so
 * that other events run in between. In prepareNext(), an index below symbolCount selects a symbol
 * and a higher one a resize handle. Each step reports to the observer, if one is set, and then
 * queues the next until itemCount is reached.
 */
#include "Region/CaptureInterfacePreparation.h"

#include "Canvas/CanvasCursors.h"
#include "Kit/CommandRows.h"
#include "Kit/ToolArtwork.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <map>

namespace zavo {

namespace CaptureInterfacePreparation {

namespace {

std::function<void(int)>& observer() {
    static std::function<void(int)> current;
    return current;
}

void prepareSymbol(const QString& symbol) {
    // Drawing once fills the artwork cache and rasterises the picture ahead of the first capture.
    const auto artwork = ToolArtwork::image(symbol, QString());
    if (!artwork || artwork->image.isNull())
        return;
    QImage bitmap(40, 40, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return;
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.drawImage(QRectF(0, 0, 40, 40), artwork->image);
}

} // namespace

// Built once, on first use. The list must hold at least symbolCount entries, because prepareNext()
// reads it by index without a check of its own.
const QStringList& symbols() {
    static const QStringList names = [] {
        QStringList list;
        for (const Tool tool : commandTools())
            list.append(QString::fromLatin1(describe(tool).symbol));
        list << QStringLiteral("display") << QStringLiteral("macwindow") << QStringLiteral("viewfinder")
             << QStringLiteral("square.and.arrow.down") << QStringLiteral("doc.on.clipboard")
             << QStringLiteral("doc.on.doc") << QStringLiteral("text.viewfinder") << QStringLiteral("xmark")
             << QStringLiteral("slider.horizontal.3") << QStringLiteral("ellipsis.circle")
             << QStringLiteral("zavo.reset-initial") << QStringLiteral("arrow.uturn.backward")
             << QStringLiteral("arrow.uturn.forward") << QStringLiteral("clock.arrow.circlepath");
        return list;
    }();
    return names;
}

bool& scheduled() {
    static bool value = false;
    return value;
}

void setObserver(std::function<void(int index)> callback) {
    observer() = std::move(callback);
}

void prepareNext(int index) {
    // Ends the chain, and also makes an out-of-range start do nothing.
    if (index < 0 || index >= itemCount)
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [index] {
        if (index < symbolCount)
            prepareSymbol(symbols().at(index));
        else
            CaptureSelectionCursor::resize(captureResizeHandle::allCases[std::size_t(index - symbolCount)]);
        // Called after the item is done, so the observer can take the index as finished.
        if (observer())
            observer()(index);
        prepareNext(index + 1);
    });
}

} // namespace CaptureInterfacePreparation

namespace CaptureSelectionCursor {

// Each cursor is created on first request and then kept. Adding entries to a std::map does not
// move existing ones, so references handed out earlier stay valid.
const QCursor& resize(CaptureResizeHandle handle) {
    static std::map<CaptureResizeHandle, QCursor> cursors;
    auto found = cursors.find(handle);
    if (found == cursors.end())
        // The desktop's own resize cursors for each direction, as its window frames use them.
        found = cursors.emplace(handle, QCursor(canvasCursors::resizeCursor(handle))).first;
    return found->second;
}

} // namespace CaptureSelectionCursor

} // namespace zavo
