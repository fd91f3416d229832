/*
 * Shows short messages in a small frameless panel near the top of a screen. ToastPresenter::show()
 * picks the screen, turns the message into text and kind, has make() build the panel, and
 * schedules its hiding. make() relies on layout(), which sizes the panel and breaks the text
 * through wrap(), so the label only displays finished lines. The presenter's single slot, panel_,
 * is shared by toasts and by panels handed to occupy(), and each later arrival hides the one
 * before it.
 */
#include "Kit/TransientToast.h"

#include "Localization/Localizer.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace zavo {

namespace TransientToast {

namespace {

constexpr int screenInset = 32;
constexpr int narrowest = 80;
constexpr int widest = 520;
constexpr int sideWidth = 62; // 16 margin, 20 icon, 10 gap, 16 margin
constexpr int narrowestPanel = 180;
constexpr int lowestPanel = 50;
constexpr int iconSize = 20;
constexpr int topGap = 24;

// The rounded dark surface with the kind's icon; the text is a label laid over it.
class ToastSurface : public QWidget {
public:
    explicit ToastSurface(TransientToastContent::Kind kind) : kind_(kind) {
        setObjectName(QStringLiteral("transient-toast-surface"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset centres the 1-pixel outline within the edge pixels; without it half
        // the stroke would fall outside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, QColor::fromRgbF(0.08f, 0.08f, 0.08f, 0.98f));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.22f), 1));
        painter.drawPath(shape);
        paintIcon(painter, QRectF(16, (height() - iconSize) / 2.0, iconSize, iconSize));
    }

private:
    void paintIcon(QPainter& painter, const QRectF& box) {
        using Kind = TransientToastContent::Kind;
        const QColor tint = kind_ == Kind::success   ? QColor::fromRgbF(0.6f, 1.0f, 0.72f)
                            : kind_ == Kind::warning ? QColor::fromRgbF(1.0f, 0.82f, 0.42f)
                                                     : QColor(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        // Warnings get a triangle; success and the remaining kinds share a disc and differ in tint
        // and in the mark drawn on it.
        if (kind_ == Kind::warning) {
            QPainterPath triangle;
            triangle.moveTo(box.center().x(), box.top() + 1);
            triangle.lineTo(box.right() - 0.5, box.bottom() - 1.5);
            triangle.lineTo(box.left() + 0.5, box.bottom() - 1.5);
            triangle.closeSubpath();
            painter.drawPath(triangle);
        } else {
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        }
        // The mark inside is cut out in the surface colour.
        QPen mark(QColor::fromRgbF(0.08f, 0.08f, 0.08f), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        const QPointF c = box.center();
        if (kind_ == Kind::success) {
            painter.drawPolyline(
                QPolygonF{{c.x() - 4.5, c.y()}, {c.x() - 1.5, c.y() + 3}, {c.x() + 4.5, c.y() - 3.5}});
        } else if (kind_ == Kind::warning) {
            painter.drawLine(QPointF(c.x(), c.y() - 3), QPointF(c.x(), c.y() + 2));
            painter.drawPoint(QPointF(c.x(), c.y() + 5));
        } else {
            painter.drawLine(QPointF(c.x(), c.y() - 1), QPointF(c.x(), c.y() + 5));
            painter.drawPoint(QPointF(c.x(), c.y() - 4.5));
        }
    }

    TransientToastContent::Kind kind_;
};

// Word-wrapped lines of `text` at `width`; past `maximumLines` the last line is cut with an ellipsis.
QStringList wrap(const QString& text, const QFont& font, int width) {
    // Each newline-separated paragraph gets its own QTextLayout, and its lines are added to one
    // common list.
    QStringList lines;
    const QFontMetrics metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font);
        QTextOption option;
        // Breaking anywhere is the fallback for a word wider than the line, such as a long path.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before textLength() is read, because it decides how much text
            // the line takes.
            line.setLineWidth(width);
            const QString piece = paragraphs[p].mid(line.textStart(), line.textLength());
            // With maximumLines at 3, this applies once two lines are in the list. Later
            // paragraphs are joined on with spaces: "a\nb\nc\nd" gives "a", "b" and "c d".
            if (lines.size() == maximumLines - 1) {
                // The last visible line takes everything that is left and is cut to fit.
                QString rest = paragraphs[p].mid(line.textStart());
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs[q];
                const bool more = metrics.horizontalAdvance(rest) > width;
                lines.append(more ? metrics.elidedText(rest, Qt::ElideRight, width) : rest);
                layout.endLayout();
                return lines;
            }
            lines.append(piece.trimmed());
        }
        layout.endLayout();
        if (paragraphs[p].isEmpty())
            lines.append(QString());
    }
    return lines;
}

} // namespace

QScreen* currentScreen() {
    const QPoint pointer = QCursor::pos();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(pointer))
            return screen;
    // Reached when the pointer lies on no screen's geometry.
    if (QWidget* active = QApplication::activeWindow(); active && active->screen())
        return active->screen();
    return QGuiApplication::primaryScreen();
}

QFont font() {
    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

Layout layout(const QString& text, const QFont& font, const QRect& available) {
    // The panel stays within the available width less 32, at most 520, but never goes below 80.
    const int maximumWidth = std::max(std::min(available.width() - screenInset, widest), narrowest);
    const QFontMetrics metrics(font);
    int measured = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        measured = std::max(measured, metrics.horizontalAdvance(paragraph));
    // The 4 extra pixels give slack so that a line that just fits is not wrapped. On a 1920-wide
    // area, a measured 200 gives a text width of 204 and a panel of 266 at x = 827; a measured 600
    // is capped at 458 and wraps in a panel of 520.
    const int textWidth = std::min(std::max(measured + 4, 40), std::max(maximumWidth - sideWidth, 20));
    Layout result;
    result.textWidth = textWidth;
    result.lines = wrap(text, font, textWidth);
    const int textHeight = std::max<int>(result.lines.size(), 1) * metrics.lineSpacing();
    // The upper bound is applied last, so a narrow screen wins over narrowestPanel: an available
    // width of 150 gives a panel of 118, not 180.
    const int width = std::min(std::max(textWidth + sideWidth, narrowestPanel), maximumWidth);
    const int height = std::max(textHeight + 24, lowestPanel);
    const int x = available.x() + (available.width() - width) / 2;
    result.panel = QRect(x, available.y() + topGap, width, height);
    return result;
}

std::unique_ptr<QWidget> make(const QString& message, TransientToastContent::Kind kind, QScreen* screen) {
    // The same font must measure the text and draw it, or the line breaks and panel size would not
    // match the label.
    const QFont textFont = font();
    const Layout placement = layout(message, textFont, screen->availableGeometry());
    auto panel = std::make_unique<ToastSurface>(kind);
    // These flags let mouse input through to whatever lies beneath and refuse keyboard focus;
    // WA_ShowWithoutActivating below keeps the user's current window active when the toast
    // appears.
    panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setFocusPolicy(Qt::NoFocus);
    panel->setScreen(screen);
    panel->setGeometry(placement.panel);
    panel->setAccessibleName(message);
    // Without a compositing manager (plain X servers) a translucent corner shows black: the rounded
    // outline is also the window's shape.
    QPainterPath outline;
    // The radius of 12 has to match the one in paintEvent(), or the mask would cut into the
    // outline or leave corners outside it.
    outline.addRoundedRect(QRectF(0, 0, placement.panel.width(), placement.panel.height()), 12, 12);
    panel->setMask(QRegion(outline.toFillPolygon().toPolygon()));

    auto* label = new QLabel(placement.lines.join(QLatin1Char('\n')), panel.get());
    label->setObjectName(QStringLiteral("transient-toast-message"));
    label->setFont(textFont);
    // Plain text keeps a message containing "<" or "&" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    const int labelHeight = std::max<int>(placement.lines.size() * QFontMetrics(textFont).lineSpacing(), 20);
    // The left edge of 46 is the margin, icon and gap (16 + 20 + 10). Taking sideWidth from the
    // panel width leaves 16 on the right, so a 266-wide panel has a 204-wide label.
    label->setGeometry(46, (placement.panel.height() - labelHeight) / 2, placement.panel.width() - sideWidth,
                       labelHeight);
    return panel;
}

} // namespace TransientToast

ToastPresenter::ToastPresenter(const Localizer& localizer, Services services)
    : localizer_(localizer), services_(std::move(services)) {
    // The other two services have defaults in the struct; this one is filled in here when the
    // caller leaves it empty. Using qApp as context runs the callback on the application's thread
    // and drops it if the application object is gone.
    if (!services_.schedule)
        services_.schedule = [](int milliseconds, std::function<void()> callback) {
            QTimer::singleShot(milliseconds, qApp, std::move(callback));
        };
}

// Scheduled callbacks hold a plain `this`; clearing the flag makes those still pending return
// before they touch the presenter.
ToastPresenter::~ToastPresenter() {
    *alive_ = false;
}

void ToastPresenter::show(const QString& message, std::optional<TransientToastContent::Kind> kind) {
    // Hiding comes before the screen lookup, so the old toast disappears even when there is no
    // screen for the new one.
    if (panel_)
        panel_->hide();
    QScreen* screen = services_.screen();
    if (!screen) {
        panel_.reset();
        return;
    }
    const auto presentation = TransientToastContent::presentation(message, localizer_);
    // Ownership moves from unique to shared so that the callback can watch the panel through a
    // weak pointer.
    std::shared_ptr<QWidget> panel =
        services_.make(presentation.text, kind.value_or(presentation.kind), screen);
    panel->show();
    panel_ = panel;
    // The callback holds the toast weakly: a replaced toast is released as soon as nothing shows it.
    std::weak_ptr<QWidget> weakPanel = panel;
    std::weak_ptr<bool> alive = alive_;
    services_.schedule(TransientToast::displayMilliseconds, [this, weakPanel, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        // If toast A appears at 0 ms and B at 1000 ms, A's callback at 1500 ms finds its panel
        // released or no longer in the slot. B therefore stays until its own callback at 2500 ms.
        const auto shown = weakPanel.lock();
        if (shown)
            shown->hide();
        if (panel_ == shown)
            panel_.reset();
    });
}

void ToastPresenter::occupy(std::shared_ptr<QWidget> panel) {
    // Handing in the panel already in the slot must not hide it.
    if (panel_ && panel_ != panel)
        panel_->hide();
    panel_ = std::move(panel);
}

void ToastPresenter::vacate(const QWidget* panel) {
    // The address check lets a panel report its closing late without clearing whatever has since
    // taken its place.
    if (panel_.get() == panel)
        panel_.reset();
}

} // namespace zavo
