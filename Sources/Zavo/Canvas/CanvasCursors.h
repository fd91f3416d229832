#pragma once

#include "Capture/CaptureResizeHandle.h"
#include "Document/ToolKinds.h"

#include <Qt>

// The cursor shapes of the canvas, kept in one place until the interface kit's cursor table takes them.
namespace zavo::canvasCursors {

// I-beam for text, the arrow for select, the crosshair for every drawing tool.
inline Qt::CursorShape toolCursor(Tool tool) {
    switch (tool) {
    case Tool::text:
        return Qt::IBeamCursor;
    case Tool::select:
        return Qt::ArrowCursor;
    default:
        return Qt::CrossCursor;
    }
}

// The resize cursor of a region handle: diagonal for corners, along the axis for edges.
inline Qt::CursorShape resizeCursor(CaptureResizeHandle handle) {
    switch (handle) {
    case CaptureResizeHandle::topLeft:
    case CaptureResizeHandle::bottomRight:
        return Qt::SizeFDiagCursor;
    case CaptureResizeHandle::topRight:
    case CaptureResizeHandle::bottomLeft:
        return Qt::SizeBDiagCursor;
    case CaptureResizeHandle::top:
    case CaptureResizeHandle::bottom:
        return Qt::SizeVerCursor;
    case CaptureResizeHandle::left:
    case CaptureResizeHandle::right:
        return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace zavo::canvasCursors
