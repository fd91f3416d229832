#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"

#include <QImage>
#include <QString>
#include <functional>

namespace zavo {

// The ready-made image task for trying the tools without a capture: a pale blue picture with four sample
// annotations. Built afresh each time, so every practice document is a new, separate one.
namespace PracticeCanvas {

inline constexpr Size size{1100, 650};

// The rendered base image, 1100 x 650 pixels. Throws the renderer's error when it cannot be made.
QImage baseImage();
// The four sample marks with new identifiers; `translate` gives the hint text in the interface language
// (the first text names the product and its three languages and is never translated).
Scene scene(const std::function<QString(const QString&)>& translate);

} // namespace PracticeCanvas
} // namespace zavo
