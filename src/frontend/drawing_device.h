// The size a front end draws at and the device stack that draws there: the software device
// with a target of that size and, when it is not the game's own 640 x 480, the screen scaling
// in front of it (screen/screen_scale.h). The game itself never learns the size: it keeps
// laying out its screens in 640 x 480 pixels, and its state, traces and recordings are the
// same at any size.
#pragma once

#include <memory>

#include "device/software_device.h"
#include "frontend/options.h"
#include "screen/screen_scale.h"

struct DrawingSize {
    int width = SoftwareDevice::kWidth;
    int height = SoftwareDevice::kHeight;
};

// The largest 4:3 size inside width x height (at least 4 x 3), for a full-screen picture
// that keeps the game's shape with bars on the long sides.
DrawingSize fourByThreeInside(int width, int height);

// --resolution when given; else, in full screen with a known desktop (both sides above 0),
// the largest 4:3 size of the desktop; else 640 x 480.
DrawingSize chooseDrawingSize(const Options& options, int desktopWidth = 0,
                              int desktopHeight = 0);

class DrawingDevice {
public:
    explicit DrawingDevice(DrawingSize size);

    // The device the game draws through.
    Device& device() { return scaled_ ? static_cast<Device&>(*scaled_) : *software_; }
    // The device that holds the pixels: for presenters, screenshots and tests.
    SoftwareDevice& software() { return *software_; }
    DrawingSize size() const { return size_; }

private:
    DrawingSize size_;
    std::unique_ptr<SoftwareDevice> software_;
    std::unique_ptr<ScreenScaleDevice> scaled_;  // only at sizes other than 640 x 480
};
