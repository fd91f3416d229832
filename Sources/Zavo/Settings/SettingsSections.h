#pragma once

#include <QPointer>
#include <QString>
#include <QVBoxLayout>

class QLabel;
class QWidget;

namespace zavo {

class ActionButton;
class SettingsPageContext;

// The section builders of a page being built: a page is a sequence of titled sections, each a surface
// in the page stack, or, on a page with two columns, in the column its title belongs to.
class SettingsSections {
public:
    // With `left` and `right`, the General page's columns: "General" and "App access" go left,
    // "Initialize app settings" into the page stack and every other section right.
    SettingsSections(const SettingsPageContext& context, QVBoxLayout* pageStack, QVBoxLayout* left = nullptr,
                     QVBoxLayout* right = nullptr);

    // Starts a section titled with the translated `title`.
    void heading(const QString& title);
    // Appends to the current section, or to the page stack before the first section.
    void add(QWidget* view);
    void note(const QString& text);
    // The button at its natural width at the start of its own line.
    void action(ActionButton* button);
    // Ends the page: each column gets a flexible tail, so that columns of different heights stay
    // top-aligned.
    void finish();

    static QLabel* wrappingLabel(const QString& text, int pixelSize, bool secondary);
    static QWidget* separator();

private:
    const SettingsPageContext& context_;
    QPointer<QVBoxLayout> pageStack_;
    QPointer<QVBoxLayout> leftColumn_;
    QPointer<QVBoxLayout> rightColumn_;
    QPointer<QVBoxLayout> section_;
};

} // namespace zavo
