#include "Kit/QtTextTranslations.h"

#include "Localization/Localizer.h"
#include "Localization/TranslationTable.h"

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

// Answers Qt's own classes from Qt's catalogue for the language, where there is one, and from the
// translation table. The standard buttons take the table's words first, so an alert's OK reads the same
// whether the program titled it or Qt did; every other text of Qt's takes Qt's own words first. Qt marks
// a button's access key with "&"; the table's texts carry none, nor the colon Qt's dialogs put after a
// field's label ("&Red:").
class QtTextTranslations::TableTranslator : public QTranslator {
public:
    explicit TableTranslator(const Localizer& localizer) : localizer_(localizer) {}

    // Qt's catalogue for the current language, or null; asked through this translator, never installed.
    void setCatalogue(const QTranslator* catalogue) { catalogue_ = catalogue; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        // Only Qt's classes: the program's own texts go through the localizer where they are made.
        if (!context || context[0] != 'Q' || !sourceText)
            return {};
        const bool standardButton =
            qstrcmp(context, "QPlatformTheme") == 0 || qstrcmp(context, "QGnomeTheme") == 0;
        if (!standardButton && catalogue_)
            if (QString text = catalogue_->translate(context, sourceText, disambiguation, n); !text.isEmpty())
                return text;
        if (QString text = fromTable(sourceText); !text.isEmpty())
            return text;
        if (standardButton && catalogue_)
            return catalogue_->translate(context, sourceText, disambiguation, n);
        return {};
    }

    bool isEmpty() const override { return false; }

private:
    QString fromTable(const char* sourceText) const {
        const QString source = QString::fromUtf8(sourceText);
        // Qt's dialog texts ("Look in:", the file list's columns) come first: a word both tables hold may
        // mean another thing in Qt's mouth ("Shortcut" is a link's type in the file list, a key in the
        // program).
        if (const TranslationEntry* entry = TranslationTable::qtTexts().find(source))
            return localizer_.languageCode() == QLatin1String("th") ? entry->thai : entry->chinese;
        return fromInterfaceTable(source);
    }

    QString fromInterfaceTable(QString key) const {
        static const QRegularExpression accessKey(QStringLiteral("&(?!&)"));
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

    const Localizer& localizer_;
    const QTranslator* catalogue_ = nullptr;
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
    if (!installedCode_.isEmpty())
        QCoreApplication::removeTranslator(table_.get());
    table_->setCatalogue(nullptr);
    catalogue_.reset();
    installedCode_ = code;
    // English is what Qt and the table's keys are written in.
    if (catalogueName(code).isEmpty()) {
        installedCode_.clear();
        return;
    }
    auto catalogue = std::make_unique<QTranslator>();
    if (catalogue->load(catalogueName(code), folder_)) {
        catalogue_ = std::move(catalogue);
        table_->setCatalogue(catalogue_.get());
    } else {
        qCDebug(qtTextsLog) << "no Qt catalogue" << catalogueName(code) << "in" << folder_;
    }
    QCoreApplication::installTranslator(table_.get());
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
