#include "Document/HideOnDeactivate.h"

#include "Desktop/WindowLevel.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace zavo {

namespace {

constexpr const char* hidesProperty = "zavoHidesOnDeactivate";
constexpr const char* hiddenProperty = "zavoHiddenOnDeactivate";

// A window closed while it was away stays closed when the program comes back.
class ClosingWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            watched->setProperty(hiddenProperty, QVariant());
        return false;
    }
};

// Connects the application's state notice once, when the first window asks to hide.
ClosingWatch* watchApplicationState() {
    static ClosingWatch* watch = nullptr;
    if (watch || !qApp)
        return watch;
    watch = new ClosingWatch(qApp);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, watch,
                     [](Qt::ApplicationState state) { HideOnDeactivate::applicationStateChanged(state); });
    return watch;
}

constexpr const char* coveringWatchName = "zavo-covering-watch";

// Watches the windows a floating window was raised above; when none shows any more, the window steps
// down. Owned by the floating window, so it goes with it.
class CoveringWatch : public QObject {
public:
    CoveringWatch(QWidget* window, const QList<QWidget*>& covering) : QObject(window), window_(window) {
        setObjectName(QString::fromLatin1(coveringWatchName));
        for (QWidget* other : covering) {
            covering_.append(other);
            other->installEventFilter(this);
            connect(other, &QObject::destroyed, this, &CoveringWatch::check);
        }
        check();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            check();
        return false;
    }

    const QList<QPointer<QWidget>>& covering() const { return covering_; }

private:
    void check() {
        // Looked at once the hiding is done: a window hidden to be shown again at once (its native
        // window made anew) still covers.
        const QPointer<CoveringWatch> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->stepDownWhenUncovered();
        });
    }

    void stepDownWhenUncovered() {
        if (!window_ || std::any_of(covering_.begin(), covering_.end(), [](const QPointer<QWidget>& other) {
                return other && other->isVisible();
            }))
            return;
        const bool takenAway = window_->property(hiddenProperty).toBool();
        HideOnDeactivate::set(window_, false);
        platform::WindowLevel::setInPlace(window_, platform::WindowLevel::normal);
        if (takenAway)
            window_->show();
        deleteLater();
    }

    QPointer<QWidget> window_;
    QList<QPointer<QWidget>> covering_;
};

} // namespace

void HideOnDeactivate::whileShown(QWidget* window, const QList<QWidget*>& covering, bool hides) {
    if (!window)
        return;
    if (auto* former = window->findChild<CoveringWatch*>(QString::fromLatin1(coveringWatchName),
                                                         Qt::FindDirectChildrenOnly))
        delete former;
    QList<QWidget*> shown;
    for (QWidget* other : covering)
        if (other && other->isVisible())
            shown.append(other);
    set(window, hides && !shown.isEmpty());
    if (shown.isEmpty()) {
        platform::WindowLevel::setInPlace(window, platform::WindowLevel::normal);
        return;
    }
    // A window that floats only above others (a page over the desktop session) steps down when they go
    // but stays on the screen: the window covers for as long as they do, not until it hides.
    QList<QWidget*> watched;
    for (QWidget* other : shown) {
        const auto* floating = other->findChild<CoveringWatch*>(QString::fromLatin1(coveringWatchName),
                                                                Qt::FindDirectChildrenOnly);
        if (!floating) {
            watched.append(other);
            continue;
        }
        for (const QPointer<QWidget>& below : floating->covering())
            if (below && below != window && !watched.contains(below.data()))
                watched.append(below.data());
    }
    new CoveringWatch(window, watched);
}

void HideOnDeactivate::set(QWidget* window, bool hides) {
    if (!window)
        return;
    window->setProperty(hidesProperty, hides);
    if (!hides)
        window->setProperty(hiddenProperty, QVariant());
    else if (ClosingWatch* watch = watchApplicationState())
        window->installEventFilter(watch);
}

bool HideOnDeactivate::of(const QWidget* window) {
    return window && window->property(hidesProperty).toBool();
}

void HideOnDeactivate::applicationStateChanged(Qt::ApplicationState state) {
    const bool active = state == Qt::ApplicationActive;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (active) {
            // Only what this rule took away comes back, and only while the window still asks for it.
            if (!window->property(hiddenProperty).toBool())
                continue;
            window->setProperty(hiddenProperty, QVariant());
            if (of(window))
                window->show();
        } else if (of(window) && window->isVisible()) {
            window->setProperty(hiddenProperty, true);
            window->hide();
        }
    }
}

} // namespace zavo
