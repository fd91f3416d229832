#pragma once

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zavo {

class ActionButton;
class HomeView;

// The sections of the workspace window, by their stored raw values.
enum class ProductNavigationSection {
    start = 0,
    screenshots = 1,
    recording = 2,
    clipboard = 3,
    image = 4,
    desktop = 5,
    settings = 6,
    sharingAbout = 7,
};

struct ProductNavigationInfo {
    // Any raw value outside 0...7 is no section.
    static std::optional<ProductNavigationSection> fromRaw(int raw);
    static int raw(ProductNavigationSection section) { return static_cast<int>(section); }
    static QString title(ProductNavigationSection section);
    static QString symbol(ProductNavigationSection section);
    // Screen recording has no page of its own, so the sidebar never lists it.
    static bool listed(ProductNavigationSection section) {
        return section != ProductNavigationSection::recording;
    }
    static std::vector<ProductNavigationSection> sidebarSections();
};

// The sidebar of sections: as wide as its widest button needs (136 to 196 points).
class ProductNavigationView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 136;
    static constexpr int maximumWidth = 196;

    ProductNavigationView(const QList<ActionButton*>& buttons, QWidget* content);
    ~ProductNavigationView() override;

    const QList<ActionButton*>& buttons() const { return buttons_; }
    int sidebarWidth() const { return width_; }
    // The width for buttons whose widest needs `widest` points (none without buttons).
    static int widthFor(std::optional<int> widest);
    void refreshMetrics();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateWidth();

    QList<ActionButton*> buttons_;
    int width_ = minimumWidth;
    std::vector<QUuid> observers_;
};

// The sidebar for `selected`; `act` runs the action of the section whose button was pressed.
ProductNavigationView* productNavigation(ProductNavigationSection selected,
                                         std::function<void(ProductNavigationSection)> act);

// The row of "File", "Edit", "View" and "Help" buttons; `menuFor` gives the menu a name opens (the main
// menu's top-level entry with that translated title), or null when there is none.
QWidget* productMenuRow(std::function<class QMenu*(const QString& translatedName)> menuFor);

// The frame of every workspace page: banner, command row, then the sidebar left of the content. With a
// home page as its content, a shell narrower than 720 points hosts the page's footer below the body.
class ProductWorkspaceShellView : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactWidth = 720;

    ProductWorkspaceShellView(QWidget* menus, QWidget* sidebar, QWidget* content, QWidget* advertisement);

    QWidget* body() const { return body_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* content() const { return content_; }
    bool hasWorkspaceFooter() const { return hasWorkspaceFooter_; }
    QWidget* footerSlot() const { return footerSlot_; }
    static bool isCompact(int width) { return width < compactWidth; }
    // Places the footer under the body (6 points below it) or takes it out of the shell's layout.
    void placeFooter(QWidget* footer);
    void releaseFooter(QWidget* footer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* sidebar_;
    QWidget* content_;
    QWidget* body_;
    QWidget* footerSlot_;
    QVBoxLayout* layout_;
    bool hasWorkspaceFooter_ = false;
};

// A fixed label bound to its English key, re-translated when the interface language changes.
class ProductPageLocalizedField {
public:
    QPointer<QLabel> field;
    QString key;

    // The labels under `root` (itself first, then depth first) whose text is the current translation of
    // one of `keys`, with the first key that matches. Editable fields are not labels and never match.
    static std::vector<ProductPageLocalizedField> collect(QWidget* root, const QStringList& keys);
    static void apply(const std::vector<ProductPageLocalizedField>& fields);
};

} // namespace zavo
