#include "Settings/SettingsController.h"

#include "Application/NotificationCenter.h"
#include "Foundation/DefaultsStore.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"
#include "Localization/Localizer.h"
#include "Settings/LoginItemMonitor.h"
#include "Settings/SettingsCategoryNavigation.h"
#include "Settings/SettingsControls.h"
#include "Settings/ShortcutRecorderController.h"
#include "Workspace/InterfaceAppearance.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(settingsLog, "zavo.settings")

namespace zavo {

namespace {

// The root of a page and of its scrolling document. Qt lays out from the top left already.
class SettingsContent : public QWidget {
public:
    explicit SettingsContent(QWidget* parent = nullptr) : QWidget(parent) {}
};

// The workspace page that carries the settings content. It gives the content back to nobody when it goes,
// so the next showing finds the same container.
class SettingsPageHolder : public QWidget {
public:
    SettingsPageHolder() {
        setObjectName(QStringLiteral("settings-page-holder"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~SettingsPageHolder() override {
        if (content_ && content_->parentWidget() == this) {
            content_->hide();
            content_->setParent(nullptr);
        }
    }
    void hold(QWidget* content) {
        content_ = content;
        layout()->addWidget(content);
        content->show();
    }

private:
    QPointer<QWidget> content_;
};

QString symbolOf(SettingsController::Category category) {
    switch (category) {
    case SettingsController::Category::general:
        return QStringLiteral("slider.horizontal.3");
    case SettingsController::Category::shortcuts:
        return QStringLiteral("keyboard");
    case SettingsController::Category::appearance:
        return QStringLiteral("paintpalette");
    case SettingsController::Category::output:
        return QStringLiteral("square.and.arrow.down");
    case SettingsController::Category::privacy:
        return QStringLiteral("hand.raised");
    }
    return {};
}

// A text field's window holds a sheet (a window-modal dialog of its own).
bool hasSheet(const QWidget* window) {
    if (!window)
        return false;
    for (const QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            return true;
    return false;
}

} // namespace

const std::vector<SettingsController::Category>& SettingsController::categories() {
    static const std::vector<Category> all{Category::general, Category::shortcuts, Category::appearance,
                                           Category::output, Category::privacy};
    return all;
}

QString SettingsController::rawValue(Category category) {
    switch (category) {
    case Category::general:
        return QStringLiteral("General");
    case Category::shortcuts:
        return QStringLiteral("Shortcuts");
    case Category::appearance:
        return QStringLiteral("Appearance");
    case Category::output:
        return QStringLiteral("Output");
    case Category::privacy:
        return QStringLiteral("Privacy");
    }
    return {};
}

std::optional<SettingsController::Category> SettingsController::category(const QString& raw) {
    for (Category candidate : categories())
        if (rawValue(candidate) == raw)
            return candidate;
    return std::nullopt;
}

SettingsController::SettingsController(SettingsServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    pageContent_ = new QWidget;
    pageContent_->setObjectName(QStringLiteral("settings-page-content"));
    auto* layout = new QVBoxLayout(pageContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    if (services_.center) {
        QPointer<SettingsController> self(this);
        const auto changed = [self](const Notification&) {
            if (self)
                self->languageChanged();
        };
        observers_.push_back(services_.center->addObserver(
            QString::fromLatin1(Localizer::interfaceLanguageDidChange), nullptr, this, changed));
        observers_.push_back(services_.center->addObserver(
            QString::fromLatin1(LoginItemAuthorizationMonitor::didChangeNotification), nullptr, this,
            changed));
    }
    if (services_.defaults)
        applyAppearance(*services_.defaults);
}

SettingsController::~SettingsController() {
    if (services_.center)
        for (const QUuid& token : observers_)
            services_.center->removeObserver(token);
    stopRecording();
    delete initializationProgress_.data();
    delete pageContent_.data();
}

QWidget* SettingsController::makePageHolder() {
    return new SettingsPageHolder;
}

void SettingsController::placePage(QWidget* holder) {
    if (auto* own = dynamic_cast<SettingsPageHolder*>(holder))
        own->hold(pageContent_);
}

void SettingsController::setWindow(QWidget* window) {
    if (window_ == window)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

bool SettingsController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.data()) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            windowDidBecomeKey();
            break;
        case QEvent::WindowDeactivate:
            windowDidResignKey();
            break;
        case QEvent::Close:
            windowWillClose();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

QString SettingsController::tr(const QString& key) const {
    return services_.localizer ? services_.localizer->string(key) : key;
}

void SettingsController::toast(const QString& message,
                               std::optional<TransientToastContent::Kind> kind) const {
    if (services_.toast)
        services_.toast(message, kind);
}

void SettingsController::report(std::exception_ptr failure) const {
    if (services_.error)
        services_.error(failure);
}

void SettingsController::post(const char* name) const {
    if (services_.center)
        services_.center->post(QString::fromLatin1(name));
}

// ---- Editing

bool SettingsController::finishEditing() {
    if (!window_)
        return true;
    QWidget* focus = window_->focusWidget();
    if (focus && fieldHasMarkedText(focus)) {
        toast(QString::fromLatin1(composingMessage));
        return false;
    }
    // Giving up the focus commits the field and ends its editing, which validates it first.
    if (focus && qobject_cast<QLineEdit*>(focus))
        focus->clearFocus();
    return true;
}

void SettingsController::stopRecording() {
    if (shortcutRecorder_ && !shortcutRecorder_->finished())
        shortcutRecorder_->finish();
    shortcutRecorder_ = nullptr;
}

bool SettingsController::canLeave() {
    if (initializing_ || !finishEditing())
        return false;
    stopRecording();
    return true;
}

void SettingsController::watchField(QLineEdit* field) {
    QPointer<SettingsController> self(this);
    connect(field, &QLineEdit::editingFinished, this, [self, field = QPointer<QLineEdit>(field)] {
        if (!self || !field)
            return;
        SettingsControls::EditingFields fields;
        fields.numericKeys = self->numericKeys_;
        fields.editorFields = self->editorFields_;
        SettingsControls::editingDidEnd(
            field, fields,
            [self](QLineEdit* edited, const QString& key) {
                if (self)
                    self->validateNumber(edited, key);
            },
            [self](QLineEdit* edited, const QString& tool) {
                if (self)
                    self->validateEditorKey(edited, tool);
            });
    });
}

void SettingsController::selectCategory(Category category) {
    if (initializing_ || category == category_)
        return;
    if (!finishEditing())
        return;
    stopRecording();
    category_ = category;
    rebuild();
}

void SettingsController::languageChanged() {
    if (window_ && finishEditing())
        rebuild();
}

void SettingsController::windowWillClose() {
    stopRecording();
}

void SettingsController::windowDidResignKey() {
    if (hasSheet(window_))
        return;
    stopRecording();
}

void SettingsController::applyAppearance(const DefaultsStore& defaults) {
    interfaceAppearance::apply(interfaceAppearance::stored(defaults));
}

// ---- The frame

QLabel* SettingsController::wrappingLabel(const QString& text, int pixelSize, bool secondary) const {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setWordWrap(true);
    // As narrow as the page needs; its height follows the width it gets.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->setMinimumWidth(1);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QWidget* SettingsController::separator() const {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}

void SettingsController::heading(const QString& title) {
    auto* surface = new ProductSurfaceView;
    QString suffix = title.toLower();
    suffix.replace(QLatin1Char(' '), QLatin1Char('-'));
    surface->setObjectName(QStringLiteral("settings-section-") + suffix);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* label = new QLabel(tr(title));
    QFont font = label->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setWordWrap(true);
    column->addWidget(label);
    QVBoxLayout* destination = pageStack_;
    if (category_ == Category::general) {
        if (title == QLatin1String("General") || title == QLatin1String("App access"))
            destination = leftColumn_;
        else if (title != QLatin1String("Initialize APP settings"))
            destination = rightColumn_;
    }
    // The columns space their sections themselves, so that their flexible tails add no gap.
    if (destination != pageStack_.data() && destination->count() > 0)
        destination->addSpacing(14);
    destination->addWidget(surface);
    section_ = column;
}

void SettingsController::add(QWidget* view) {
    QVBoxLayout* destination = section_ ? section_.data() : pageStack_.data();
    destination->addWidget(view);
}

void SettingsController::note(const QString& text) {
    add(wrappingLabel(tr(text), 12, true));
}

void SettingsController::action(ActionButton* button) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    add(line);
}

void SettingsController::rebuild() {
    stopRecording();
    if (!window_)
        return;
    hotKeyLabels_.clear();
    recordButtons_.clear();
    disableButtons_.clear();
    editorFields_.clear();
    numericKeys_.clear();
    restoreGlobalButton_ = nullptr;
    restoreEditorButton_ = nullptr;
    startupWarning_ = nullptr;
    status_ = nullptr;
    outputSettings_ = nullptr;
    presetPopup_ = nullptr;
    presetNames_.clear();
    capacityEntries_ = nullptr;
    capacityMiB_ = nullptr;
    // Nothing of the previous page survives. It is deleted later: the button that asked for the rebuild
    // may still be running inside it.
    for (QWidget* child : pageContent_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        pageContent_->layout()->removeWidget(child);
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    buildFrame();
    qCInfo(settingsLog) << "settings page built:" << rawValue(category_);
    emit rebuilt();
}

void SettingsController::buildFrame() {
    auto* root = new SettingsContent;
    root->setObjectName(QStringLiteral("settings-root"));
    pageContent_->layout()->addWidget(root);
    auto* stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    // Header.
    auto* title = new QLabel(tr(QStringLiteral("Settings")));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QPointer<SettingsController> self(this);
    ActionButton* guide =
        commandTextButton(QStringLiteral("Permissions and setup"), QStringLiteral("lock.shield"), [self] {
            if (self && self->finishEditing() && self->services_.showAuthorizationGuide)
                self->services_.showAuthorizationGuide();
        });
    guide->setObjectName(QStringLiteral("settings-authorization-guide"));
    guide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* header = new ProductAdaptiveRow({title, guide}, 12);
    header->setObjectName(QStringLiteral("settings-heading"));
    stack->addWidget(header);

    // Navigation.
    QList<ActionButton*> buttons;
    for (Category category : categories()) {
        ActionButton* button = commandTextButton(rawValue(category), symbolOf(category), [self, category] {
            if (self)
                self->selectCategory(category);
        });
        button->setCommandRole(ActionButton::CommandRole::tool);
        const bool selected = category == category_;
        button->setCommandSelected(selected);
        button->setProperty("accessibilityValue", selected);
        button->setCommandToolTip(std::nullopt);
        button->setObjectName(QStringLiteral("settings-category-") + rawValue(category).toLower());
        buttons.append(button);
    }
    auto* navigation = new SettingsCategoryNavigation(buttons);
    auto* navigationSurface = new ProductSurfaceView;
    navigationSurface->setObjectName(QStringLiteral("settings-navigation"));
    auto* navigationLayout = new QVBoxLayout(navigationSurface);
    navigationLayout->setContentsMargins(6, 6, 6, 6);
    navigationLayout->addWidget(navigation);
    stack->addWidget(navigationSurface);

    // The scrolling page.
    auto* scroll = new VerticalPageScrollArea;
    scroll->setObjectName(QStringLiteral("settings-page-") + rawValue(category_).toLower());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* document = new SettingsContent;
    document->setAutoFillBackground(false);
    auto* documentLayout = new QVBoxLayout(document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    auto* page = new QWidget;
    auto* pageStack = new QVBoxLayout(page);
    pageStack->setContentsMargins(0, 0, 0, 0);
    pageStack->setSpacing(18);
    documentLayout->addWidget(page);
    documentLayout->addStretch(1);
    scroll->setWidget(document);
    // The scroll area fills its document by default: the page's own background must show through.
    document->setAutoFillBackground(false);
    stack->addWidget(scroll, 1);
    pageStack_ = pageStack;
    pageWidget_ = page;
    section_ = nullptr;
    leftColumn_ = nullptr;
    rightColumn_ = nullptr;

    // The note every page starts with.
    auto* noteSurface = new ProductSurfaceView;
    auto* noteLayout = new QVBoxLayout(noteSurface);
    noteLayout->setContentsMargins(12, 12, 12, 12);
    noteLayout->addWidget(wrappingLabel(
        tr(QStringLiteral("Shared settings update active tasks and are saved for future tasks.")), 12, true));
    pageStack->addWidget(noteSurface);

    QWidget* left = nullptr;
    QWidget* right = nullptr;
    if (category_ == Category::general) {
        left = new QWidget;
        right = new QWidget;
        for (QWidget* column : {left, right}) {
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        leftColumn_ = qobject_cast<QVBoxLayout*>(left->layout());
        rightColumn_ = qobject_cast<QVBoxLayout*>(right->layout());
        auto* columns = new ProductAdaptiveColumns({left, right}, 14, 700);
        columns->setObjectName(QStringLiteral("settings-general-columns"));
        pageStack->addWidget(columns);
    }

    switch (category_) {
    case Category::general:
        buildGeneral();
        break;
    case Category::shortcuts:
        buildShortcuts();
        break;
    case Category::appearance:
        buildAppearance();
        break;
    case Category::output:
        buildOutput();
        break;
    case Category::privacy:
        buildPrivacy();
        break;
    }

    // The columns stay top-aligned when their heights differ; nothing separates a tail from the view
    // above it.
    for (QVBoxLayout* column : {leftColumn_.data(), rightColumn_.data()}) {
        if (!column)
            continue;
        auto* tail = new QWidget;
        tail->setObjectName(QStringLiteral("settings-column-tail"));
        tail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        column->addWidget(tail, 1);
    }
    section_ = nullptr;
    root->show();
    scroll->verticalScrollBar()->setValue(0);
}

} // namespace zavo
