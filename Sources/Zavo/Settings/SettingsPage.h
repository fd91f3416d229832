#pragma once

#include <QObject>

namespace zavo {

class SettingsPageContext;
class SettingsSections;

// One category of the settings page. The controller keeps one object per category for its own life;
// each build makes the page's views anew into the sections it is given. The page keeps the few views it
// updates and answers their actions itself.
class SettingsPage : public QObject {
    Q_OBJECT
public:
    explicit SettingsPage(SettingsPageContext& context, QObject* parent = nullptr)
        : QObject(parent), context_(context) {}

    virtual void build(SettingsSections& sections) = 0;
    // Every rebuild, whatever page it builds, first drops the views the pages kept: those of the page
    // shown until now are on their way out, and what they still report is ignored.
    virtual void forget() {}

signals:
    // What the page shows changed in a way only a whole rebuild shows.
    void rebuildRequested();

protected:
    SettingsPageContext& context_;
};

} // namespace zavo
