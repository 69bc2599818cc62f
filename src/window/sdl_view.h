// The game's window on SDL2: the picture (640 x 480 or the --resolution size, N times that
// with --scale), or the desktop's full-screen mode with the picture fitted inside black bars, a renderer (an
// accelerated one, else SDL's software renderer) and the streaming texture the software
// device's finished picture is copied into on every Present.
#pragma once

#include <SDL.h>

#include <string>

#include "frontend/drawing_device.h"
#include "frontend/options.h"

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr const char* kWindowTitle = "plonko beta";

// How the window is opened: decided from the options and the desktop's size.
struct WindowPlan {
    bool fullScreen = false;
    int scale = 1;       // window size is scale x the --resolution size (or 640 x 480)
    int width = kPictureWidth;
    int height = kPictureHeight;
    DrawingSize picture;  // the size the device draws at
};
// The desktop's size (0 x 0: unknown) matters only in full screen without --resolution,
// where the picture is drawn at the desktop's largest 4:3 size. The window keeps the size
// --scale and --resolution give it, for when the player leaves full screen.
WindowPlan planWindow(const Options& options, int desktopWidth = 0, int desktopHeight = 0);

// Where the picture lands in an output of the given size, in output pixels.
struct PictureRect {
    int x = 0, y = 0, w = kPictureWidth, h = kPictureHeight;
};
// The largest whole multiple of the picture that fits, centred, so every picture pixel
// becomes a crisp square; an output smaller than the picture gets the largest fit with the
// aspect kept instead. Zero or negative sizes give an empty rectangle.
PictureRect fitPicture(int outputWidth, int outputHeight, int pictureWidth = kPictureWidth,
                       int pictureHeight = kPictureHeight);
// Whether fitPicture scaled by a whole factor (nearest-neighbour looks right then).
bool isWholeScale(const PictureRect& rect, int pictureWidth = kPictureWidth,
                  int pictureHeight = kPictureHeight);

// A point of the window (window coordinates) as a pixel of the game's 640 x 480 screen,
// whatever size the picture is drawn at: the game reads the mouse in those pixels. `inside`
// is false when the point is off the picture: in the black bars or beyond the window.
struct ClientPoint {
    int x = 0, y = 0;
    bool inside = false;
};
ClientPoint clientPointFor(const PictureRect& rect, int outputWidth, int outputHeight,
                           int windowWidth, int windowHeight, int windowX, int windowY);

struct SdlView {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    WindowPlan plan;
    bool fullScreen = false;  // what the window shows now; Alt+Enter changes it
};

enum class ViewFailure { none, noWindow, noRenderer };

// Opens the window, then a renderer that can stream the picture: the accelerated renderer
// first, SDL's software renderer if that fails or if the accelerated one is only an OpenGL
// that draws on the processor (SDL's own is cheaper then). `detail` gets SDL's reason on
// failure, and whatever was opened is closed again.
ViewFailure openView(SdlView& view, const WindowPlan& plan, std::string& detail);
void closeView(SdlView& view);

// Whether an OpenGL renderer string names one of Mesa's software rasterizers.
bool isSoftwareGlName(const std::string& rendererName);

// Copies the picture (width x height pixels 0xAARRGGBB, rows top to bottom) to the window.
// False when SDL refused any step; the next call tries again from scratch.
bool presentPicture(SdlView& view, const uint32_t* pixels, int width, int height);
// The renderer lost its textures (a reset graphics device): make the streaming texture anew.
void recreatePicture(SdlView& view);

// From now on presenting waits for the display's vertical blank; false where the renderer
// cannot (then presents go out at once, as before).
bool syncToDisplay(SdlView& view);
// The refresh rate of the display mode the window is on, in Hz; 0 when SDL does not know it.
int displayRefreshRate(const SdlView& view);

// Between the window and the desktop's full-screen mode. Back in the window, its size is the
// planned one again.
void toggleFullScreen(SdlView& view);

ClientPoint viewClientPoint(const SdlView& view, int windowX, int windowY);
