#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

class QScreen;

namespace zavo {

class ActionButton;
class GlassCloseButton;

// The prompt's sizes, worked out before anything is shown.
struct ReadingPromptLayout {
    int width = 0;
    int subtitleHeight = 0;
    int bodyHeight = 0;
    int buttonRowHeight = 0;
    int height = 0;

    static constexpr int maximumWidth = 430;
    static constexpr int minimumAvailableWidth = 200;
    static constexpr int screenMargin = 16;
    static constexpr int topOffset = 24;

    // `visibleWidth` is that of the screen's visible area; the texts are the ones the prompt shows, in
    // the fonts it shows them in.
    static ReadingPromptLayout make(int visibleWidth, const QString& subtitle, const QFont& subtitleFont,
                                    const QString& body, const QFont& bodyFont, bool largeControls);
    // The panel's frame on a screen's visible area: centred, 24 points below its top.
    QRect frame(const QRect& visible) const;
};

// The floating reading card: never takes the keyboard, shows on every desktop above other windows.
class PersonalReadingPromptPanel : public QWidget {
public:
    // Texts already translated; the buttons translate their own.
    struct Texts {
        QString title;
        QString subtitle;
        QString body;
    };
    PersonalReadingPromptPanel(const Texts& texts, const ReadingPromptLayout& layout, bool canRead,
                               std::function<void()> close, std::function<void()> read,
                               std::function<void()> configure);

    static QFont titleFont();
    static QFont subtitleFont();
    static QFont bodyFont();

    ActionButton* readButton() const { return read_; }
    ActionButton* configureButton() const { return configure_; }
    GlassCloseButton* closeButton() const { return close_; }

private:
    ActionButton* read_ = nullptr;
    ActionButton* configure_ = nullptr;
    GlassCloseButton* close_ = nullptr;
};

} // namespace zavo
