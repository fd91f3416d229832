#include "Workspace/ProductNavigation.h"

#include "Application/NotificationCenter.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/KitServices.h"
#include "Kit/ProductPage.h"
#include "Workspace/HomeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zavo {

std::optional<ProductNavigationSection> ProductNavigationInfo::fromRaw(int raw) {
    if (raw < 0 || raw > 7)
        return std::nullopt;
    return static_cast<ProductNavigationSection>(raw);
}

QString ProductNavigationInfo::title(ProductNavigationSection section) {
    switch (section) {
    case ProductNavigationSection::start:
        return QStringLiteral("Start");
    case ProductNavigationSection::screenshots:
        return QStringLiteral("Screenshots");
    case ProductNavigationSection::recording:
        return QStringLiteral("Screen recording");
    case ProductNavigationSection::clipboard:
        return QStringLiteral("Clipboard");
    case ProductNavigationSection::image:
        return QStringLiteral("Image editor");
    case ProductNavigationSection::desktop:
        return QStringLiteral("Desktop annotation");
    case ProductNavigationSection::settings:
        return QStringLiteral("Settings");
    case ProductNavigationSection::sharingAbout:
        return QStringLiteral("Share and about");
    }
    return {};
}

QString ProductNavigationInfo::symbol(ProductNavigationSection section) {
    switch (section) {
    case ProductNavigationSection::start:
        return QStringLiteral("house");
    case ProductNavigationSection::screenshots:
        return QStringLiteral("viewfinder");
    case ProductNavigationSection::recording:
        return QStringLiteral("video");
    case ProductNavigationSection::clipboard:
        return QStringLiteral("doc.on.clipboard");
    case ProductNavigationSection::image:
        return QStringLiteral("photo");
    case ProductNavigationSection::desktop:
        return QStringLiteral("display");
    case ProductNavigationSection::settings:
        return QStringLiteral("gearshape");
    case ProductNavigationSection::sharingAbout:
        return QStringLiteral("square.and.arrow.up");
    }
    return {};
}

std::vector<ProductNavigationSection> ProductNavigationInfo::sidebarSections() {
    std::vector<ProductNavigationSection> sections;
    for (int raw = 0; raw <= 7; ++raw)
        if (const auto section = fromRaw(raw); section && listed(*section))
            sections.push_back(*section);
    return sections;
}

// ---- Sidebar

ProductNavigationView::ProductNavigationView(const QList<ActionButton*>& buttons, QWidget* content)
    : buttons_(buttons) {
    setObjectName(QStringLiteral("product-sidebar"));
    pin(content, this, 0);
    setFixedWidth(width_);
    if (NotificationCenter* center = KitServices::current().center) {
        for (const char* name :
             {KitKeys::interfaceLanguageDidChange, KitKeys::defaultsDidChange,
              KitKeys::annotationToolbarPreferencesDidChange, KitKeys::productPreferencesDidChange})
            observers_.push_back(center->addObserver(QString::fromLatin1(name), nullptr, this,
                                                     [this](const Notification&) { refreshMetrics(); }));
    }
    refreshMetrics();
}

ProductNavigationView::~ProductNavigationView() {
    if (NotificationCenter* center = KitServices::current().center)
        for (const QUuid& token : observers_)
            center->removeObserver(token);
}

int ProductNavigationView::widthFor(std::optional<int> widest) {
    if (!widest)
        return minimumWidth;
    return std::clamp(*widest + 16, minimumWidth, maximumWidth);
}

void ProductNavigationView::refreshMetrics() {
    setAccessibleName(KitServices::current().tr(QStringLiteral("Tools")));
    updateWidth();
}

void ProductNavigationView::updateWidth() {
    std::optional<int> widest;
    for (ActionButton* button : buttons_)
        widest = std::max(widest.value_or(0), commandContentWidth(button));
    const int width = widthFor(widest);
    // Half-point changes would make the sidebar twitch with every re-measure.
    if (std::abs(width - width_) > 0) {
        width_ = width;
        setFixedWidth(width_);
    }
}

void ProductNavigationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateWidth();
}

