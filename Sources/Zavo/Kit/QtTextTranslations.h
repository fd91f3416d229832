#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QTranslator;

namespace zavo {

class Localizer;

// Qt's own texts (the standard buttons of alerts, file dialogs, the menus of text fields) in the
// interface language: the standard buttons in the translation table's words, like every button the
// program titles itself; Qt's other texts from Qt's catalogue for that language where Qt ships one, and
// from the table for the texts it lacks (Qt ships no Thai at all). An alert already on screen keeps the
// language it opened in, so a language switched meanwhile never leaves it half in one language and half in
// another. Main thread only; one at a time.
class QtTextTranslations : public QObject {
public:
    // `folder` holds Qt's catalogues (qtbase_zh_CN.qm...); empty means where Qt was installed with.
    explicit QtTextTranslations(const Localizer& localizer, QString folder = {});
    ~QtTextTranslations() override;

    // Installs the texts of the localizer's current language, replacing those of the previous one.
    void apply();

    // The catalogue name of an interface language code ("zh-Hans" gives "qtbase_zh_CN"); empty for
    // English, which is what Qt writes.
    static QString catalogueName(const QString& languageCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TableTranslator;

    const Localizer& localizer_;
    QString folder_;
    std::unique_ptr<TableTranslator> table_;
    std::unique_ptr<QTranslator> catalogue_;
    QString installedCode_;
};

} // namespace zavo
