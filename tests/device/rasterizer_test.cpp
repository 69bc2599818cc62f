// Pixels, not calls: what lands in the colour buffer for a given stream of device calls.
#include <gtest/gtest.h>

#include <cmath>

#include "device_fixture.h"

namespace {

uint32_t roundMul(uint32_t a, uint32_t b) { return uint32_t(std::lround(a * b / 255.0)); }

// Covered pixel rectangle of a flat quad: the pixel centres (integer coordinates) inside
// [left, right) x [top, bottom).
struct CoverageCase {
    float left, top, right, bottom;
    int firstX, firstY, lastX, lastY;
};

class QuadCoverage : public DeviceTest, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(QuadCoverage, CoversPixelCentresWithTopLeftRule) {
    const CoverageCase c = GetParam();
    quad(c.left, c.top, c.right, c.bottom, 0xFFFFFFFFu);
    for (int y = 0; y < SoftwareDevice::kHeight; ++y) {
        for (int x = 0; x < SoftwareDevice::kWidth; ++x) {
            const bool inside = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
            ASSERT_EQ(rgb(x, y), inside ? 0xFFFFFFu : 0u) << "pixel " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rects, QuadCoverage,
    ::testing::Values(CoverageCase{0, 0, 640, 480, 0, 0, 639, 479},
                      CoverageCase{10, 20, 30, 40, 10, 20, 29, 39},
                      CoverageCase{0.5f, 0.5f, 10.5f, 10.5f, 1, 1, 10, 10},
                      CoverageCase{-5.5f, -3, 3.25f, 2.9375f, 0, 0, 3, 2},
                      CoverageCase{630.2f, 470.9f, 700, 600, 631, 471, 639, 479}));

TEST_F(DeviceTest, PointSampledQuadPutsEachTexelWhereItsCoordinatesFall) {
    // 64 x 48 texels stretched ten times over the screen, offset by half a pixel so every
    // pixel centre samples the middle of a texel tenth: pixel (x, y) shows texel (x/10, y/10).
    std::vector<uint32_t> texels(64 * 48);
    for (int j = 0; j < 48; ++j)
        for (int i = 0; i < 64; ++i) texels[size_t(j * 64 + i)] = 0xFF000000u | uint32_t(i << 8 | j);
    dev.SetTexture(0, dev.createTexture(makePicture(64, 48, texels)));
    quad(-0.5f, -0.5f, 639.5f, 479.5f, 0xFFFFFFFFu);
    for (int y = 0; y < SoftwareDevice::kHeight; ++y)
        for (int x = 0; x < SoftwareDevice::kWidth; ++x)
            ASSERT_EQ(rgb(x, y), uint32_t((x / 10) << 8 | (y / 10))) << x << "," << y;
}

TEST_F(DeviceTest, TrianglesSharingEdgesCoverEveryPixelOnce) {
    // A 6 x 5 grid of cells with jittered inner corners, two triangles per cell, each drawn
    // by its own call and the two of a cell wound opposite ways round their shared diagonal.
    // Corners on whole pixels put many pixel centres exactly on the shared edges.
    countOverdraw();
    const int cols = 6, rows = 5;
    const float x0 = 50, y0 = 40, cw = 60, ch = 50;
    auto corner = [&](int i, int j) {
        const bool inner = i > 0 && i < cols && j > 0 && j < rows;
        const float jitter = inner ? float((i * 7 + j * 3) % 5) * 3.0f - 6.0f : 0.0f;
        return ScreenVtx{x0 + cw * float(i) + jitter, y0 + ch * float(j) - jitter * 2.0f, 0, 1,
                         0xFF000001u, 0, 0};
    };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            triangle(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
            triangle(corner(i, j + 1), corner(i + 1, j + 1), corner(i, j));
        }
    }
    const int firstX = int(std::ceil(x0)), lastX = int(std::ceil(x0 + cw * cols)) - 1;
    const int firstY = int(std::ceil(y0)), lastY = int(std::ceil(y0 + ch * rows)) - 1;
    for (int y = 0; y < SoftwareDevice::kHeight; ++y) {
        for (int x = 0; x < SoftwareDevice::kWidth; ++x) {
            const bool inside = x >= firstX && x <= lastX && y >= firstY && y <= lastY;
            ASSERT_EQ(rgb(x, y), inside ? 1u : 0u) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(DeviceTest, FanAroundACentreLeavesNoGapAndNoOverlap) {
    countOverdraw();
    const float cx = 320.3f, cy = 240.7f, radius = 150.0f;
    const int spokes = 12;
    std::vector<ScreenVtx> fan;
    fan.push_back({cx, cy, 0, 1, 0xFF000001u, 0, 0});
    for (int k = 0; k <= spokes; ++k) {
        const double a = 2.0 * M_PI * k / spokes;
        fan.push_back({cx + radius * float(std::cos(a)), cy + radius * float(std::sin(a)), 0, 1,
                       0xFF000001u, 0, 0});
    }
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, spokes, fan.data(), sizeof(ScreenVtx));
    const double inscribed = radius * std::cos(M_PI / spokes);
    for (int y = 0; y < SoftwareDevice::kHeight; ++y) {
        for (int x = 0; x < SoftwareDevice::kWidth; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d < inscribed - 1.0) {
                ASSERT_EQ(rgb(x, y), 1u) << x << "," << y;
            }
            if (d > radius + 1.0) {
                ASSERT_EQ(rgb(x, y), 0u) << x << "," << y;
            }
            ASSERT_LE(rgb(x, y), 1u) << x << "," << y;
        }
    }
}

struct CullCase {
    uint32_t cullMode;
    bool clockwise;
    bool drawn;
};

class Culling : public DeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(Culling, DropsTrianglesByScreenWinding) {
    const CullCase c = GetParam();
    dev.SetRenderState(D3DRS_CULLMODE, c.cullMode);
    // Right then down-left: clockwise as seen on the screen (y grows downwards).
    const ScreenVtx a{10, 10, 0, 1, 0xFFFFFFFFu, 0, 0}, b{50, 10, 0, 1, 0xFFFFFFFFu, 0, 0},
        d{10, 50, 0, 1, 0xFFFFFFFFu, 0, 0};
    if (c.clockwise) {
        triangle(a, b, d);
    } else {
        triangle(a, d, b);
    }
    EXPECT_EQ(rgb(20, 20), c.drawn ? 0xFFFFFFu : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, Culling,
                         ::testing::Values(CullCase{D3DCULL_NONE, true, true},
                                           CullCase{D3DCULL_NONE, false, true},
                                           CullCase{D3DCULL_CW, true, false},
                                           CullCase{D3DCULL_CW, false, true},
                                           CullCase{D3DCULL_CCW, true, true},
                                           CullCase{D3DCULL_CCW, false, false}));

struct DepthCase {
    bool depthTest;
    float firstZ, secondZ;
    uint32_t expected;  // colour in the overlap: first red, second green
};

class Depth : public DeviceTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(Depth, NearerSurfaceWinsInEitherOrder) {
    const DepthCase c = GetParam();
    dev.SetRenderState(D3DRS_ZENABLE, c.depthTest ? 1 : 0);
    quad(10, 10, 60, 60, 0xFFFF0000u, 0, 0, 1, 1, c.firstZ);
    quad(30, 30, 80, 80, 0xFF00FF00u, 0, 0, 1, 1, c.secondZ);
    EXPECT_EQ(rgb(40, 40), c.expected);
    EXPECT_EQ(rgb(20, 20), 0xFF0000u);
    EXPECT_EQ(rgb(70, 70), 0x00FF00u);
    const float* depth = dev.depthBuffer();
    EXPECT_FLOAT_EQ(depth[40 * SoftwareDevice::kWidth + 40],
                    c.depthTest ? std::min(c.firstZ, c.secondZ) : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Orders, Depth,
                         ::testing::Values(DepthCase{true, 0.8f, 0.2f, 0x00FF00u},
                                           DepthCase{true, 0.2f, 0.8f, 0xFF0000u},
                                           DepthCase{true, 0.5f, 0.5f, 0x00FF00u},  // less-or-equal
                                           DepthCase{false, 0.2f, 0.8f, 0x00FF00u}));

// A world pass with the camera at the origin looking along +z and the game's projection.
class WorldTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        dev.SetVertexShader(kWorldVertexFormat);
        dev.SetTransform(D3DTS_PROJECTION, gameProjection());
    }
    void worldQuad(const WorldVtx& a, const WorldVtx& b, const WorldVtx& c, const WorldVtx& d) {
        WorldVtx q[4] = {a, b, c, d};
        dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(WorldVtx));
    }
    // Screen row of a point on the ground plane y = -1 at depth z.
    static double groundRow(double z) {
        const double s = 1.0 / std::tan(1.0471973 / 2.0);
        return (1.0 + s / z) * 240.0;
    }
};

TEST_F(WorldTest, GroundCrossingTheNearPlaneIsClippedNotDroppedOrInverted) {
    // From behind the eye to 100 ahead: without clipping in homogeneous space the part with
    // w < 0 would fold over the sky, and dropping the triangles would lose the ground.
    worldQuad({-50, -1, -20, 0xFFFFFFFFu, 0, 0}, {-50, -1, 100, 0xFFFFFFFFu, 0, 1},
              {50, -1, 100, 0xFFFFFFFFu, 1, 1}, {50, -1, -20, 0xFFFFFFFFu, 1, 0});
    const int horizon = int(std::ceil(groundRow(100.0)));
    for (int y = 0; y < SoftwareDevice::kHeight; ++y) {
        for (int x = 0; x < SoftwareDevice::kWidth; x += 7) {
            if (y < horizon - 1) {
                ASSERT_EQ(rgb(x, y), 0u) << x << "," << y;
            }
            if (y > horizon + 5) {
                ASSERT_EQ(rgb(x, y), 0xFFFFFFu) << x << "," << y;
            }
        }
    }
}

TEST_F(WorldTest, TriangleWhollyBehindTheEyeDrawsNothing) {
    worldQuad({-50, -1, -20, 0xFFFFFFFFu, 0, 0}, {-50, -1, -1, 0xFFFFFFFFu, 0, 1},
              {50, -1, -1, 0xFFFFFFFFu, 1, 1}, {50, -1, -20, 0xFFFFFFFFu, 1, 0});
    EXPECT_EQ(countPixels(0), SoftwareDevice::kWidth * SoftwareDevice::kHeight);
}

TEST_F(WorldTest, TexturingOnARecedingPlaneIsPerspectiveCorrect) {
    // Eight stripes down the texture laid from z = 2 to z = 10: stripe k ends at z = 3 + k,
    // so the stripes shrink on screen with distance. Linear interpolation would make them
    // all the same height.
    dev.Clear(D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0);
    std::vector<uint32_t> stripes(8);
    for (int k = 0; k < 8; ++k) stripes[size_t(k)] = (k % 2) ? 0xFF000000u : 0xFFFFFFFFu;
    dev.SetTexture(0, dev.createTexture(makePicture(1, 8, stripes)));
    worldQuad({-5, -1, 2, 0xFFFFFFFFu, 0, 0}, {-5, -1, 10, 0xFFFFFFFFu, 0, 1},
              {5, -1, 10, 0xFFFFFFFFu, 1, 1}, {5, -1, 2, 0xFFFFFFFFu, 1, 0});
    // Walk up the middle column and note where the colour changes.
    std::vector<int> changes;
    for (int y = SoftwareDevice::kHeight - 2; y > 0; --y) {
        if (rgb(320, y) != rgb(320, y + 1)) changes.push_back(y);
    }
    // On a grey background: the near edge, the seven stripe boundaries, the far edge.
    ASSERT_EQ(changes.size(), 9u);
    for (int k = 1; k < 8; ++k) {
        const double expected = groundRow(2.0 + k);  // boundary between stripe k-1 and k
        EXPECT_NEAR(changes[size_t(k)], expected, 1.0) << "boundary " << k;
    }
    // The nearest stripe is several times taller than the farthest.
    EXPECT_GT(changes[0] - changes[1], 4 * (changes[7] - changes[8]));
}

TEST_F(DeviceTest, HalfTransparentQuadBlendsOverKnownColour) {
    dev.Clear(D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    modulateBoth();
    sourceAlphaBlending();
    quad(0, 0, 64, 64, 0x80FF0000u);
    // red 255 at alpha 128 over blue 255
    EXPECT_EQ(rgb(10, 10), roundMul(255, 128) << 16 | roundMul(255, 127));
    EXPECT_EQ(rgb(100, 100), 0x0000FFu);
}

TEST_F(DeviceTest, TextureIsModulatedByVertexColourAndAlpha) {
    dev.SetTexture(0, dev.createTexture(makePicture(1, 1, {0x80A0C0E0u})));
    modulateBoth();
    quad(0, 0, 32, 32, 0xC0408020u);
    const uint32_t expected = roundMul(0x80, 0xC0) << 24 | roundMul(0xA0, 0x40) << 16 |
                              roundMul(0xC0, 0x80) << 8 | roundMul(0xE0, 0x20);
    EXPECT_EQ(pixel(5, 5), expected);

    // The same texel and colour blended over white by the resulting alpha.
    dev.Clear(D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    sourceAlphaBlending();
    quad(0, 0, 32, 32, 0xC0408020u);
    const uint32_t a = expected >> 24;
    auto over = [&](uint32_t c) { return uint32_t(std::lround((c * a + 255.0 * (255 - a)) / 255.0)); };
    EXPECT_EQ(rgb(5, 5), over((expected >> 16) & 255) << 16 | over((expected >> 8) & 255) << 8 |
                             over(expected & 255));
}

TEST_F(DeviceTest, VertexColoursAreInterpolatedAcrossTheTriangle) {
    // Red on the left corners, blue on the right: the middle column is half of each.
    ScreenVtx q[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFF0000u, 0, 0}, {-0.5f, 99.5f, 0, 1, 0xFFFF0000u, 0, 0},
                      {100.5f, 99.5f, 0, 1, 0xFF0000FFu, 0, 0}, {100.5f, -0.5f, 0, 1, 0xFF0000FFu, 0, 0}};
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(ScreenVtx));
    for (int y : {0, 50, 99}) {
        for (int x : {0, 25, 75}) {
            const double t = (x + 0.5) / 101.0;
            EXPECT_EQ(rgb(x, y), uint32_t(std::lround(255 * (1 - t))) << 16 |
                                     uint32_t(std::lround(255 * t)))
                << x << "," << y;
        }
    }
}

TEST_F(DeviceTest, CoordinatesOutsideZeroToOneWrap) {
    const std::vector<uint32_t> four = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    dev.SetTexture(0, dev.createTexture(makePicture(4, 1, four)));
    // u from -1 to 3 over 64 pixels: four repeats, four pixels per texel. v far from 0..1.
    quad(-0.5f, -0.5f, 63.5f, 7.5f, 0xFFFFFFFFu, -1.0f, 1000.25f, 3.0f, -2000.5f);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(rgb(x, y), uint32_t((x / 4) % 4 + 1)) << x << "," << y;
}

// A 64 x 64 checker of single black and white texels: its first mip level is a flat grey
// (128), so the pixels tell which level was sampled and how two levels were blended.
struct MipCase {
    float size;         // side of the quad in pixels
    uint32_t mipFilter;
    int expectLow, expectHigh;  // the two values the checker can take on screen (blue)
};

class MipSelection : public DeviceTest, public ::testing::WithParamInterface<MipCase> {};

TEST_P(MipSelection, LevelFollowsTheTexelFootprint) {
    const MipCase c = GetParam();
    std::vector<uint32_t> checker(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) checker[size_t(y * 64 + x)] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    dev.SetTexture(0, dev.createTexture(makePicture(64, 64, checker)));
    textureStage(D3DTEXF_POINT, D3DTEXF_POINT, c.mipFilter);
    quad(-0.5f, -0.5f, c.size - 0.5f, c.size - 0.5f, 0xFFFFFFFFu);
    int lows = 0, highs = 0;
    const int n = int(c.size) - 1;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int b = int(pixel(x, y) & 255);
            if (std::abs(b - c.expectLow) <= 2) ++lows;
            else if (std::abs(b - c.expectHigh) <= 2) ++highs;
            else ADD_FAILURE() << "pixel " << x << "," << y << " = " << b;
        }
    }
    if (c.expectLow != c.expectHigh) {
        EXPECT_GT(lows, 0);
        EXPECT_GT(highs, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Footprints, MipSelection,
    ::testing::Values(MipCase{64, D3DTEXF_LINEAR, 0, 255},     // one texel per pixel: level 0
                      MipCase{32, D3DTEXF_NONE, 0, 0},         // no mip mapping: every other texel, all black
                      MipCase{32, D3DTEXF_POINT, 128, 128},    // two texels per pixel: level 1
                      MipCase{8, D3DTEXF_POINT, 128, 128},     // level 3, grey all the way down
                      MipCase{45.254834f, D3DTEXF_LINEAR, 64, 192}));  // half way: blended

TEST_F(DeviceTest, MagnifiedTextureUsesTheMagnificationFilter) {
    // Two texels, black and white, over 64 pixels. Bilinear taps start half a texel in, so
    // the quarter points of the quad are pure texels and the middle is an even mix.
    dev.SetTexture(0, dev.createTexture(makePicture(2, 1, {0xFF000000u, 0xFFFFFFFFu})));
    textureStage(D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE);
    quad(0, 0, 64, 4, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(16, 1) & 255, 0u);
    EXPECT_EQ(pixel(48, 1) & 255, 255u);
    EXPECT_NEAR(int(pixel(32, 1) & 255), 128, 1);
    EXPECT_LT(pixel(24, 1) & 255, pixel(28, 1) & 255);  // a ramp, not a step

    textureStage(D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_NONE);
    quad(0, 0, 64, 4, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(31, 1) & 255, 0u);
    EXPECT_EQ(pixel(32, 1) & 255, 255u);
}

}  // namespace
