#pragma once

#include "DesktopHistory/DesktopSceneHistory.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace zavo::test {

using Desktop = DesktopSceneHistory;

inline Date desktopNow() {
    return Date{5000};
}

// What the history window and the stack show; a failed command must leave all of it as it was.
struct Navigation {
    Desktop::State state;
    QList<Desktop::State> controlUndo;
    qsizetype cursor = 0;
    std::optional<std::int64_t> previewIndex;

    explicit Navigation(const Desktop& history)
        : state(history.state()), controlUndo(history.controlUndo()), cursor(history.cursor()),
          previewIndex(history.previewIndex()) {}

    bool operator==(const Navigation&) const = default;
};

// A desktop history on empty displays, with a fixed clock, whose notices are collected. Strokes are drawn
// the way the displays' canvases draw them: on the current version's journal, after the shown actions.
struct Desk {
    Desktop history{&desktopNow};
    std::vector<std::string> notices;
    int strokes = 0;

    explicit Desk(std::initializer_list<DisplayID> displays = {1, 2, 3}) {
        history.setNoticePoster([this](const QString& name, const QVariantMap& info) {
            EXPECT_EQ(name, Desktop::sceneBudgetNotice);
            EXPECT_TRUE(info.value(Desktop::noticeIsErrorKey).toBool());
            notices.push_back(info.value(Desktop::noticeMessageKey).toString().toStdString());
        });
        Desktop::Scenes scenes;
        for (DisplayID display : displays)
            scenes.emplace(display, Scene());
        history.includeDisplays(scenes);
    }

    Desktop* operator->() { return &history; }

    // The journal of `display` with one more pen stroke where the display shows its last action.
    ActionHistoryJournal drawn(DisplayID display, const std::string& name = "Pen") {
        ActionHistoryJournal journal = history.current().journals.at(display);
        const std::int64_t at = history.projection().actionLimits.at(display);
        Scene scene = journal.replay(at).scene;
        ++strokes;
        scene.updateMarks([&](MarkList& marks) {
            marks.append(Mark(Tool::pen, {Point{10.0 * strokes, 10}, Point{10.0 * strokes + 5, 15}},
                              QString(), plainStyle(), 1));
        });
        journal.append(scene, name, Date{1000.0 + strokes}, std::nullopt, std::nullopt, at);
        return journal;
    }

    // The journal of `display` with its first shown mark moved, or with a stroke when it shows none.
    ActionHistoryJournal moved(DisplayID display) {
        ActionHistoryJournal journal = history.current().journals.at(display);
        const std::int64_t at = history.projection().actionLimits.at(display);
        Scene scene = journal.replay(at).scene;
        if (scene.marks().isEmpty())
            return drawn(display);
        scene.updateMarks([](MarkList& marks) {
            for (Point& point : marks.front().points)
                point = point + Point{3, 3};
        });
        journal.append(scene, "Move", Date{2000}, std::nullopt, std::nullopt, at);
        return journal;
    }

    // One user action drawing a stroke on each of `displays`.
    bool stroke(std::initializer_list<DisplayID> displays, const std::string& name = "Pen") {
        Desktop::Journals journals;
        for (DisplayID display : displays)
            journals.insert_or_assign(display, drawn(display, name));
        return history.commitJournals(journals);
    }

    const Desktop::Group& group(qsizetype index) const { return history.current().groups.at(index); }

    // Every display's visible actions, as the groups list them.
    static QList<QUuid> grouped(const Desktop::Version& version, DisplayID display) {
        QList<QUuid> ids;
        for (const auto& group : version.groups) {
            const auto member = group.members.find(display);
            if (member != group.members.end())
                ids.append(member->second);
        }
        return ids;
    }
};

} // namespace zavo::test
