#include "render/course_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "render/matrix.h"
#include "render_fixture.h"

namespace {

struct Triangle {
    Vertex v[3];
    int i, j;  // the cell, from its corners
    uint32_t alpha() const { return v[0].color >> 24; }
};

std::vector<Triangle> drawGround(const Game& game, RecordingDevice& device) {
    drawCourse(game, device, 0, 1);
    std::vector<Triangle> out;
    for (const RecordedCall* d : device.draws()) {
        EXPECT_EQ(d->a, D3DPT_TRIANGLEFAN);
        EXPECT_EQ(d->b, 1u);
        EXPECT_EQ(d->c, 24u);
        Triangle t{};
        float minX = 1e9f, minZ = 1e9f;
        for (int k = 0; k < 3; ++k) {
            t.v[k] = d->vertex<Vertex>(k);
            minX = std::min(minX, t.v[k].x);
            minZ = std::min(minZ, t.v[k].z);
        }
        t.i = static_cast<int>(minX + 60) / 2;
        t.j = static_cast<int>(minZ + 60) / 2;
        out.push_back(t);
    }
    return out;
}

std::unique_ptr<Game> gameWithEye(float x, float z) {
    auto game = texturedGame();
    game->camera.cameraEye = {x, 1.0f, z};
    return game;
}

TEST(DrawCourse, CellsAroundTheEye) {
    struct Case { float x, z; size_t cells, fading; } cases[] = {
        {1, 1, 161, 72},     // the centre of cell 30, 30
        {-59, -59, 48, 0},   // the corner cell: a quarter of the disc
        {200, 200, 0, 0},    // off the field: nothing near
    };
    for (const Case& c : cases) {
        auto game = gameWithEye(c.x, c.z);
        RecordingDevice device;
        const auto triangles = drawGround(*game, device);
        EXPECT_EQ(triangles.size(), 2 * c.cells) << c.x << ", " << c.z;
        if (c.x == 1) {
            size_t fading = 0;
            for (const Triangle& t : triangles) fading += t.alpha() < 255;
            EXPECT_EQ(fading, 2 * c.fading);
        }
        // The world transform and the course picture are set even when nothing is near.
        ASSERT_GE(device.calls.size(), 2u);
        EXPECT_EQ(device.calls[0].kind, RecordedCall::SetTransform);
        EXPECT_EQ(device.calls[0].a, D3DTS_WORLD);
        const Matrix4 identity = translationMatrix(0, 0, 0);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(device.calls[0].matrix.m[r][k], identity.m[r][k]);
        EXPECT_EQ(device.calls[1].kind, RecordedCall::SetTexture);
        EXPECT_EQ(device.calls[1].b, static_cast<uint32_t>(slotTexture(1)));
    }
    // The corner cell is drawn, opaque.
    auto corner = gameWithEye(-59, -59);
    RecordingDevice device;
    const auto triangles = drawGround(*corner, device);
    ASSERT_FALSE(triangles.empty());
    EXPECT_EQ(triangles[0].i, 0);
    EXPECT_EQ(triangles[0].j, 0);
    EXPECT_EQ(triangles[0].alpha(), 255u);
}

TEST(DrawCourse, FadesOverTheLastUnitsOfTheRadius) {
    // The eye is dx, dz (plus a quarter, which truncation drops) from the centre (1, 1) of
    // cell 30, 30; that cell's alpha follows its approximate distance.
    struct Case { int dx, dz; int alpha; } cases[] = {
        {11, 0, 255}, {0, 11, 255}, {10, 2, 255},
        {11, 1, 240}, {12, 0, 213}, {12, 1, 186}, {13, 0, 160}, {13, 1, 133},
        {14, 0, 107}, {14, 1, 80}, {15, 0, 54}, {15, 1, 27}, {1, 15, 27}, {7, 12, 27},
        {16, 0, -1}, {8, 12, -1}, {15, 2, -1},  // 16 and beyond: not drawn
    };
    for (const Case& c : cases) {
        auto game = gameWithEye(1.0f + c.dx + 0.25f, 1.0f + c.dz + 0.25f);
        RecordingDevice device;
        int found = 0;
        for (const Triangle& t : drawGround(*game, device)) {
            if (t.i != 30 || t.j != 30) continue;
            ++found;
            EXPECT_EQ(static_cast<int>(t.alpha()), c.alpha) << "offset " << c.dx << ", " << c.dz;
        }
        EXPECT_EQ(found, c.alpha < 0 ? 0 : 2) << "offset " << c.dx << ", " << c.dz;
    }
}

TEST(DrawCourse, FlatGroundIsOneGreyWithRedStripsAtTheBound) {
    for (float eyeX : {-45.0f, 45.0f, 0.0f}) {
        auto game = gameWithEye(eyeX, 44.0f);
        RecordingDevice device;
        const auto triangles = drawGround(*game, device);
        ASSERT_FALSE(triangles.empty());
        int strips = 0;
        for (const Triangle& t : triangles) {
            const bool strip = t.i == 7 || t.i == 52 || t.j == 7 || t.j == 52;
            strips += strip;
            const uint32_t rgb = strip ? 0xf8dadau : 0xf8f8f8u;  // 248, minus 30 on green and blue
            for (const Vertex& v : t.v) {
                EXPECT_EQ(v.color & 0xffffffu, rgb) << "cell " << t.i << ", " << t.j;
                EXPECT_EQ(v.color >> 24, t.alpha());
                EXPECT_EQ(v.y, 0.0f);
            }
        }
        EXPECT_GT(strips, 0) << "eye x " << eyeX;
    }
}

TEST(DrawCourse, TrianglesRunClockwiseFromAboveAndShadeApart) {
    auto game = gameWithEye(1, 1);
    game->course.heightGrid[30 * 60 + 31] = 255;  // grid point (31, 30): a spike
    RecordingDevice device;
    const auto triangles = drawGround(*game, device);
    for (const Triangle& t : triangles) {
        // Signed area in (x, z) with x to the right and z up: clockwise is negative.
        const float area = (t.v[1].x - t.v[0].x) * (t.v[2].z - t.v[0].z) -
                           (t.v[1].z - t.v[0].z) * (t.v[2].x - t.v[0].x);
        EXPECT_LT(area, 0.0f);
    }
    // Cell 30, 30: the first triangle holds the spike, the second stays level.
    std::vector<const Triangle*> cell;
    for (const Triangle& t : triangles)
        if (t.i == 30 && t.j == 30) cell.push_back(&t);
    ASSERT_EQ(cell.size(), 2u);
    bool sawSpike = false;
    for (const Vertex& v : cell[0]->v)
        if (v.x == 2.0f && v.z == 0.0f) {
            EXPECT_EQ(v.y, static_cast<float>(255 * 0.01));
            sawSpike = true;
        }
    EXPECT_TRUE(sawSpike);
    EXPECT_NE(cell[0]->v[0].color & 0xff, 248u);
    EXPECT_EQ(cell[1]->v[0].color & 0xffffffu, 0xf8f8f8u);
    // The first triangle of a cell is (i+1, j+1), (i+1, j), (i, j); the second
    // (i, j), (i, j+1), (i+1, j+1).
    const float first[3][2] = {{2, 2}, {2, 0}, {0, 0}}, second[3][2] = {{0, 0}, {0, 2}, {2, 2}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(cell[0]->v[k].x, first[k][0]);
        EXPECT_EQ(cell[0]->v[k].z, first[k][1]);
        EXPECT_EQ(cell[1]->v[k].x, second[k][0]);
        EXPECT_EQ(cell[1]->v[k].z, second[k][1]);
    }
}

TEST(DrawCourse, ThePictureCoversTheWholeField) {
    for (auto [eye, gridPoint, uv] : {std::tuple{-59.0f, 0, 0.0f}, std::tuple{57.0f, 59, 1.0f}}) {
        auto game = gameWithEye(eye, eye);
        RecordingDevice device;
        bool seen = false;
        for (const Triangle& t : drawGround(*game, device))
            for (const Vertex& v : t.v)
                if (v.x == 2.0f * gridPoint - 60 && v.z == 2.0f * gridPoint - 60) {
                    EXPECT_FLOAT_EQ(v.u, uv);
                    EXPECT_FLOAT_EQ(v.v, uv);
                    seen = true;
                }
        EXPECT_TRUE(seen) << "grid point " << gridPoint;
    }
}

}  // namespace
