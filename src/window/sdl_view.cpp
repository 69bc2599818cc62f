// The window, its renderer and the picture's way to the screen.
#include "window/sdl_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Rounds towards minus infinity, so a point one pixel left of the picture maps to -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

SDL_Texture* makePicture(SDL_Renderer* renderer, const DrawingSize& size) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, size.width,
                                             size.height);
    // The picture's alpha byte is whatever the rasterizer left there; it must not blend
    // with the black bars behind it.
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return texture;
}

// One renderer attempt: the renderer and its streaming texture, or nothing.
bool tryRenderer(SdlView& view, Uint32 flags, std::string& detail) {
    SDL_Renderer* renderer = SDL_CreateRenderer(view.window, -1, flags);
    if (!renderer) {
        detail = SDL_GetError();
        return false;
    }
    SDL_Texture* picture = makePicture(renderer, view.plan.picture);
    if (!picture) {
        detail = SDL_GetError();
        SDL_DestroyRenderer(renderer);
        return false;
    }
    view.renderer = renderer;
    view.picture = picture;
    return true;
}

// Whether the renderer draws through an OpenGL that is itself software (Mesa's llvmpipe,
// softpipe or swrast, as on a machine without a graphics driver or under a virtual X server).
// Such a GL scales and copies the picture on the processor at several times the cost of
// SDL's own software renderer, and has no display to wait for either.
bool drawsThroughSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext()) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return isSoftwareGlName(name ? reinterpret_cast<const char*>(name) : "");
}

// The renderer to present with: the accelerated one, unless it is a software GL and SDL's own
// software renderer can be had instead (on the window's plain X framebuffer, not on yet
// another GL texture). A renderer the user chose through SDL's own setting is kept.
bool chooseRenderer(SdlView& view, std::string& detail) {
    if (!tryRenderer(view, SDL_RENDERER_ACCELERATED, detail)) {
        return tryRenderer(view, SDL_RENDERER_SOFTWARE, detail);
    }
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) || !drawsThroughSoftwareGl(view.renderer)) return true;
    SDL_DestroyTexture(view.picture);
    SDL_DestroyRenderer(view.renderer);
    view.picture = nullptr;
    view.renderer = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return tryRenderer(view, SDL_RENDERER_SOFTWARE, detail) ||
           tryRenderer(view, SDL_RENDERER_ACCELERATED, detail);
}

}  // namespace

bool isSoftwareGlName(const std::string& rendererName) {
    for (const char* word : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (rendererName.find(word) != std::string::npos) return true;
    }
    return false;
}

WindowPlan planWindow(const Options& options, int desktopWidth, int desktopHeight) {
    WindowPlan plan;
    plan.fullScreen = options.fullScreen;
    plan.scale = std::max(1, options.scale);
    const DrawingSize windowed = chooseDrawingSize(options);
    plan.width = windowed.width * plan.scale;
    plan.height = windowed.height * plan.scale;
    plan.picture = chooseDrawingSize(options, desktopWidth, desktopHeight);
    return plan;
}

PictureRect fitPicture(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight) {
    PictureRect rect;
    if (outputWidth <= 0 || outputHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        rect.w = rect.h = 0;
        return rect;
    }
    const int factor = std::min(outputWidth / pictureWidth, outputHeight / pictureHeight);
    if (factor >= 1) {
        rect.w = pictureWidth * factor;
        rect.h = pictureHeight * factor;
    } else if (int64_t{outputWidth} * pictureHeight <= int64_t{outputHeight} * pictureWidth) {
        rect.w = outputWidth;
        rect.h = static_cast<int>(int64_t{outputWidth} * pictureHeight / pictureWidth);
    } else {
        rect.h = outputHeight;
        rect.w = static_cast<int>(int64_t{outputHeight} * pictureWidth / pictureHeight);
    }
    rect.x = (outputWidth - rect.w) / 2;
    rect.y = (outputHeight - rect.h) / 2;
    return rect;
}

bool isWholeScale(const PictureRect& rect, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return false;
    return rect.w >= pictureWidth && rect.w % pictureWidth == 0 &&
           rect.h == rect.w / pictureWidth * pictureHeight;
}