ProductNavigationView* productNavigation(ProductNavigationSection selected,
                                         std::function<void(ProductNavigationSection)> act) {
    QList<ActionButton*> buttons;
    QList<QWidget*> views;
    for (const ProductNavigationSection section : ProductNavigationInfo::sidebarSections()) {
        auto* button = new ActionButton(ProductNavigationInfo::title(section),
                                        ProductNavigationInfo::symbol(section), [act, section] {
                                            if (act)
                                                act(section);
                                        });
        button->setObjectName(
            QStringLiteral("product-navigation-%1").arg(ProductNavigationInfo::raw(section)));
        button->setCommandRole(ActionButton::CommandRole::tool);
        button->setFlat(true);
        button->setCommandSelected(section == selected);
        button->setCommandToolTip(std::nullopt);
        button->setManagedFont(QFont::Medium);
        button->setWrapsCommandTitle(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons.append(button);
        views.append(button);
    }
    CommandStack* column = stack(views, true, 6);
    column->setFillsCrossAxis(true);
    QScrollArea* scrolling = productScrollingPage(column, 8);
    auto* surface = new ProductSurfaceView;
    pin(scrolling, surface, 0);
    return new ProductNavigationView(buttons, surface);
}

QWidget* productMenuRow(std::function<QMenu*(const QString&)> menuFor) {
    QList<QWidget*> buttons;
    for (const char* name : {"File", "Edit", "View", "Help"}) {
        const QString key = QString::fromLatin1(name);
        // The action needs the button it belongs to, which exists only once the action is made.
        auto self = std::make_shared<QPointer<ActionButton>>();
        auto* button = commandTextButton(key, QString(), [self, key, menuFor] {
            QPointer<ActionButton> weak = *self;
            if (!weak || !menuFor)
                return;
            if (QMenu* menu = menuFor(KitServices::current().tr(key)))
                menu->popup(weak->mapToGlobal(QPoint(0, weak->height() + 4)));
        });
        *self = button;
        button->setImage(QImage());
        button->setObjectName(QStringLiteral("product-menu-") + key.toLower());
        buttons.append(button);
    }
    return annotationRow(buttons, 6, false);
}

// ---- Shell

ProductWorkspaceShellView::ProductWorkspaceShellView(QWidget* menus, QWidget* sidebar, QWidget* content,
                                                     QWidget* advertisement)
    : sidebar_(sidebar), content_(content) {
    setObjectName(QStringLiteral("product-workspace-shell"));
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("product-workspace-body"));
    auto* bodyLayout = new QHBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(16);
    bodyLayout->addWidget(sidebar, 0);
    bodyLayout->addWidget(content, 1);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (advertisement)
        layout_->addWidget(advertisement);
    if (menus)
        layout_->addWidget(menus);
    layout_->addSpacing(12);
    layout_->addWidget(body_, 1);
    // The home page's footer, while the shell is narrow: 6 points below the body.
    footerSlot_ = new QWidget(this);
    footerSlot_->setObjectName(QStringLiteral("product-workspace-footer"));
    auto* slotLayout = new QVBoxLayout(footerSlot_);
    slotLayout->setContentsMargins(0, 6, 0, 0);
    slotLayout->setSpacing(0);
    footerSlot_->hide();
    layout_->addWidget(footerSlot_);
}

void ProductWorkspaceShellView::placeFooter(QWidget* footer) {
    if (footer->parentWidget() == footerSlot_)
        return;
    footer->setParent(footerSlot_);
    footerSlot_->layout()->addWidget(footer);
    footer->show();
    footerSlot_->show();
}

void ProductWorkspaceShellView::releaseFooter(QWidget* footer) {
    if (footer->parentWidget() != footerSlot_)
        return;
    footerSlot_->layout()->removeWidget(footer);
    footerSlot_->hide();
}

void ProductWorkspaceShellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    auto* home = qobject_cast<HomeView*>(content_);
    if (!home || width() <= 0)
        return;
    const bool compact = isCompact(width());
    if (compact == hasWorkspaceFooter_)
        return;
    hasWorkspaceFooter_ = compact;
    home->setFooterHost(compact ? this : nullptr);
}

// ---- Localized labels

std::vector<ProductPageLocalizedField> ProductPageLocalizedField::collect(QWidget* root,
                                                                          const QStringList& keys) {
    std::vector<ProductPageLocalizedField> fields;
    if (!root)
        return fields;
    if (auto* label = qobject_cast<QLabel*>(root)) {
        for (const QString& key : keys)
            if (label->text() == KitServices::current().tr(key)) {
                fields.push_back({label, key});
                break;
            }
    }
    for (QObject* child : root->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            auto more = collect(widget, keys);
            fields.insert(fields.end(), more.begin(), more.end());
        }
    return fields;
}

void ProductPageLocalizedField::apply(const std::vector<ProductPageLocalizedField>& fields) {
    for (const ProductPageLocalizedField& entry : fields)
        if (entry.field)
            entry.field->setText(KitServices::current().tr(entry.key));
}

} // namespace zavo
