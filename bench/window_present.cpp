// What showing one finished 640 x 480 picture costs in the window: the copy into the
// streaming texture, the scaled draw and the present. Runs on the display in DISPLAY (or
// SDL's dummy driver when there is none); SDL_RENDER_DRIVER picks the renderer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "window/sdl_view.h"

namespace {

void presentAtScale(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    WindowPlan plan;
    plan.scale = static_cast<int>(state.range(0));
    plan.width = kPictureWidth * plan.scale;
    plan.height = kPictureHeight * plan.scale;
    SdlView view;
    std::string detail;
    if (openView(view, plan, detail) != ViewFailure::none) {
        state.SkipWithError(detail.c_str());
        SDL_Quit();
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(view.renderer, &info);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name);

    std::vector<uint32_t> pixels(static_cast<size_t>(kPictureWidth) * kPictureHeight);
    uint32_t shade = 0;
    for (auto _ : state) {
        // A different picture every time, as in play.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | (shade + i * 2654435761u);
        ++shade;
        const bool shown = presentPicture(view, pixels.data(), kPictureWidth, kPictureHeight);
        benchmark::DoNotOptimize(shown);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
    closeView(view);
    SDL_Quit();
}
BENCHMARK(presentAtScale)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
