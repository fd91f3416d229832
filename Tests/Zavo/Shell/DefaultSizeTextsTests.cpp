#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

void settle() {
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// The scroll area `viewport` shows, when it scrolls in `orientation`.
bool scrolls(const QWidget* viewport, Qt::Orientation orientation) {
    const auto* area = viewport->parentWidget()
                           ? qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget())
                           : nullptr;
    if (!area || area->viewport() != viewport)
        return false;
    const Qt::ScrollBarPolicy policy =
        orientation == Qt::Vertical ? area->verticalScrollBarPolicy() : area->horizontalScrollBarPolicy();
    return policy != Qt::ScrollBarAlwaysOff;
}

// A one-line label narrower than its text shows it shortened, with the whole text as its tooltip.
bool elidedWithTip(const QLabel* label) {
    const QString whole = label->toolTip();
    if (whole.isEmpty() || label->text() == whole)
        return false;
    const int available = label->contentsRect().width() - 2 * label->margin();
    for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle, Qt::ElideLeft})
        if (label->text() == label->fontMetrics().elidedText(whole, mode, available))
            return true;
    return false;
}

// The width a button's or a list's text is drawn in, and the width its text and icon take.
std::pair<int, int> textRoom(const QWidget* view) {
    const auto need = [view](const QString& text, const QIcon& icon, QSize iconSize) {
        const int textWidth = view->fontMetrics().horizontalAdvance(QString(text).remove(u'&'));
        return icon.isNull() ? textWidth : textWidth + iconSize.width() + 4;
    };
    if (const auto* combo = qobject_cast<const QComboBox*>(view)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return {field.width(),
                need(combo->currentText(), combo->itemIcon(combo->currentIndex()), combo->iconSize())};
    }
    const auto* button = qobject_cast<const QAbstractButton*>(view);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QStyle::SubElement contents =
        qobject_cast<const QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
    return {button->style()->subElementRect(contents, &option, button).width(),
            need(button->text(), button->icon(), button->iconSize())};
}

// Where `view` is cut: by its own size (a title narrower or a wrapped text lower than it needs, unless
// shortened with the whole text as tooltip) or by an ancestor it runs out of. Running out of a page that
// scrolls with a visible scroll bar is reachable, and not a cut.
QString cut(const QWidget* view, const QWidget* window) {
    QString text;
    bool ownSize = true;
    if (const auto* button = qobject_cast<const ActionButton*>(view)) {
        text = button->title();
        // A title that wraps needs its height only when it does not fit on one line.
        ownSize =
            button->width() >= button->sizeHint().width() ||
            (button->wrapsCommandTitle() && button->height() >= button->heightForWidth(button->width()));
    } else if (const auto* label = qobject_cast<const QLabel*>(view)) {
        text = label->text();
        if (label->wordWrap())
            ownSize = label->height() >= label->heightForWidth(label->width());
        else
            ownSize = label->width() >= label->sizeHint().width() || elidedWithTip(label);
    } else if (qobject_cast<const QPushButton*>(view) || qobject_cast<const QCheckBox*>(view) ||
               qobject_cast<const QComboBox*>(view)) {
        const auto* combo = qobject_cast<const QComboBox*>(view);
        text = combo ? combo->currentText() : static_cast<const QAbstractButton*>(view)->text();
        const auto [available, needed] = textRoom(view);
        ownSize = available >= needed;
    }
    if (text.trimmed().isEmpty())
        return {};
    if (!ownSize)
        return QStringLiteral("\"%1\" (%6 in %7) is %2 x %3, asks for %4 x %5")
            .arg(text)
            .arg(view->width())
            .arg(view->height())
            .arg(view->sizeHint().width())
            .arg(view->hasHeightForWidth() ? view->heightForWidth(view->width()) : view->sizeHint().height())
            .arg(QString::fromLatin1(view->metaObject()->className()),
                 view->parentWidget() ? view->parentWidget()->objectName() : QString());
    QRect rect = view->rect();
    for (const QWidget* inner = view; inner != window && inner->parentWidget();
         inner = inner->parentWidget()) {
        const QWidget* outer = inner->parentWidget();
        rect.translate(inner->pos());
        const QRect bounds = outer->rect();
        const bool across = rect.left() >= bounds.left() && rect.right() <= bounds.right();
        const bool down = rect.top() >= bounds.top() && rect.bottom() <= bounds.bottom();
        if (!across && !scrolls(outer, Qt::Horizontal))
            return QStringLiteral("\"%1\" runs out of %2 across").arg(text, outer->objectName());
        if (!down && !scrolls(outer, Qt::Vertical))
            return QStringLiteral("\"%1\" runs out of %2 down").arg(text, outer->objectName());
        // What lies past a scrolling page is reached by scrolling; only its part on the page counts on.
        if (!across || !down)
            rect = rect.intersected(bounds);
    }
    return {};
}

QStringList cutTexts(const QWidget* window) {
    QStringList found;
    for (const QWidget* view : window->findChildren<QWidget*>()) {
        if (!view->isVisibleTo(window))
            continue;
        if (const QString where = cut(view, window); !where.isEmpty())
            found.append(where);
    }
    return found;
}

// Every text the user reads in the document window and on the start page is whole at the windows'
// default sizes, in each interface language: titles are not cut, and a row too narrow for its commands
// wraps them rather than running past the window's edge.
TEST(DefaultSizeTexts, EveryTextIsWholeAtTheDefaultSizes) {
    const std::pair<LocaleChoice, const char*> languages[] = {
        {LocaleChoice::english, "en"}, {LocaleChoice::chinese, "zh"}, {LocaleChoice::thai, "th"}};
    for (const auto& [language, code] : languages) {
        SCOPED_TRACE(code);
        ShellFixture shell;
        shell.services.showsWindows = true;
        // The shared controls translate their titles with the application's localizer, as in the program.
        const KitServices previous = KitServices::current();
        KitServices kit = previous;
        kit.localizer = &shell.localizer;
        KitServices::install(kit);
        const auto restore = qScopeGuard([&] { KitServices::install(previous); });
        shell.localizer.setChoice(language);
        AppController& app = shell.app();

        app.workspace().showHome();
        settle();
        WorkspaceWindow* start = app.workspace().home();
        ASSERT_TRUE(start);
        EXPECT_EQ(start->size(), QSize(500, 700));
        start->layout()->activate();
        settle();
        EXPECT_TRUE(cutTexts(start).isEmpty()) << "start page:\n"
                                               << cutTexts(start).join(u'\n').toStdString();

        QImage image(QSize(1600, 1000), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/shot.png"));
        ASSERT_TRUE(document);
        settle();
        // The test screen is smaller than the window: it is put back at the size it opens with on a desktop.
        QWidget* window = document->window();
        window->resize(ImageDocument::windowWidth, ImageDocument::windowHeight);
        settle();
        EXPECT_EQ(window->width(), ImageDocument::windowWidth);
        window->layout()->activate();
        settle();
        EXPECT_TRUE(cutTexts(window).isEmpty()) << "document window:\n"
                                                << cutTexts(window).join(u'\n').toStdString();
        document->closeDirectly();
        settle();
    }
}

} // namespace
} // namespace zavo::test
