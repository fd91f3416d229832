#pragma once

#include "Document/Scene.h"
#include "Foundation/Date.h"
#include "Foundation/Geometry.h"
#include "History/HistoryImageEdit.h"

#include <QImage>
#include <QUuid>
#include <optional>
#include <string>

namespace zavo {

// What one canvas shows: the scene over its base image, and which recorded state that is.
struct CanvasState {
    Scene scene;
    // The base image after every image action; none for a canvas without an image. Images are shared and
    // never changed, so "the same image" means the same object (QImage::cacheKey), not equal pixels.
    std::optional<QImage> base;
    // Logical size of the base image.
    std::optional<Size> size;
    // Identity of this shown state; every state a change produces gets a new one.
    QUuid revision;
    std::string actionName;
    Date date;
    // An image edit that a caller of CanvasHistory::append wants recorded with the state. States that the
    // history computes itself carry none.
    std::optional<HistoryImageEdit> imageEdit;
};

} // namespace zavo
