#pragma once

#include "Foundation/Geometry.h"
#include "Foundation/Json.h"

#include <QByteArray>
#include <QUuid>

namespace zavo {

// One placed image. The encoded bytes are implicitly shared between copies of a scene.
struct Sticker {
    QUuid id;
    // The encoded image (PNG).
    QByteArray png;
    // Where the image is drawn, in scene coordinates.
    Rect frame;
    double opacity = 1;
    bool locked = false;
    // False leaves the sticker out of renders made for a capture.
    bool includedInCapture = true;
    bool visible = true;

    // A new sticker with a fresh random id.
    Sticker(QByteArray png, Rect frame, double opacity, bool locked, bool includedInCapture, bool visible);

    bool operator==(const Sticker&) const = default;

    Json toJson() const;
    // Checks nothing beyond the form: the scene bounds the count and the total image bytes.
    static Sticker fromJson(const Json& value);

private:
    Sticker() = default;
};

} // namespace zavo
