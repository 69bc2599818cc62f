// The ground mesh, rebuilt around the eye in every frame from the height grid. Only cells
// within the drawing radius are drawn; the outer ring fades out by alpha so the ground
// dissolves into the sky drawn before it instead of ending on a hard edge.
#include "render/course_draw.h"

#include <cmath>

#include "render/matrix.h"
#include "render/shading.h"
#include "render/vertex.h"

namespace {

constexpr int kGridPoints = 60;
constexpr int kCells = 59;
constexpr float kTextureStep = 0.016949153f;  // the float nearest 1/59: the picture covers all
constexpr double kFadeStart = 11.2;
// The cells 44..46 units out on every side, just beyond where a cart can go, are tinted red
// by taking this much from green and blue.
constexpr int kStripLow = 7;
constexpr int kStripHigh = 52;
constexpr int kStripTint = 30;
constexpr int kBaseGrey = 205;

struct GridPoint {
    int c, r;
};

Vector3 gridPosition(const uint8_t* heights, GridPoint p) {
    return {static_cast<float>(2.0 * p.c - 60.0),
            static_cast<float>(heights[p.r * kGridPoints + p.c] * 0.01),
            static_cast<float>(2.0 * p.r - 60.0)};
}

void drawTriangle(Device& device, const uint8_t* heights, const GridPoint (&points)[3],
                  uint32_t alpha, int edge) {
    Vector3 p[3];
    for (int k = 0; k < 3; ++k) p[k] = gridPosition(heights, points[k]);
    // Each triangle has its own shade, so a cell folded over a ridge shows two greys.
    const int grey = kBaseGrey + shadeLevel(faceNormal(p[0], p[1], p[2]), 0.0f, 0.0f) / 2;
    const uint32_t tinted = static_cast<uint32_t>(grey - edge) & 0xffu;
    const uint32_t color = alpha << 24 | static_cast<uint32_t>(grey) << 16 | tinted << 8 | tinted;
    Vertex vertices[3];
    for (int k = 0; k < 3; ++k) {
        setVertex(vertices[k], p[k].x, p[k].y, p[k].z, color,
                  static_cast<float>(points[k].c) * kTextureStep,
                  static_cast<float>(points[k].r) * kTextureStep);
    }
    device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, vertices, sizeof(Vertex));
}

}  // namespace

void drawCourse(const Game& game, Device& device, int8_t layer, int8_t textureSlot) {
    // The course holds a single height grid; any other layer number would read past it, so
    // every layer draws the one there is (as the ground-height query does).
    (void)layer;
    const uint8_t* heights = game.course.heightGrid;
    device.SetTransform(D3DTS_WORLD, translationMatrix(0.0f, 0.0f, 0.0f));
    device.SetTexture(0, textureSlot >= 0 && textureSlot < kTextureSlots
                             ? game.shell.textures[textureSlot]
                             : kNoTexture);

    const Vector3& eye = game.camera.cameraEye;
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            // Eye to cell centre (2i - 59, 2j - 59), truncated to whole units: no square root.
            const float dx = std::fabs(std::trunc(eye.x + 60.0f - static_cast<float>(2 * i + 1)));
            const float dz = std::fabs(std::trunc(eye.z + 60.0f - static_cast<float>(2 * j + 1)));
            const float d = approxDistance(dx, dz);
            if (!(d < kNearRadius)) continue;
            // 255 alpha steps over the last 4.8 units; d is a multiple of 0.5 here.
            uint32_t alpha = 255;
            if (d > kFadeStart) {
                alpha = static_cast<uint32_t>(255 - static_cast<int>((d - kFadeStart) * 255.0 / 4.8)) &
                        0xffu;
            }
            const int edge =
                (i == kStripLow || i == kStripHigh || j == kStripLow || j == kStripHigh) ? kStripTint : 0;
            // Both triangles run clockwise seen from above, so counter-clockwise culling
            // keeps them and their normals point down.
            drawTriangle(device, heights, {{i + 1, j + 1}, {i + 1, j}, {i, j}}, alpha, edge);
            drawTriangle(device, heights, {{i, j}, {i, j + 1}, {i + 1, j + 1}}, alpha, edge);
        }
    }
}
