#pragma once

#include "Document/Scene.h"
#include "Document/ToolKinds.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandStack.h"

#include <QScrollArea>
#include <QUuid>
#include <array>
#include <functional>
#include <vector>

namespace zavo {

// Button factories: every window builds its commands from these, so all commands share their sizes.
ActionButton* commandTextButton(const QString& key, const QString& symbol, std::function<void()> action);
ActionButton* commandIconButton(const QString& key, const QString& symbol, std::function<void()> action);
ActionButton* commandPrimaryButton(const QString& key, const QString& symbol, std::function<void()> action);
// A text button when "toolbarShowLabels" is set, else an icon button; drawn as a selectable tool.
ActionButton* commandToolButton(const QString& key, const QString& symbol, bool selected,
                                std::function<void()> action);
// The tool's button; the select tool is unavailable while the scene shows no object.
ActionButton* annotationToolButton(Tool tool, const Scene& scene, bool selected,
                                   std::function<void()> action);

struct MoreEntry {
    QString key;
    QString symbol;
    std::function<void()> action;
};
// "More", opening a menu of the entries.
ActionButton* commandMoreButton(const std::vector<MoreEntry>& entries);

// The order of the annotation tools in every command bar.
const std::array<Tool, 11>& commandTools();
// The tools offered for a scene, in command-bar order: select only when some mark or sticker is visible.
std::vector<Tool> visibleCommandTools(const Scene& scene);

CommandStack* stack(const QList<QWidget*>& views, bool vertical, int spacing);
// Puts `view` inside `container` with `inset` on every side.
void pin(QWidget* view, QWidget* container, int inset);
CommandStack* propertyControlRow(const QList<QWidget*>& views, int spacing);

// The width a view needs to show everything: a scroll area its document's, a stack the sum (row) or the
// largest (column) of its shown views with spacings and insets, any other view its fixed width, else the
// larger of its minimum width and its preferred width. Reads sizes only; lays nothing out.
int commandContentWidth(const QWidget* view);

// Keeps every divider of the stack 8 points from its shown neighbours.
void applyCommandGroupDividerSpacing(CommandStack* stack);

// A dashed vertical line between command groups, 1 x 28.
class CommandGroupDivider : public QWidget {
    Q_OBJECT
public:
    explicit CommandGroupDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row that scrolls sideways only; a vertical wheel turns into a sideways scroll while the row overflows.
class HorizontalCommandScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit HorizontalCommandScrollView(QWidget* parent = nullptr);
    // The horizontal distance a wheel event moves the row, or none when the event is not turned sideways.
    static std::optional<qreal> sidewaysDelta(qreal contentWidth, qreal visibleWidth, QPointF delta,
                                              bool precise);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// The scrolling row of annotation controls; its top and bottom insets follow "largeControls".
class AnnotationCommandScrollView : public HorizontalCommandScrollView {
    Q_OBJECT
public:
    explicit AnnotationCommandScrollView(CommandStack* row);
    ~AnnotationCommandScrollView() override;
    CommandStack* row() const { return row_; }
    int verticalInset() const { return verticalInset_; }
    void refreshInsets();

private:
    QPointer<CommandStack> row_;
    int verticalInset_;
    std::vector<QUuid> observers_;
};

AnnotationCommandScrollView* annotationRow(const QList<QWidget*>& views, int trailingInset,
                                           bool propertySpacing);
// Scrolling annotation controls followed by actions that keep their full width down to 180 points.
QWidget* fixedActionRow(const QList<QWidget*>& annotationViews, const QList<QWidget*>& actionViews);
// The same row with the dashed group divider (identifier "command-group-divider") between its two parts,
// 8 points from each.
QWidget* dividedActionRow(const QList<QWidget*>& annotationViews, const QList<QWidget*>& actionViews);

// The "textEditingToolbarVisible" preference; writing it always posts its notice.
struct TextEditingToolbarPreference {
    static bool isVisible();
    static void setVisible(bool visible);
};

} // namespace zavo
