#include "Kit/QtTextTranslations.h"

#include "Localization/Localizer.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTranslator>

Q_LOGGING_CATEGORY(qtTextsLog, "zavo.qt-texts")

namespace zavo {

// Answers Qt's own classes from the translation table, which names the standard buttons in every
// interface language. Qt marks a button's access key with "&"; the table's texts carry none, nor the
// colon Qt's dialogs put after a field's label ("&Red:").
class QtTextTranslations::TableTranslator : public QTranslator {
public:
    explicit TableTranslator(const Localizer& localizer) : localizer_(localizer) {}

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        // Only Qt's classes: the program's own texts go through the localizer where they are made.
        if (!context || context[0] != 'Q' || !sourceText)
            return {};
        static const QRegularExpression accessKey(QStringLiteral("&(?!&)"));
        QString key = QString::fromUtf8(sourceText);
        key.remove(accessKey);
        if (const QString text = localizer_.string(key); text != key)
            return text;
        if (key.size() < 2 || !key.endsWith(u':'))
            return {};
        key.chop(1);
        const QString label = localizer_.string(key);
        if (label == key)
            return {};
        return label + (localizer_.languageCode().startsWith(QLatin1String("zh")) ? u'\uff1a' : u':');
    }

    bool isEmpty() const override { return false; }

private:
    const Localizer& localizer_;
};

QtTextTranslations::QtTextTranslations(const Localizer& localizer, QString folder)
    : localizer_(localizer),
      folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder)),
      table_(std::make_unique<TableTranslator>(localizer)) {
    QCoreApplication::instance()->installEventFilter(this);
}

QtTextTranslations::~QtTextTranslations() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
        if (catalogue_)
            QCoreApplication::removeTranslator(catalogue_.get());
        if (!installedCode_.isEmpty())
            QCoreApplication::removeTranslator(table_.get());
    }
}

QString QtTextTranslations::catalogueName(const QString& languageCode) {
    if (languageCode.startsWith(QLatin1String("zh")))
        return QStringLiteral("qtbase_zh_CN");
    if (languageCode == QLatin1String("th"))
        return QStringLiteral("qtbase_th");
    return {};
}

void QtTextTranslations::apply() {
    const QString code = localizer_.languageCode();
    if (code == installedCode_)
        return;
    if (catalogue_) {
        QCoreApplication::removeTranslator(catalogue_.get());
        catalogue_.reset();
    }
    if (!installedCode_.isEmpty())
        QCoreApplication::removeTranslator(table_.get());
    installedCode_ = code;
    // English is what Qt and the table's keys are written in.
    if (catalogueName(code).isEmpty()) {
        installedCode_.clear();
        return;
    }
    // The translator installed last is asked first: Qt's catalogue, where there is one, then the table.
    QCoreApplication::installTranslator(table_.get());
    auto catalogue = std::make_unique<QTranslator>();
    if (catalogue->load(catalogueName(code), folder_)) {
        QCoreApplication::installTranslator(catalogue.get());
        catalogue_ = std::move(catalogue);
    } else {
        qCDebug(qtTextsLog) << "no Qt catalogue" << catalogueName(code) << "in" << folder_;
    }
}

bool QtTextTranslations::eventFilter(QObject* watched, QEvent* event) {
    // Qt retranslates its dialogs' standard texts on this event, but not the texts the program gave
    // them: an open dialog keeps the language it was built in.
    if (event->type() == QEvent::LanguageChange && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->isVisible() &&
            (qobject_cast<const QMessageBox*>(widget) || qobject_cast<const QFileDialog*>(widget) ||
             qobject_cast<const QInputDialog*>(widget) || qobject_cast<const QColorDialog*>(widget) ||
             qobject_cast<const QProgressDialog*>(widget)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavo
