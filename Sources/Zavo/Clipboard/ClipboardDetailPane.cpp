/*
 * Builds the widgets that preview one clipboard record and fills them on demand. The constructor
 * lays the widgets out once and leaves the heading and placeholder wording to refreshLanguage().
 * After that, show() switches between placeholder and record, then passes the record to
 * showFacts() for the labels and to showContent() for the text or image. Images arrive later
 * through a callback from the service, so previewToken_ and previewCancellation_ mark which
 * request is current, and cancelPreview() retires it. The buttons do no work themselves: they emit
 * signals, and show() decides which are visible and enabled.
 */
#include "Clipboard/ClipboardDetailPane.h"

#include "Clipboard/ClipboardAdaptiveControls.h"
#include "Clipboard/ClipboardPageWidgets.h"
#include "Clipboard/ClipboardRecordText.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/ProductPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextOption>
#include <QVBoxLayout>

namespace zavo {

namespace {

// Looking for word boundaries in one line of a megabyte (a copied blob without spaces) would hold the
// window for a minute; such a line is broken anywhere instead.
bool hasVeryLongLine(const QString& text) {
    constexpr qsizetype longest = 10'000;
    // Counts UTF-16 units since the last newline. A line of exactly 10,000 still passes; the
    // 10,001st unit ends the scan at once, so a huge blob is not read to its end.
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c == QLatin1Char('\n') ? 0 : run + 1;
        if (run > longest)
            return true;
    }
    return false;
}

} // namespace

ClipboardDetailPane::ClipboardDetailPane(ClipboardHistoryService& service, bool taskImport, QObject* parent)
    : QObject(parent), service_(service), isTaskImport_(taskImport) {
    // The callbacks below live in buttons that belong to the widget tree, not to this object, so
    // they may still exist after it is gone. The QPointer turns them into no-ops then.
    QPointer<ClipboardDetailPane> self(this);
    // Qt signals are ordinary member functions, so calling one through a member pointer emits it.
    // This lets one helper serve all five buttons.
    auto emitting = [self](void (ClipboardDetailPane::*signal)()) {
        return [self, signal] {
            if (self)
                emit(self.data()->*signal)();
        };
    };
    previewHeading_ = clipboardPage::label(nullptr, 13, QFont::DemiBold, false);
    detailEmpty_ = clipboardPage::label("clipboard-empty-detail", 13, QFont::Normal, true);
    detailEmpty_->setAlignment(Qt::AlignCenter);
    detailTitle_ = clipboardPage::label("clipboard-detail-title", 17, QFont::DemiBold, false);
    detailMetadata_ = clipboardPage::label("clipboard-detail-metadata", 11, QFont::Normal, true);
    detailTags_ = clipboardPage::label("clipboard-detail-tags", 12, QFont::Normal, true);
    // Caps long titles and tag lists at two lines so that they cannot push the preview down. With
    // a line spacing of 20 the cap is 42 pixels; it is computed once, from the font the label has
    // here.
    for (QLabel* limited : {detailTitle_, detailMetadata_, detailTags_})
        limited->setMaximumHeight(limited->fontMetrics().lineSpacing() * 2 + 2);
    textPreview_ = new QPlainTextEdit;
    textPreview_->setObjectName(QStringLiteral("clipboard-text-preview"));
    textPreview_->setReadOnly(true);
    // Has to follow setReadOnly(), which replaces the interaction flags with its own set. In the
    // other order, selecting by keyboard would be lost.
    textPreview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textPreview_->setFrameShape(QFrame::NoFrame);
    textPreview_->viewport()->setAutoFillBackground(false);
    textPreview_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    {
        QFont font = textPreview_->font();
        font.setPixelSize(14);
        textPreview_->setFont(font);
        textPreview_->document()->setDocumentMargin(12);
    }
    imagePreview_ = new ClipboardImagePreview;
    imagePreview_->setObjectName(QStringLiteral("clipboard-image-preview"));
    previewNotice_ = clipboardPage::label(nullptr, 13, QFont::Normal, true);
    previewNotice_->setAlignment(Qt::AlignCenter);
    auto* previewBox = new ProductSurfaceView;
    previewBox->setObjectName(QStringLiteral("clipboard-content-preview"));
    // The fixed height keeps the buttons below in place when the focus moves between short texts,
    // long texts and images.
    previewBox->setFixedHeight(180);
    {
        // Text, image and notice are stacked in one grid cell. The notice is added last, so it
        // lies on top of the image while that loads.
        auto* layout = new QGridLayout(previewBox);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* textHolder = new QWidget;
        pin(textPreview_, textHolder, 1);
        auto* imageHolder = new QWidget;
        pin(imagePreview_, imageHolder, 12);
        auto* noticeHolder = new QWidget;
        pin(previewNotice_, noticeHolder, 20);
        // Without this the notice's holder, which covers the whole cell, would swallow clicks and
        // wheel turns meant for the preview beneath it.
        noticeHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(textHolder, 0, 0);
        layout->addWidget(imageHolder, 0, 0);
        layout->addWidget(noticeHolder, 0, 0);
    }
    copyButton_ = clipboardPage::primary("Copy again", "doc.on.doc", "clipboard-copy-focused",
                                         emitting(&ClipboardDetailPane::copyRequested));
    editButton_ = clipboardPage::text("Edit", "pencil", "clipboard-edit-focused",
                                      emitting(&ClipboardDetailPane::editRequested));
    replaceButton_ =
        clipboardPage::text("Replace image…", "arrow.triangle.2.circlepath", "clipboard-replace-image",
                            emitting(&ClipboardDetailPane::replaceRequested));
    insertButton_ = clipboardPage::text("Insert into text tool", "text.cursor", "clipboard-insert-text",
                                        emitting(&ClipboardDetailPane::insertRequested));
    annotateImageButton_ =
        clipboardPage::text("Annotate in image editor", "photo.badge.plus", "clipboard-annotate-image",
                            emitting(&ClipboardDetailPane::annotateRequested));
    QList<QWidget*> detailViews{detailTitle_, detailMetadata_, detailTags_, previewBox};
    // The picker gets no command rows, though the buttons are still created because show()
    // addresses them without a null check. Every setVisible() there includes !isTaskImport_; a
    // button outside any layout could otherwise appear as a window of its own.
    if (!isTaskImport_)
        detailViews << clipboardPage::row({copyButton_, insertButton_, annotateImageButton_})
                    << clipboardPage::row({editButton_, replaceButton_});
    detail_ = clipboardPage::vertical(detailViews, 8);
    auto* detailContainer = new QWidget;
    // Keeps room for the placeholder, which shares the single cell with the record view, so the
    // pane does not collapse when no record is focused.
    detailContainer->setMinimumHeight(300);
    {
        auto* layout = new QGridLayout(detailContainer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(detail_, 0, 0, Qt::AlignTop);
        auto* centred = new QWidget;
        auto* inner = new QHBoxLayout(centred);
        inner->setContentsMargins(20, 0, 20, 0);
        detailEmpty_->setMaximumWidth(350);
        inner->addWidget(detailEmpty_, 0, Qt::AlignCenter);
        layout->addWidget(centred, 0, 0);
        // Shown and hidden as a whole: left standing over the record, it would take the clicks meant for
        // its buttons.
        detailEmptyArea_ = centred;
    }
    auto* previewStack = clipboardPage::vertical({previewHeading_, detailContainer}, 10);
    // Index 1 is detailContainer, which takes all spare height while the heading keeps its own.
    // The cast relies on vertical() having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(previewStack->layout())->setStretch(1, 1);
    pane_ = clipboardPage::surface(previewStack, "clipboard-preview-pane", 12);
}

// An overload beside the tr(const char*) that Q_OBJECT declares. The argument type picks between
// them, so keys must be passed as QString; a bare literal would go to Qt's translator instead.
QString ClipboardDetailPane::tr(const QString& key) {
    return clipboardPage::tr(key);
}

// Must run once after construction, since the heading and placeholder have no text until then. The
// labels of a shown record are not touched here; they follow with the next show().
void ClipboardDetailPane::refreshLanguage() {
    previewHeading_->setText(tr(QStringLiteral("Record preview")));
    detailEmpty_->setText(
        tr(isTaskImport_
               ? QStringLiteral("Select a record to preview its content. Check the records you want to "
                                "import.")
               : QStringLiteral("Select a record to preview, edit, or copy it again.")));
    textPreview_->setAccessibleName(tr(QStringLiteral("Clipboard text preview")));
    imagePreview_->setAccessibleName(tr(QStringLiteral("Clipboard image preview")));
    clipboardPage::setButton(insertButton_, QStringLiteral("Insert into text tool"),
                             QStringLiteral("text.cursor"));
    clipboardPage::setButton(annotateImageButton_, QStringLiteral("Annotate in image editor"),
                             QStringLiteral("photo.badge.plus"));
}

void ClipboardDetailPane::cancelPreview() {
    if (previewCancellation_)
        previewCancellation_->cancel();
    previewCancellation_.reset();
    // A fresh token makes a callback that is already on its way fail its comparison in
    // showContent(). Clearing the ID and version below means that the next show() of the same
    // image loads it again.
    previewToken_ = QUuid::createUuid();
    previewID_.reset();
    previewVersion_.reset();
}

void ClipboardDetailPane::show(const std::optional<Entry>& entry, const ClipboardDetailState& state) {
    detail_->setHidden(!entry);
    detailEmpty_->setHidden(bool(entry));
    detailEmptyArea_->setHidden(bool(entry));
    // The labels and text view keep their old content while hidden. shownTextVersion_ is kept too,
    // so focusing the same text again costs no conversion.
    if (!entry)
        return cancelPreview();
    showFacts(*entry);
    const bool image = entry->kind == ClipboardContentKind::image;
    const bool active = !entry->isInTrash();

    // Busy disables all five commands. A pause disables just the two that change the record: when
    // paused but not busy, Edit and Replace are off while Copy and Insert still work.
    const bool busy = state.busy;
    const bool paused = state.savingPaused;
    copyButton_->setVisible(active && !isTaskImport_);
    copyButton_->setCommandEnabled(!busy);
    editButton_->setVisible(active && !isTaskImport_);
    editButton_->setCommandEnabled(!busy && !paused);
    replaceButton_->setVisible(active && image && !isTaskImport_);
    replaceButton_->setCommandEnabled(!busy && !paused);
    replaceButton_->setUnavailableReason(QStringLiteral("Select an available image record first."));
    // Without a text tool to insert into, this button disappears. The annotate button below
    // behaves differently: for an image it stays visible and is merely disabled while canOpenImage
    // is false.
    insertButton_->setVisible(active && !image && state.canInsertText && !isTaskImport_);
    insertButton_->setCommandEnabled(!busy);
    insertButton_->setUnavailableReason(
        QStringLiteral("Select a text record and open an editing task first."));
    insertButton_->setCommandToolTip(tr(QStringLiteral("Insert into text tool")));
    annotateImageButton_->setVisible(active && image && !isTaskImport_);
    annotateImageButton_->setCommandEnabled(!busy && state.canOpenImage);
    annotateImageButton_->setUnavailableReason(QStringLiteral("Select an available image record first."));
    showContent(*entry);
}

void ClipboardDetailPane::showFacts(const Entry& entry) {
    const Localizer& localizer = clipboardPage::interfaceLocalizer();
    detailTitle_->setText(ClipboardRecordText::displayTitle(entry, localizer));
    const bool image = entry.kind == ClipboardContentKind::image;

    // The row is hidden rather than left blank when there are no tags. Its text is still set, so
    // it reads correctly once a tagged record is shown.
    detailTags_->setHidden(isTaskImport_ || entry.tags.empty());
    QStringList tags;
    for (const std::string& tag : entry.tags)
        tags << QString::fromStdString(tag);
    detailTags_->setText(tr(QStringLiteral("Tags")) + QStringLiteral(": ") + tags.join(QStringLiteral(", ")));
    detailTags_->setToolTip(tr(QStringLiteral("Use #tag to filter by an exact tag.")));
    detailTags_->setAccessibleName(tr(QStringLiteral("Tags")));

    const QString source =
        tr(QStringLiteral("Source")) + QStringLiteral(": ") +
        (entry.sourceName ? QString::fromStdString(*entry.sourceName) : tr(QStringLiteral("Unknown")));
    // The order matters, because the visible label picks parts by index: 0 is the kind, 1 the size
    // and 4 the source. A part inserted before the source would shift what the label shows. The
    // last part is empty unless the record was deleted, so an active record yields six tooltip
    // parts and a deleted one seven.
    const QStringList parts{tr(image ? QStringLiteral("Image") : QStringLiteral("Text")),
                            ClipboardRecordText::byteCountString(entry.byteCount, localizer),
                            tr(QStringLiteral("Created")) + QLatin1Char(' ') +
                                ClipboardRecordText::dateString(entry.createdAt, localizer),
                            tr(QStringLiteral("Updated")) + QLatin1Char(' ') +
                                ClipboardRecordText::dateString(entry.updatedAt, localizer),
                            source,
                            tr(QStringLiteral("Copies in this app")) + QStringLiteral(": ") +
                                QString::number(entry.copyCount),
                            entry.deletedAt ? tr(QStringLiteral("Deleted")) + QLatin1Char(' ') +
                                                  ClipboardRecordText::dateString(*entry.deletedAt, localizer)
                                            : QString()};
    const QString separator = QStringLiteral(" · ");
    QStringList shown;
    for (const QString& part : parts)
        if (!part.isEmpty())
            shown << part;
    detailMetadata_->setToolTip(shown.join(separator));
    // The label carries three facts to fit its two lines; the tooltip above holds the full set.
    detailMetadata_->setText(QStringList{parts[0], parts[1], parts[4]}.join(separator));
}

void ClipboardDetailPane::showContent(const Entry& entry) {
    const bool image = entry.kind == ClipboardContentKind::image;
    // The holders share one cell: the hidden kind's holder must go too, or it takes the clicks and the
    // wheel meant for the shown preview.
    textPreview_->setVisible(!image);
    textPreview_->parentWidget()->setVisible(!image);
    imagePreview_->setVisible(image);
    imagePreview_->parentWidget()->setVisible(image);
    if (!image) {
        // Stops an image that is still loading, whose callback would otherwise bring its notice up
        // over this text.
        cancelPreview();
        previewNotice_->hide();
        // The same version of the same record holds the same text: a text of up to 1 MiB is neither
        // converted nor compared again on every keystroke.
        const auto version = std::make_pair(entry.id, entry.updatedAt);
        // The text view is hidden, not emptied, while an image is shown. Going from text A to an
        // image and back to A therefore ends here with the old text and scroll position intact.
        if (shownTextVersion_ == version)
            return;
        const QString wanted = entry.text ? QString::fromStdString(*entry.text) : QString();
        // Recorded before the comparison, so that a new version with unchanged text also takes the
        // early return next time.
        shownTextVersion_ = version;
        // A record can get a new updatedAt without its text changing. Setting the same text again
        // would throw away the scroll position and selection.
        if (textPreview_->toPlainText() != wanted) {
            // The wrap mode is set before the text, so an overlong line is never laid out with the
            // slow search for word boundaries.
            textPreview_->setWordWrapMode(hasVeryLongLine(wanted)
                                              ? QTextOption::WrapAnywhere
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
            textPreview_->setPlainText(wanted);
            textPreview_->verticalScrollBar()->setValue(0);
        }
        return;
    }
    // Covers an image that is loading, shown or failed alike: repeated calls start no second
    // request until the version changes or cancelPreview() clears the ID.
    if (previewID_ == entry.id && previewVersion_ == entry.updatedAt)
        return;
    // Comes before the assignments because it clears the ID and version and renews the token. The
    // copy taken below must be of the new token.
    cancelPreview();
    previewID_ = entry.id;
    previewVersion_ = entry.updatedAt;
    const QUuid token = previewToken_;
    previewCancellation_ = OperationCancellation::make();
    // Removes the previous record's image, which would otherwise stand under the new record's
    // title until loading ends.
    imagePreview_->setImage(QImage());
    previewNotice_->setText(tr(QStringLiteral("Loading image…")));
    previewNotice_->show();
    QPointer<ClipboardDetailPane> self(this);
    // The callback holds its own reference, because cancelPreview() drops the member's one and the
    // flag must still be readable afterwards.
    const std::shared_ptr<OperationCancellation> cancellation = previewCancellation_;
    service_.previewImage(entry, cancellation, [self, token, cancellation](AsyncResult<QImage> result) {
        // self is tested first, since the token is read through it. The other two tests drop a
        // result whose request was cancelled or replaced, so image A arriving late cannot cover
        // image B.
        if (!self || cancellation->isCancelled() || self->previewToken_ != token)
            return;
        if (result.hasValue()) {
            self->imagePreview_->setImage(result.get());
            self->previewNotice_->hide();
        } else {
            self->previewNotice_->setText(
                tr(QStringLiteral("This image could not be displayed. Try replacing it.")));
            self->previewNotice_->show();
        }
    });
}

} // namespace zavo
