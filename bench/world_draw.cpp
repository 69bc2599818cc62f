// The processor side of the world pass of one race frame: the sky, the ground around the
// eye, the items, eight carts with their tyres and the driver pictures, into a device that
// discards the triangles. Every face gets its normal and shade anew each frame, so this is
// the cost the drawing radius keeps in check. The tyres' shade adds the wheel spin, which
// is never wrapped: the spun-up case shows what a long race does to that cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "render/billboards.h"
#include "render/course_draw.h"
#include "render/model_draw.h"
#include "shell/game.h"
#include "shell/recording_device.h"

namespace {

std::unique_ptr<Game> packedGrid(float wheelSpin) {
    auto game = std::make_unique<Game>();
    for (int s = 0; s < kTextureSlots; ++s) game->shell.textures[s] = s + 1;
    // Rolling ground, so the triangles do not all shade alike.
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c)
            game->course.heightGrid[r * 60 + c] =
                static_cast<uint8_t>(60 + 50 * std::sin(c / 3.5) * std::cos(r / 4.5));
    // The start grid: every cart within the radius of the eye behind the player.
    const float grid[8][2] = {{31, -23}, {30, -15}, {31, -16}, {30, -17},
                              {31, -18}, {30, -19}, {31, -20}, {30, -21}};
    for (int k = 0; k < kCartCount; ++k) {
        Cart& cart = game->sim.carts[k];
        cart.x = grid[k][0];
        cart.y = 0.6f;
        cart.z = grid[k][1];
        cart.heading = 0.1f * static_cast<float>(k);
        cart.wheelSpin = wheelSpin + static_cast<float>(k);
        cart.active = 1;
        cart.driver = static_cast<int8_t>(k + 1);
    }
    for (int k = 0; k < 4; ++k) game->sim.items[k] = Item{31.0f, 0.6f, -21.0f + k, 0.5f, 0, 1, 0, 100, 4};
    game->camera.cameraEye = {31.0f, 1.1f, -23.8f};
    return game;
}

void drawWorld(const Game& game, Device& device) {
    const Vector3& eye = game.camera.cameraEye;
    device.SetTexture(0, game.shell.textures[0]);
    drawModelPart(device, eye.x, eye.y + 20.0f, eye.z, 0, 0, 0, modelSky, 4, 4, 4, 255, 0);
    drawCourse(game, device, 0, 1);
    drawItems(game, device);
    drawCarts(game, device);
    drawDrivers(game, device);
}

void BM_WorldPass(benchmark::State& state) {
    auto game = packedGrid(static_cast<float>(state.range(0)));
    NullDevice device;
    for (auto _ : state) {
        drawWorld(*game, device);
        benchmark::ClobberMemory();
    }
}
// Wheel spin at the start, and after a long race (radians; a turn per 6.28).
BENCHMARK(BM_WorldPass)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_Ground(benchmark::State& state) {
    auto game = packedGrid(0);
    NullDevice device;
    for (auto _ : state) {
        drawCourse(*game, device, 0, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Ground)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
