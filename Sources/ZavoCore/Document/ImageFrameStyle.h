#pragma once

#include "Document/InkColor.h"
#include "Document/ToolKinds.h"
#include "Foundation/Json.h"

namespace zavo {

// The frame drawn around the final image of a scene.
struct ImageFrameStyle {
    InkColor color;
    // Greater than 0, at most 1000.
    double width = 0;
    double opacity = 1;
    // A ring drawn with the frame for contrast; a width of 0 draws none.
    InkColor contrastColor = InkColor::white();
    double contrastWidth = 0;
    ImageFramePlacement placement = ImageFramePlacement::outside;

    ImageFrameStyle(InkColor color, double width, double opacity, InkColor contrastColor,
                    double contrastWidth, ImageFramePlacement placement);

    bool operator==(const ImageFrameStyle&) const = default;

    // Colours and opacity within 0 to 1, width in (0, 1000], contrast width in [0, 1000], all finite.
    // The placement is not examined.
    bool isValid() const;

    Json toJson() const;
    // A frame without "placement" keeps the inset look of the older form unless it carries one of the
    // newer keys. The result must be valid.
    static ImageFrameStyle fromJson(const Json& value);

    // Whole pixels an outside frame adds on each side (ring included); 0 for an inset or invalid frame.
    int pixelExpansion() const;
};

} // namespace zavo
