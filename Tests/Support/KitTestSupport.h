#pragma once

#include "Application/NotificationCenter.h"
#include "Kit/FastCommandTooltip.h"
#include "Kit/KitServices.h"
#include "Localization/Localizer.h"
#include "ManualKitClock.h"
#include "MemoryDefaults.h"
#include "Preferences/SharedLocalizer.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace zavo::test {

// The interface kit over in-memory defaults, a private notification center, an English localizer and a
// fast tooltip on a manual clock. Controls made in a test must be destroyed before the fixture is.
class KitTest : public ::testing::Test {
protected:
    KitTest()
        : localizer_(std::make_unique<Localizer>(localizerServices(defaults, center))),
          tooltip_(
              std::make_unique<FastCommandTooltip>(clock, &center, FastCommandTooltip::Environment{[this] {
                                                       return active;
                                                   }})) {
        localizer_->setChoice(LocaleChoice::english);
        KitServices::install({&defaults, &center, localizer_.get(), tooltip_.get(), {}});
    }
    ~KitTest() override {
        KitServices::install({});
        tooltip_.reset();
    }

    Localizer& localizer() { return *localizer_; }
    FastCommandTooltip& tooltip() { return *tooltip_; }

    void setBool(const char* key, bool value) {
        defaults.set(QString::fromLatin1(key), DefaultsValue(value));
        center.post(QString::fromLatin1(KitKeys::defaultsDidChange));
    }
    void setString(const char* key, const QString& value) {
        defaults.set(QString::fromLatin1(key), DefaultsValue(value));
        center.post(QString::fromLatin1(KitKeys::defaultsDidChange));
    }

    // A shown top-level window at a known place on the offscreen screen holding `child`.
    static std::unique_ptr<QWidget> windowWith(QWidget* child, QRect geometry = {100, 100, 300, 120}) {
        auto window = std::make_unique<QWidget>();
        child->setParent(window.get());
        window->setGeometry(geometry);
        window->show();
        return window;
    }

    MemoryDefaults defaults;
    NotificationCenter center;
    ManualKitClock clock;
    bool active = true;

private:
    std::unique_ptr<Localizer> localizer_;
    std::unique_ptr<FastCommandTooltip> tooltip_;
};

} // namespace zavo::test
