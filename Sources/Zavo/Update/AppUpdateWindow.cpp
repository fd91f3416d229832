/*
 * Shows the update controller's state in a single scrolling window and turns button presses back
 * into calls on that controller. Nothing about the update is kept here: `refresh` rereads the
 * controller's state, release and installed copy, maps the state through
 * `AppUpdatePresentation::of`, and writes texts, colours, visibility and enablement in one pass.
 * The constructor builds the widgets with most labels still empty, so a `refresh` has to run
 * before the window is worth looking at. Command rows switch between side by side and stacked on
 * each refresh and each resize. Closing hides the window and cancels the running operation, so the
 * same object can be presented again.
 */
#include "Update/AppUpdateWindow.h"

#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/CommandStack.h"
#include "Kit/ProductPalette.h"
#include "Localization/Localizer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>
#include <algorithm>

namespace zavo {

namespace {

// English texts like this one double as lookup keys: `localized` hands them to the localizer at
// each refresh. This one serves both the title bar and the heading inside the page.
constexpr const char* updateWindowTitleKey = "App updates";
constexpr const char* updatePreviewKey = "Include preview releases";
// This desktop's package is the zip archive: the program with its installer beside it. The release
// description still lists the disk image for the other platform, never offered here.
constexpr const char* updateInstructionsKey =
    "The ZIP package holds Zavo.app with ZavoInstaller.app beside it. Unpacking the verified download "
    "shows its folder; start ZavoInstaller.app/Contents/bin/zavo-installer there to install. Save "
    "unfinished work before quitting the old app. Settings and history are kept; installation starts only "
    "when you choose it.";

// Returns a label without a parent, so the caller has to place it in a layout or stack that takes
// it over. `identifier` may be null for labels that need no object name. Sizes are in pixels, and
// the text can be selected with the mouse for copying.
QLabel* updateLabel(const char* identifier, bool wraps, int pixelSize = 13,
                    QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel;
    if (identifier)
        label->setObjectName(QString::fromLatin1(identifier));
    label->setWordWrap(wraps);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

// Depends on `state` alone, so equal states give equal presentations. Each case writes just what
// differs from the defaults and the standard detail. The switch has no default branch, so a new
// `Kind` needs its own case here or its status stays unset.
AppUpdatePresentation AppUpdatePresentation::of(const AppUpdateController::State& state) {
    using Kind = AppUpdateController::Kind;
    AppUpdatePresentation shown;
    shown.detail = QString::fromLatin1(standardDetail);
    switch (state.kind) {
    case Kind::idle:
        shown.status = QStringLiteral("Ready to check");
        break;
    case Kind::checking:
        shown.status = QStringLiteral("Checking updates…");
        shown.detail = QStringLiteral("Checking the official website. Your current edits stay open.");
        break;
    case Kind::current:
        shown.status = QStringLiteral("This app matches the published release");
        break;
    case Kind::available:
        shown.status = QStringLiteral("An update is available");
        break;
    // Turning downloads off here matters because a release is normally held in this state, and
    // `refresh` enables the ZIP button whenever a release exists and downloads are allowed.
    case Kind::olderPublished:
        shown.status = QStringLiteral("This app is newer than the published release");
        shown.detail = QStringLiteral(
            "The website may have switched to an earlier release. This app will not be downgraded.");
        shown.downloadsAllowed = false;
        break;
    case Kind::identityUnavailable:
        shown.status = QStringLiteral("Version matches; contents could not be compared");
        shown.detail =
            QStringLiteral("The website needs the app content fingerprint to compare builds with the "
                           "same version. No installed state is assumed.");
        break;
    case Kind::unavailable:
        shown.status = QStringLiteral("No release is published for this update channel");
        shown.detail = QStringLiteral("Try the other channel or check again after a release is published.");
        shown.downloadsAllowed = false;
        break;
    case Kind::downloading:
        shown.status = QStringLiteral("Downloading…");
        shown.cancelVisible = shown.progressVisible = true;
        break;
    case Kind::verifying:
        shown.status = QStringLiteral("Verifying download…");
        shown.cancelVisible = shown.progressVisible = true;
        break;
    case Kind::verified:
        shown.status = QStringLiteral("Download verified and saved");
        // An empty detail is a signal to `refresh`, which then shows the path of the verified file
        // instead of a sentence.
        shown.detail.reset();
        shown.verifiedVisible = true;
        break;
    case Kind::cancelled:
        shown.status = QStringLiteral("Download cancelled");
        break;
    case Kind::failed:
        shown.status = QStringLiteral("Update could not be completed");
        // The message is English and goes through `localized` like the fixed texts, so it also
        // acts as a translation key.
        shown.detail = state.message;
        shown.failed = true;
        break;
    }
    // Runs after the switch so that it overrides whatever the case chose. While checking,
    // downloading or verifying, neither a new check nor another download can be started. Checking
    // leaves `cancelVisible` alone, so the cancel button is tied to downloading and verifying;
    // closing the window still cancels a check.
    if (state.isBusy())
        shown.checkEnabled = shown.downloadsAllowed = false;
    return shown;
}

AppUpdateWindow::AppUpdateWindow(AppUpdateController& controller)
    : QWidget(nullptr, Qt::Window), controller_(controller) {
    // The controller holds this window in a `unique_ptr`, so Qt must not delete it on close; that
    // would leave the owner with a dangling pointer. The second attribute keeps this window from
    // counting when Qt decides whether the last window has closed and the application should quit.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(620, 660);
    setMinimumSize(540, 600);

    heading_ = updateLabel(nullptr, false, 23, QFont::Bold);
    status_ = updateLabel("update-status", true, 17, QFont::DemiBold);
    detail_ = updateLabel("update-detail", true);
    current_ = updateLabel("update-current", true);
    remote_ = updateLabel("update-release", true);
    instructions_ = updateLabel("update-instructions", true, 12);
    storeNote_ = updateLabel(nullptr, true, 12);

    preview_ = new QCheckBox;
    preview_->setObjectName(QStringLiteral("update-preview"));
    // `clicked` fires for user action but not for `setChecked`, so when `refresh` writes the
    // stored preference into the box it does not call back into the controller.
    connect(preview_, &QCheckBox::clicked, this, [this](bool on) { controller_.setIncludePreview(on); });

    // The button callbacks hold a plain pointer. That is sound because the controller owns the
    // window and therefore outlives its buttons.
    AppUpdateController* owner = &controller_;
    const auto button = [](ActionButton* made, const char* identifier) {
        if (identifier)
            made->setObjectName(QString::fromLatin1(identifier));
        return made;
    };
    checkButton_ = button(commandTextButton(QStringLiteral("Check updates"),
                                            QStringLiteral("arrow.clockwise"), [owner] { owner->check(); }),
                          "update-check");
    zipButton_ =
        button(commandTextButton(QStringLiteral("Download ZIP package"), QStringLiteral("arrow.down.to.line"),
                                 [owner] { owner->chooseDownload(QStringLiteral("zip")); }),
               "update-zip");
    cancelButton_ = button(commandTextButton(QStringLiteral("Cancel download"), QStringLiteral("xmark"),
                                             [owner] { owner->cancel(); }),
                           "update-cancel");
    revealButton_ = button(commandTextButton(QStringLiteral("Show verified download"),
                                             QStringLiteral("folder"), [owner] { owner->revealVerified(); }),
                           "update-reveal");
    openButton_ = button(commandTextButton(QStringLiteral("Unpack verified download"),
                                           QStringLiteral("arrow.up.forward.square"),
                                           [owner] { owner->openVerified(); }),
                         "update-open");
    storeButton_ =
        button(commandTextButton(QStringLiteral("Open store page"), QStringLiteral("arrow.up.forward.square"),
                                 [owner] { owner->openStore(); }),
               nullptr);

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(heading_);
    headerLayout->addStretch(1);
    headerLayout->addWidget(checkButton_);

    auto* versions = new QWidget;
    auto* versionsLayout = new QVBoxLayout(versions);
    versionsLayout->setContentsMargins(0, 0, 0, 0);
    versionsLayout->setSpacing(5);
    versionsLayout->addWidget(current_);
    versionsLayout->addWidget(remote_);

    downloadStack_ = new CommandStack(Qt::Horizontal, rowSpacing);
    downloadStack_->addArrangedView(zipButton_);
    finalStack_ = new CommandStack(Qt::Horizontal, rowSpacing);
    finalStack_->addArrangedView(revealButton_);
    finalStack_->addArrangedView(openButton_);
    storeStack_ = new CommandStack(Qt::Horizontal, rowSpacing);
    storeStack_->addArrangedView(storeButton_);
    storeStack_->addArrangedView(storeNote_);

    notes_ = new QTextEdit;
    notes_->setAcceptRichText(false);
    notes_->setReadOnly(true);
    // Must follow `setReadOnly`, which replaces the interaction flags with its own set. These
    // flags let the notes be selected and copied with mouse or keyboard.
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    notes_->setFixedHeight(156);
    QFont notesFont = notes_->font();
    notesFont.setPixelSize(13);
    notes_->setFont(notesFont);
    notes_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    notes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    progress_ = new QProgressBar;
    // A thousand steps move the bar in tenths of a percent. `setProgress` multiplies by the same
    // number, so the two must change together.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);

    auto* document = new QWidget;
    auto* main = new QVBoxLayout(document);
    main->setContentsMargins(margin, margin, margin, margin);
    main->setSpacing(14);
    for (QWidget* row : {header, versions})
        main->addWidget(row);
    main->addWidget(preview_, 0, Qt::AlignLeft);
    // The order of this list is the order on the page. Hidden rows take no space in the layout, so
    // showing the progress bar or the final row pushes the rows below it down.
    for (QWidget* row : std::initializer_list<QWidget*>{status_, detail_, progress_, notes_, downloadStack_,
                                                        finalStack_, storeStack_, instructions_})
        main->addWidget(row);
    main->addWidget(cancelButton_, 0, Qt::AlignLeft);
    main->addStretch(1);

    contentScroll_ = new QScrollArea;
    contentScroll_->setObjectName(QStringLiteral("update-page-scroll"));
    contentScroll_->setFrameShape(QFrame::NoFrame);
    // Makes the page follow the viewport's width so that wrapping labels reflow. With the
    // horizontal scroll bar off, a page of fixed width would be cut off in a narrow window. The
    // scroll area takes ownership of `document`.
    contentScroll_->setWidgetResizable(true);
    contentScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentScroll_->setWidget(document);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(contentScroll_);

    // Centres the window in the area left free by taskbars, and relies on the size set by `resize`
    // above. With a free area of 1920 by 1080 at the origin, its centre (959, 539) minus the
    // window's (309, 329) gives (650, 210). Without a screen the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

AppUpdateWindow::~AppUpdateWindow() = default;

QString AppUpdateWindow::localized(const QString& key) const {
    return controller_.localizer().string(key);
}

// Puts the label first, then one bullet per note, with a blank line between items. Label "A" with
// notes "x" and "y" gives "A", "• x" and "• y" as three paragraphs. No label and no notes give an
// empty string.
QString AppUpdateWindow::notesText(const AppUpdateRelease& release) {
    QStringList items;
    if (!release.label.empty())
        items.append(QString::fromStdString(release.label));
    for (const std::string& note : release.notes)
        items.append(QStringLiteral("• ") + QString::fromStdString(note));
    return items.join(QStringLiteral("\n\n"));
}

// Rewrites everything on each call, so it can be repeated at will and needs no knowledge of what
// changed. The controller must have a localizer, because `localizer()` dereferences its pointer
// unchecked.
void AppUpdateWindow::refresh() {
    const auto& state = controller_.state();
    const auto& release = controller_.release();
    const auto& installed = controller_.installed();
    const AppUpdatePresentation shown = AppUpdatePresentation::of(state);

    setWindowTitle(localized(QString::fromLatin1(updateWindowTitleKey)));
    heading_->setText(localized(QString::fromLatin1(updateWindowTitleKey)));
    preview_->setText(localized(QString::fromLatin1(updatePreviewKey)));

    status_->setText(localized(shown.status));
    const ProductColors colors = ProductPalette::colors(this);
    // Changes one colour role in a copy of the label's own palette and leaves the other roles as
    // they were. Colours are fetched again on each refresh rather than stored.
    const auto tint = [](QLabel* label, const QColor& colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    };
    tint(status_, shown.failed ? QColor(255, 59, 48) : colors.label);
    for (QLabel* secondary : {detail_, instructions_, storeNote_})
        tint(secondary, colors.secondaryLabel);
    detail_->setText(shown.detail ? localized(*shown.detail) : controller_.verifiedURL().value_or(QString()));

    const QString separator = QStringLiteral(" · ");
    // Three sources in falling order of detail: the installed copy's description, such as "1.2 ·
    // Build 34", then the bare version from `bundleVersion`, then a dash. The hook itself may be
    // unset, and it may also return nothing.
    QString installedValue = QStringLiteral("—");
    if (installed)
        installedValue = QString::fromStdString(installed->version) + separator + QStringLiteral("Build ") +
                         QString::number(installed->build);
    else if (const auto& bundleVersion = controller_.environment().bundleVersion)
        installedValue = bundleVersion().value_or(installedValue);
    current_->setText(localized(QStringLiteral("Installed version")) + QStringLiteral(": ") + installedValue);
    QString remoteValue = QStringLiteral("—");
    if (release)
        remoteValue = QString::fromStdString(release->version) + separator + QStringLiteral("Build ") +
                      QString::number(release->build) + separator +
                      localized(release->channel == "preview" ? QStringLiteral("Preview release")
                                                              : QStringLiteral("Stable release"));
    remote_->setText(localized(QStringLiteral("Published version")) + QStringLiteral(": ") + remoteValue);
    setNotes(release ? notesText(*release) : QString());

    checkButton_->setCommandEnabled(shown.checkEnabled);
    // Locked together with the check button, so the channel cannot be switched from here while an
    // operation runs.
    preview_->setEnabled(shown.checkEnabled);
    preview_->setChecked(controller_.includesPreview());
    const bool downloads = release && shown.downloadsAllowed;
    zipButton_->setCommandEnabled(downloads);

    // The store row depends on the release alone, not on the state, so it stays visible during a
    // download or after a failure as long as the release is held.
    const bool store = release && release->storeURL;
    finalStack_->setVisible(shown.verifiedVisible);
    storeStack_->setVisible(store);
    revealButton_->setVisible(shown.verifiedVisible);
    openButton_->setVisible(shown.verifiedVisible);
    cancelButton_->setVisible(shown.cancelVisible);
    storeButton_->setVisible(store);
    storeNote_->setVisible(store);
    storeNote_->setText(
        localized(release && release->storeTemporary
                      ? QStringLiteral("This is a temporary store link, not the official upgrade page.")
                      : QStringLiteral("Open the product's store page.")));

    progress_->setVisible(shown.progressVisible);
    // Verification has no measured progress of its own here, so the bar is simply shown full;
    // other states use the controller's fraction.
    setProgress(state.kind == AppUpdateController::Kind::verifying ? 1.0 : controller_.fraction());
    instructions_->setText(localized(QString::fromLatin1(updateInstructionsKey)));
    layoutCommandRows();
}

// Takes the notes as plain text, so markup inside a release note appears literally. An empty
// string clears the notes of an earlier release.
void AppUpdateWindow::setNotes(const QString& text) {
    notes_->setPlainText(text);
    // Replacing the text resets the document's frame to one margin on every side; the notes keep wider
    // sides than top and bottom.
    QTextFrameFormat frame = notes_->document()->rootFrame()->frameFormat();
    frame.setLeftMargin(notesSideInset);
    frame.setRightMargin(notesSideInset);
    frame.setTopMargin(notesEndInset);
    frame.setBottomMargin(notesEndInset);
    notes_->document()->rootFrame()->setFrameFormat(frame);
}

void AppUpdateWindow::setProgress(double fraction) {
    // Clamps first, so out-of-range fractions end at 0 or 1000, then truncates: 0.4567 becomes
    // 456.
    progress_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
}

bool AppUpdateWindow::previewChecked() const {
    return preview_->isChecked();
}

void AppUpdateWindow::present(bool withoutActivation) {
    // Has to be set before `show`, which reads it. It is written on every call, so one quiet
    // presentation does not carry over to the next ordinary one.
    setAttribute(Qt::WA_ShowWithoutActivating, withoutActivation);
    // Brought forward means brought back from the taskbar too.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    if (!withoutActivation)
        activateWindow();
}

// Compares the row with the page width inside both margins. A row that fits exactly stays
// horizontal, and the floor of 1 keeps the limit positive for very narrow widths.
bool AppUpdateWindow::stacksRow(int width, int neededWidth) {
    return neededWidth > std::max(width - 2 * margin, 1);
}

// Adds the views' preferred widths and one gap. That is exact for the two buttons of the final row
// and one gap generous for the single ZIP button; a row of three would need a second gap counted.
// Views already destroyed read as null and are skipped.
int AppUpdateWindow::neededWidth(const CommandStack* row) {
    int needed = row->spacing();
    for (const QPointer<QWidget>& view : row->arrangedViews())
        if (view)
            needed += view->sizeHint().width();
    return needed;
}

void AppUpdateWindow::layoutCommandRows() {
    // The store row is left out: it pairs its button with a wrapping note, which can give way in
    // width. Equal widths are applied only side by side.
    for (CommandStack* row : {downloadStack_, finalStack_}) {
        const bool stacked = stacksRow(width(), neededWidth(row));
        row->setOrientation(stacked ? Qt::Vertical : Qt::Horizontal);
        row->setDistributesEqually(!stacked);
    }
}

void AppUpdateWindow::closeEvent(QCloseEvent* event) {
    // The window stays with its controller; closing only stops what runs.
    event->ignore();
    hide();
    controller_.cancel();
}

void AppUpdateWindow::resizeEvent(QResizeEvent* event) {
    // By the time this runs, `width()` already returns the new size, so the rows are judged
    // against the width they will really get.
    QWidget::resizeEvent(event);
    layoutCommandRows();
}

} // namespace zavo
