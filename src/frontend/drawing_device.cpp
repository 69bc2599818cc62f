/*
 * Settles the drawing size, then builds the software device at it and, at other than the default
 * size, a scaling device that refers to it.
 */
#include "frontend/drawing_device.h"

#include <algorithm>

DrawingSize fourByThreeInside(int width, int height) {
    // Whole 4 x 3 units keep the ratio exact: 1366 x 768 gives min(341, 256) = 256, so 1024 x 768.
    const int k = std::max(1, std::min(width / 4, height / 3));
    return DrawingSize{4 * k, 3 * k};
}

DrawingSize chooseDrawingSize(const Options& options, int desktopWidth, int desktopHeight) {
    if (options.resolutionWidth > 0 && options.resolutionHeight > 0)
        return DrawingSize{options.resolutionWidth, options.resolutionHeight};
    // An unknown desktop (0 x 0) falls through to the default size.
    if (options.fullScreen && desktopWidth > 0 && desktopHeight > 0)
        return fourByThreeInside(desktopWidth, desktopHeight);
    return DrawingSize{};
}

DrawingDevice::DrawingDevice(DrawingSize size)
    : size_(size), software_(std::make_unique<SoftwareDevice>(size.width, size.height)) {
    // At the game's own size nothing stands in between: the picture is the one it always was.
    if (size.width != SoftwareDevice::kWidth || size.height != SoftwareDevice::kHeight)
        scaled_ = std::make_unique<ScreenScaleDevice>(*software_, size.width, size.height);
}