ClientPoint clientPointFor(const PictureRect& rect, int outputWidth, int outputHeight,
                           int windowWidth, int windowHeight, int windowX, int windowY) {
    ClientPoint point;
    if (rect.w <= 0 || rect.h <= 0 || windowWidth <= 0 || windowHeight <= 0) return point;
    // Window coordinates and output pixels differ on high-density displays.
    const int64_t outX = floorDiv(int64_t{windowX} * outputWidth, windowWidth);
    const int64_t outY = floorDiv(int64_t{windowY} * outputHeight, windowHeight);
    const int64_t x = floorDiv((outX - rect.x) * kPictureWidth, rect.w);
    const int64_t y = floorDiv((outY - rect.y) * kPictureHeight, rect.h);
    point.inside = windowX >= 0 && windowX < windowWidth && windowY >= 0 &&
                   windowY < windowHeight && x >= 0 && x < kPictureWidth && y >= 0 &&
                   y < kPictureHeight;
    point.x = static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    point.y = static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    return point;
}

ViewFailure openView(SdlView& view, const WindowPlan& plan, std::string& detail) {
    view.plan = plan;
    view.fullScreen = plan.fullScreen;
    const Uint32 windowFlags = plan.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    view.window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, plan.width, plan.height,
                                   windowFlags);
    if (!view.window) {
        detail = SDL_GetError();
        return ViewFailure::noWindow;
    }
    // No vsync here: the game paces itself to 30 ms, and a present that waits for the display
    // would eat into a step's budget. Smooth motion, whose pictures are drawn in the time left
    // over, turns it on afterwards (syncToDisplay).
    if (!chooseRenderer(view, detail)) {
        closeView(view);
        return ViewFailure::noRenderer;
    }
    // The window starts black, not with whatever the window system left in it.
    SDL_SetRenderDrawColor(view.renderer, 0, 0, 0, 255);
    SDL_RenderClear(view.renderer);
    SDL_RenderPresent(view.renderer);
    return ViewFailure::none;
}

void closeView(SdlView& view) {
    if (view.picture) SDL_DestroyTexture(view.picture);
    if (view.renderer) SDL_DestroyRenderer(view.renderer);
    if (view.window) SDL_DestroyWindow(view.window);
    view.picture = nullptr;
    view.renderer = nullptr;
    view.window = nullptr;
}

void recreatePicture(SdlView& view) {
    if (!view.renderer) return;
    if (view.picture) SDL_DestroyTexture(view.picture);
    view.picture = makePicture(view.renderer, view.plan.picture);
}

bool presentPicture(SdlView& view, const uint32_t* pixels, int width, int height) {
    const DrawingSize& size = view.plan.picture;
    if (!view.renderer || !pixels || width != size.width || height != size.height) return false;
    if (!view.picture) {
        recreatePicture(view);
        if (!view.picture) return false;
    }
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(view.renderer, &outputWidth, &outputHeight) != 0) {
        return false;
    }
    const PictureRect rect = fitPicture(outputWidth, outputHeight, size.width, size.height);
    SDL_SetTextureScaleMode(view.picture, isWholeScale(rect, size.width, size.height)
                                              ? SDL_ScaleModeNearest
                                              : SDL_ScaleModeLinear);
    if (SDL_UpdateTexture(view.picture, nullptr, pixels, width * 4) != 0) {
        // A texture that will not take pixels is likely lost; make a new one next time.
        SDL_DestroyTexture(view.picture);
        view.picture = nullptr;
        return false;
    }
    const SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    if (SDL_SetRenderDrawColor(view.renderer, 0, 0, 0, 255) != 0 ||
        SDL_RenderClear(view.renderer) != 0 ||
        SDL_RenderCopy(view.renderer, view.picture, nullptr, &target) != 0) {
        return false;
    }
    SDL_RenderPresent(view.renderer);
    return true;
}

bool syncToDisplay(SdlView& view) {
    return view.renderer && SDL_RenderSetVSync(view.renderer, 1) == 0;
}

int displayRefreshRate(const SdlView& view) {
    if (!view.window) return 0;
    const int display = SDL_GetWindowDisplayIndex(view.window);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void toggleFullScreen(SdlView& view) {
    if (!view.window) return;
    const bool toFull = !view.fullScreen;
    if (SDL_SetWindowFullscreen(view.window, toFull ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        return;
    }
    view.fullScreen = toFull;
    if (!toFull) {
        // A window that started full screen was never given its proper size.
        SDL_SetWindowSize(view.window, view.plan.width, view.plan.height);
        SDL_SetWindowPosition(view.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

ClientPoint viewClientPoint(const SdlView& view, int windowX, int windowY) {
    if (!view.window || !view.renderer) return {};
    int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
    if (SDL_GetRendererOutputSize(view.renderer, &outputWidth, &outputHeight) != 0) return {};
    SDL_GetWindowSize(view.window, &windowWidth, &windowHeight);
    const DrawingSize& size = view.plan.picture;
    return clientPointFor(fitPicture(outputWidth, outputHeight, size.width, size.height),
                          outputWidth, outputHeight,
                          windowWidth, windowHeight, windowX, windowY);
}
