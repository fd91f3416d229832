#include "Rendering/FontAliases.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <mutex>

namespace zavo::fonts {
namespace {

const QString sans = QStringLiteral("DejaVu Sans");
const QString mono = QStringLiteral("DejaVu Sans Mono");
const QString chinese = QStringLiteral("Noto Sans CJK SC");
const QString thai = QStringLiteral("Loma");

struct Alias {
    const char* name;
    const QString* family;
    bool bold;
    bool italic;
};

// Names as documents store them (family and face names) -> installed family and traits.
const Alias aliases[] = {
    {"PingFang SC", &chinese, false, false},
    {"PingFang TC", &chinese, false, false},
    {"Thonburi", &thai, false, false},
    {"Helvetica", &sans, false, false},
    {"Helvetica Neue", &sans, false, false},
    {"Helvetica-Bold", &sans, true, false},
    {"Helvetica-Oblique", &sans, false, true},
    {"Helvetica-BoldOblique", &sans, true, true},
    {"Arial", &sans, false, false},
    {"Menlo", &mono, false, false},
    {"Monaco", &mono, false, false},
    {"Courier", &mono, false, false},
    {"SF Mono", &mono, false, false},
};

QStringList withFallbacks(const QString& first) {
    QStringList families{first};
    for (const QString& f : fallbackFamilies())
        if (f != first)
            families << f;
    return families;
}

// Whether a stored name is installed, remembered per name: asking the font database goes to fontconfig
// each time, and text marks are measured and drawn by the thousand. Fonts the application adds or removes
// change the answer, so the database's change signal empties the memory; a lookup that started before
// such a change does not store its possibly stale answer. Rendering threads share it.
class InstalledFamilies {
public:
    quint64 generation() {
        std::lock_guard hold(lock_);
        if (QGuiApplication* app = qGuiApp)
            watch(app);
        return generation_;
    }

    bool has(const QString& name) {
        QGuiApplication* app = qGuiApp;
        // Without an application there is no signal to hear changes by: nothing is remembered.
        if (!app)
            return QFontDatabase::hasFamily(name);
        quint64 seen;
        {
            std::lock_guard hold(lock_);
            watch(app);
            if (const auto found = known_.constFind(name); found != known_.cend())
                return *found;
            seen = generation_;
        }
        const bool installed = QFontDatabase::hasFamily(name);
        std::lock_guard hold(lock_);
        if (generation_ == seen)
            known_.insert(name, installed);
        return installed;
    }

private:
    // Called with the lock held. An application made anew (as tests do) gets a connection of its own.
    void watch(QGuiApplication* app) {
        if (watched_ == app)
            return;
        forget();
        watched_ = app;
        QObject::connect(
            app, &QGuiApplication::fontDatabaseChanged, app,
            [this] {
                std::lock_guard hold(lock_);
                forget();
            },
            Qt::DirectConnection);
    }
    void forget() {
        known_.clear();
        ++generation_;
    }

    std::mutex lock_;
    QHash<QString, bool> known_;
    quint64 generation_ = 0;
    QPointer<QGuiApplication> watched_;
};

InstalledFamilies& installedFamilies() {
    static InstalledFamilies families;
    return families;
}

} // namespace

const QStringList& fallbackFamilies() {
    static const QStringList families{sans, chinese, thai};
    return families;
}

quint64 databaseGeneration() {
    return installedFamilies().generation();
}

Face faceFor(const QString& storedName) {
    for (const Alias& alias : aliases)
        if (storedName.compare(QLatin1String(alias.name), Qt::CaseInsensitive) == 0)
            return {withFallbacks(*alias.family), alias.bold, alias.italic, false};
    if (!storedName.isEmpty() && installedFamilies().has(storedName))
        return {withFallbacks(storedName), false, false, false};
    return {withFallbacks(sans), false, false, true};
}

} // namespace zavo::fonts
