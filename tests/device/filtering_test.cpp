// Bilinear filtering must round to the nearest level, not down: a two-texel ramp stretched
// over a row of pixels has exactly known values at every pixel, and the filtered picture
// must neither sit below them on average nor drift from them by more than the 8-bit weights
// allow. Each of the one-, four- and eight-wide pixel loops is checked (where this processor
// has it); they must all round the same way.
#include <gtest/gtest.h>

#include <cmath>

#include "device/rasterizer.h"
#include "device_fixture.h"

namespace {

// Texel 0 and texel 1 of the ramp; each channel ramps its own way (up, down, part way).
constexpr uint32_t kFirst = 0xFF00FF10u;   // r 0, g 255, b 16
constexpr uint32_t kSecond = 0xFFFF0081u;  // r 255, g 0, b 129

uint32_t channel(uint32_t c, int k) { return (c >> (8 * k)) & 255u; }

// The true filtered value of channel k at position p (0 at the centre of texel 0, 1 at the
// centre of texel 1).
double exact(int k, double p) {
    return double(channel(kFirst, k)) + (double(channel(kSecond, k)) - double(channel(kFirst, k))) * p;
}

struct RampCase {
    const char* name;
    bool vertical;  // 1 x 2 texels down the screen instead of 2 x 1 across
    int length;     // pixels from the centre of texel 0 to the centre of texel 1
};

class Ramp : public DeviceTest, public ::testing::WithParamInterface<RampCase> {
protected:
    void TearDown() override { usePixelLoops(PixelLoops::EightWide); }

    // The ramp over `length` pixels from pixel 0 on: u (or v) runs from the centre of
    // texel 0 (1/4) to the centre of texel 1 (3/4), so pixel i sits at p = i / length.
    void drawRamp(const RampCase& c) {
        dev.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev.SetRenderState(D3DRS_ZENABLE, 0);
        textureStage(D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE);
        modulateBoth();
        if (c.vertical) {
            dev.SetTexture(0, dev.createTexture(makePicture(1, 2, {kFirst, kSecond})));
            quad(0, 0, 16, float(c.length), 0xFFFFFFFFu, 0, 0.25f, 1, 0.75f);
        } else {
            dev.SetTexture(0, dev.createTexture(makePicture(2, 1, {kFirst, kSecond})));
            quad(0, 0, float(c.length), 16, 0xFFFFFFFFu, 0.25f, 0, 0.75f, 1);
        }
    }
    uint32_t rampPixel(const RampCase& c, int i, int across) const {
        return c.vertical ? pixel(across, i) : pixel(i, across);
    }
};

// 256 pixels a step: every pixel's weight is exact (i / 256), so every pixel must be the
// true value rounded half up. Worked by hand, for the red channel (0 -> 255):
//   pixel 1:   255 / 256 = 0.996   -> 1     (cut down it was 0)
//   pixel 128: 127.5               -> 128   (127)
//   pixel 255: 255 * 255 / 256 = 254.004 -> 254
// green (255 -> 0) at pixel 1: 254.004 -> 254, at pixel 128: 127.5 -> 128; blue (16 -> 129) at pixel 100:
//   16 + 113 * 100 / 256 = 60.14 -> 60, and at pixel 201: 104.73 -> 105 (cut down: 104).
TEST_F(DeviceTest, RampWithExactWeightsGivesTheRoundedTrueValues) {
    struct Known {
        int pixel, k;
        uint32_t value;
    };
    const Known known[] = {{1, 2, 1},    {128, 2, 128}, {255, 2, 254}, {1, 1, 254},
                           {0, 0, 16},   {100, 0, 60},  {201, 0, 105}, {128, 1, 128}};
    for (const PixelLoops loops : {PixelLoops::OneWide, PixelLoops::FourWide, PixelLoops::EightWide}) {
        if (!usePixelLoops(loops)) continue;
        dev.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev.SetRenderState(D3DRS_ZENABLE, 0);
        textureStage(D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE);
        modulateBoth();
        dev.SetTexture(0, dev.createTexture(makePicture(2, 1, {kFirst, kSecond})));
        quad(0, 0, 256, 8, 0xFFFFFFFFu, 0.25f, 0, 0.75f, 1);
        for (const Known& n : known) {
            EXPECT_EQ(channel(pixel(n.pixel, 3), n.k), n.value)
                << "pixel " << n.pixel << " channel " << n.k << " loops " << int(loops);
        }
        for (int i = 0; i < 256; ++i) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(channel(pixel(i, 5), k), uint32_t(std::floor(exact(k, i / 256.0) + 0.5)))
                    << "pixel " << i << " channel " << k << " loops " << int(loops);
            }
        }
        usePixelLoops(PixelLoops::EightWide);
    }
}

// Lengths whose weights are not exact: each value may be off by the rounding of the value
// plus that of the weight (1/256 of the step, under one level here), but on average the
// error must vanish and be as often above as below.
TEST_P(Ramp, MeanErrorIsZeroAndNeitherDarkerNorBrighter) {
    const RampCase c = GetParam();
    for (const PixelLoops loops : {PixelLoops::OneWide, PixelLoops::FourWide, PixelLoops::EightWide}) {
        if (!usePixelLoops(loops)) continue;
        drawRamp(c);
        double sum = 0;
        int below = 0, above = 0, n = 0;
        for (int i = 0; i < c.length; ++i) {
            for (int across = 0; across < 16; across += 5) {
                const uint32_t got = rampPixel(c, i, across);
                for (int k = 0; k < 3; ++k) {
                    const double error = double(channel(got, k)) - exact(k, double(i) / c.length);
                    ASSERT_LE(std::fabs(error), 1.001) << c.name << " pixel " << i << " channel " << k;
                    sum += error;
                    below += error < -0.5;
                    above += error > 0.5;
                    ++n;
                }
            }
        }
        const double mean = sum / n;
        EXPECT_LT(std::fabs(mean), 0.05) << c.name << " loops " << int(loops);
        // Values more than half a level off happen only where the weight's rounding adds to
        // the value's; they must not lean one way.
        EXPECT_LE(std::abs(below - above), n / 50 + 4) << c.name << " below " << below << " above " << above;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Ramp,
                         ::testing::Values(RampCase{"across300", false, 300}, RampCase{"down300", true, 300},
                                           RampCase{"across613", false, 613}, RampCase{"down479", true, 479},
                                           RampCase{"across97", false, 97}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
