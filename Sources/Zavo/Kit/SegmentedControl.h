#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace zavo {

// A select-one row of segments, each titled by an English key and shown translated. Exactly one segment
// is selected; choosing another tells the owner through `selectionChanged`, setting it in code does not.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedControl(const QStringList& keys, QWidget* parent = nullptr);

    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int index);
    int segmentCount() const { return int(segments_.size()); }
    QString segmentTitle(int index) const;
    // Re-applies every segment title in the interface language.
    void refreshLanguage();

signals:
    void selectionChanged(int index);

private:
    QStringList keys_;
    QList<QToolButton*> segments_;
    QButtonGroup* group_ = nullptr;
    int selected_ = 0;
};

} // namespace zavo
