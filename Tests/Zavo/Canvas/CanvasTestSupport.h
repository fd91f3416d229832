/*
 * Gives canvas tests an offscreen canvas wired to a real model, history and notification centre,
 * with a pointer script to drive it. Tests act through the canvas and pointer, then read the
 * outcome from the scene, the action count and the collected errors.
 */
#pragma once

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "MemoryDefaults.h"
#include "WidgetTestSupport.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace zavo::test {

// A picture with some structure, so drawing over it and dimming it show in a golden image.
inline QImage sampleBase(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (int y = 0; y < height; y += 10)
        painter.fillRect(0, y, width, 10, y / 10 % 2 ? QColor(230, 236, 245) : QColor(210, 222, 238));
    painter.fillRect(width / 4, height / 4, width / 2, height / 2, QColor(250, 200, 120));
    return image;
}

// An offscreen canvas over a model with its own canvas history, defaults and notices.
struct CanvasFixture : ::testing::Test {
    CanvasFixture() { ensureWidgetApplication(); }

    void makeCanvas(Size size, std::optional<QImage> base) {
        canvas = std::make_unique<CanvasView>(model, size, std::move(base), center);
        canvas->onError = [this](const std::exception& error) {
            errors.push_back(error.what());
        };
        // The script is built on the canvas just created, so a new canvas needs a new script.
        pointer = std::make_unique<PointerScript>(*canvas);
    }
    void SetUp() override { makeCanvas({200, 150}, sampleBase(200, 150)); }

    qsizetype actions() const { return history.canvas().journal().actions().size(); }
    const Scene& scene() const { return model.scene(); }

    // Every coordinate of the scene is a number.
    bool sceneIsFinite() const {
        for (const Mark& mark : scene().marks())
            for (const Point& p : mark.points)
                if (!p.isFinite())
                    return false;
        for (const Sticker& sticker : scene().stickers())
            if (!sticker.frame.isFinite())
                return false;
        // A scene without a capture region counts as finite.
        return !scene().captureRegion || scene().captureRegion->isFinite();
    }

    MemoryDefaults defaults;
    NotificationCenter center;
    // The model takes ownership of this object two lines below; the reference stays for reading
    // the journal. Members are destroyed in reverse order, so the canvas goes before the model and
    // the model before the centre.
    CanvasSceneHistory* owned = new CanvasSceneHistory(std::make_unique<CanvasHistory>(Scene()), center);
    CanvasSceneHistory& history = *owned;
    SceneModel model{std::unique_ptr<SceneHistory>(owned), defaults, center};
    std::unique_ptr<CanvasView> canvas;
    std::unique_ptr<PointerScript> pointer;
    std::vector<std::string> errors;
};

} // namespace zavo::test
