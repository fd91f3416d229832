#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace zavo {

// A row or column of views with one spacing, optional spacing after a given view, edge insets and hidden
// views taking no room (neither width nor spacing). Rows centre their views vertically; columns align
// them on the leading edge, or stretch them across when `fillsCrossAxis` is set.
class CommandStack : public QWidget {
    Q_OBJECT

public:
    CommandStack(Qt::Orientation orientation, int spacing, QWidget* parent = nullptr);

    void addArrangedView(QWidget* view);
    void insertArrangedView(int index, QWidget* view);
    void removeArrangedView(QWidget* view);
    const QList<QPointer<QWidget>>& arrangedViews() const { return views_; }
    // The arranged views that are not hidden, in order.
    QList<QWidget*> visibleArrangedViews() const;

    Qt::Orientation orientation() const { return orientation_; }
    void setOrientation(Qt::Orientation orientation);
    int spacing() const { return spacing_; }
    void setSpacing(int spacing);
    // The spacing after `view`; none means the stack's spacing.
    std::optional<int> customSpacingAfter(QWidget* view) const;
    void setCustomSpacing(int spacing, QWidget* after);
    QMargins edgeInsets() const { return insets_; }
    void setEdgeInsets(const QMargins& insets);
    bool fillsCrossAxis() const { return fills_; }
    void setFillsCrossAxis(bool fills);
    // Columns: stretch this one view across even when the stack aligns the others on the leading edge.
    void setFillsAcross(QWidget* view, bool fills);
    // Rows: align views on their top edges instead of their centres.
    void setAlignsTop(bool top);
    // Share the main axis equally between the views (grids and side-by-side columns).
    void setDistributesEqually(bool equally);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // For stacks that re-arrange themselves when narrow: they must be allowed to get narrower than their
    // current arrangement needs, down to what their widest view needs.
    void allowNarrowerThanArrangement();
    QSize stackedMinimumSize() const;

private:
    void rebuild();

    Qt::Orientation orientation_;
    int spacing_;
    QMargins insets_;
    bool fills_ = false;
    bool alignsTop_ = false;
    bool equal_ = false;
    QList<QPointer<QWidget>> views_;
    QHash<QWidget*, int> custom_;
    QList<QWidget*> fillAcross_;
    QBoxLayout* layout_;
};

} // namespace zavo
