/*
 * Builds small scenes and a CanvasHistory for tests whose outcome must not depend on the real
 * clock. markAt() makes a mark, adding() puts it on a copy of a scene, and Harness::addMark()
 * commits that copy to the history it owns. Notices posted by the history are checked and gathered
 * in notices.
 */
#pragma once

#include "History/CanvasHistory.h"
#include "HistoryTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zavo::test {

inline Date fixedDate() {
    return Date{1000};
}

// The two points lie five units apart on each axis: x 10 and y 10 give (10, 10) and (15, 15).
inline Mark markAt(Tool tool, double x, double y, QString text = {}) {
    return Mark(tool, {Point{x, y}, Point{x + 5, y + 5}}, std::move(text), plainStyle(), 1);
}

// Takes the scene by value, so the caller's scene stays as it was.
inline Scene adding(Scene scene, Mark mark) {
    scene.updateMarks([&](MarkList& marks) { marks.append(std::move(mark)); });
    return scene;
}

// Four quadrants of distinct colours, so a crop or a turn shows in the pixels that come out.
inline QImage quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(255, 0, 0));
    // The right and lower parts take the remainder, so odd sizes leave no gap: a width of 5 splits
    // into 2 and 3.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(0, 255, 0));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(0, 0, 255));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(255, 255, 0));
    return image;
}

// A history with a fixed clock whose notices are collected.
struct Harness {
    std::unique_ptr<CanvasHistory> history;
    std::vector<std::string> notices;

    explicit Harness(Scene scene = {})
        : history(std::make_unique<CanvasHistory>(std::move(scene), &fixedDate)) {
        history->setNoticePoster(
            [this](const QString& name, const CanvasHistory& sender, const QVariantMap& info) {
                EXPECT_EQ(name, CanvasHistory::sceneBudgetNotice);
                EXPECT_EQ(&sender, history.get());
                notices.push_back(info.value(CanvasHistory::noticeMessageKey).toString().toStdString());
            });
    }

    // The notice callback holds `this`, so a harness must stay at one address: no copies and, with
    // them, no moves.
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    CanvasHistory& operator*() { return *history; }
    CanvasHistory* operator->() { return history.get(); }

    // Commits one more mark of `tool` on top of the scene shown.
    bool addMark(Tool tool = Tool::pen, double x = 10) {
        return history->commit(adding(history->currentScene(), markAt(tool, x, 10)));
    }
};

inline const char* const generalNotice =
    "History is full or this action cannot be applied. Existing history was "
    "preserved. Save the project and start a new document.";

} // namespace zavo::test
