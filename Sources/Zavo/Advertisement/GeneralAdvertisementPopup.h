#pragma once

#include "Advertisement/GeneralAdvertisementConfiguration.h"

#include <QSize>
#include <QWidget>
#include <functional>

namespace zavo {

// The notice as a small window above its owner: a header, the title and message (selectable, scrolling
// when long), and the close and link commands.
class GeneralAdvertisementPopup : public QWidget {
    Q_OBJECT
public:
    // `closeAction` runs the "Close advertisement" command, `open` the link command (hidden when the
    // link gives no address); `closing` is told when the window is closed from its title bar.
    GeneralAdvertisementPopup(const GeneralAdvertisementConfiguration& configuration, bool preview,
                              QSize size, std::function<void()> closeAction, std::function<void()> open,
                              std::function<void()> closing);

    // Width and height for an owner of `ownerFrame`: 48 and 96 points less, within 320...560 x 240...360.
    static QSize sizeFor(QSize ownerFrame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> closing_;
};

} // namespace zavo
