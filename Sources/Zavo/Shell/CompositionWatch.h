#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zavo {

// Remembers which widgets of the program hold text an input method is still composing, so that a command
// that takes the user elsewhere can leave that text alone instead of committing it half typed.
class CompositionWatch : public QObject {
public:
    // The one watch of the application, installed on first use; the application object asks for it when
    // it is made, so that compositions begun before a command are known to it.
    static CompositionWatch& shared();

    // True when `widget` has an open input-method composition.
    bool isComposing(const QWidget* widget) const;

protected:
    explicit CompositionWatch(QObject* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> composing_;
};

} // namespace zavo
