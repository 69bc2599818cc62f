// The device as a state machine: presenting and resetting, texture handles, defaults, and
// draw calls whose arguments cannot be honoured.
#include <gtest/gtest.h>

#include <limits>

#include "device_fixture.h"

namespace {

TEST_F(DeviceTest, PresentFailureKeepsTheDeviceLostUntilReset) {
    int shown = 0;
    bool fail = true;
    dev.setPresenter([&](const uint32_t* pixels, int w, int h) {
        EXPECT_EQ(pixels, dev.colorBuffer());
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        ++shown;
        return !fail;
    });
    EXPECT_FALSE(dev.Present());
    fail = false;
    EXPECT_FALSE(dev.Present());  // still lost: the presenter is not asked again
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(dev.Reset());
    EXPECT_TRUE(dev.Present());
    EXPECT_EQ(shown, 2);

    SoftwareDevice bare;  // no presenter: presenting shows nothing and succeeds
    EXPECT_TRUE(bare.Present());
}

TEST_F(DeviceTest, TexturesSurviveResetAndStatesReturnToDefaults) {
    const TextureHandle t = dev.createTexture(makePicture(1, 1, {0xFF00FF00u}));
    dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ASSERT_TRUE(dev.Reset());
    // After Reset: no texture bound, blending off, culling counter-clockwise again.
    dev.SetVertexShader(kScreenVertexFormat);
    quad(0, 0, 8, 8, 0xFF123456u);  // left, bottom, right, top: counter-clockwise, culled
    EXPECT_EQ(rgb(2, 2), 0u);
    dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    quad(0, 0, 8, 8, 0xFF123456u);
    EXPECT_EQ(rgb(2, 2), 0x123456u);
    dev.SetTexture(0, t);
    quad(0, 0, 8, 8, 0xFFFFFFFFu);
    EXPECT_EQ(rgb(2, 2), 0x00FF00u);  // replaced, not added: blending is off
}

TEST_F(DeviceTest, MissingReleasedOrUnknownTexturesReadAsOpaqueWhite) {
    const TextureHandle t = dev.createTexture(makePicture(1, 1, {0xFF0000FFu}));
    dev.ReleaseTexture(t);
    dev.ReleaseTexture(t);       // twice is harmless
    dev.ReleaseTexture(12345);   // so is a handle that never was
    for (TextureHandle h : {kNoTexture, t, TextureHandle(999), TextureHandle(-3)}) {
        dev.Clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev.SetTexture(0, h);
        quad(0, 0, 8, 8, 0xFF80C040u);  // white texel x vertex colour = vertex colour
        EXPECT_EQ(rgb(2, 2), 0x80C040u) << h;
    }
}

TEST_F(DeviceTest, DrawsItCannotHonourDrawNothingAndDoNotCrash) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ScreenVtx good[4] = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 40, 0, 1, 0xFFFFFFFFu, 0, 1},
                         {40, 40, 0, 1, 0xFFFFFFFFu, 1, 1}, {40, 0, 0, 1, 0xFFFFFFFFu, 1, 0}};
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, good, 20);          // stride below the vertex size
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, nullptr, 28);       // no vertices
    dev.DrawPrimitiveUP(4 /* triangle list */, 1, good, 28);      // not a fan
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 0xFFFFFFFFu, good, 28);  // count no caller could mean
    dev.SetVertexShader(0x102);                                   // a format we do not know
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, good, 28);
    dev.SetVertexShader(kScreenVertexFormat);
    for (float bad : {nan, inf, -inf}) {
        ScreenVtx v[4] = {good[0], good[1], good[2], good[3]};
        v[1].x = bad;
        v[3].rhw = bad;
        dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVtx));
        v[1].x = 0;
        v[2].z = bad;
        v[3].rhw = 0;  // no usable 1/w
        dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVtx));
    }
    EXPECT_EQ(countPixels(0), 640 * 480);

    // World vertices with NaN or infinite positions, and a matrix full of NaN.
    dev.SetVertexShader(kWorldVertexFormat);
    dev.SetTransform(D3DTS_PROJECTION, gameProjection());
    WorldVtx w[3] = {{nan, 0, 5, 0xFFFFFFFFu, 0, 0}, {1, inf, 5, 0xFFFFFFFFu, 0, 0}, {0, 1, 5, 0xFFFFFFFFu, 0, 0}};
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, w, sizeof(WorldVtx));
    Matrix4 nanMatrix{};
    for (auto& row : nanMatrix.m)
        for (float& e : row) e = nan;
    dev.SetTransform(D3DTS_WORLD, nanMatrix);
    WorldVtx fine[3] = {{-1, -1, 5, 0xFFFFFFFFu, 0, 0}, {0, 1, 5, 0xFFFFFFFFu, 0, 0}, {1, -1, 5, 0xFFFFFFFFu, 0, 0}};
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, fine, sizeof(WorldVtx));
    EXPECT_EQ(countPixels(0), 640 * 480);
}

TEST_F(DeviceTest, HugeTriangleIsClippedToTheGuardBandAndStillFillsTheScreen) {
    // Vertices a million pixels out: far beyond what 28.4 fixed point could hold.
    triangle({-1.0e6f, -1.0e6f, 0, 1, 0xFF00FF00u, 0, 0}, {1.0e6f, -1.0e6f, 0, 1, 0xFF00FF00u, 0, 0},
             {0, 1.0e6f, 0, 1, 0xFF00FF00u, 0, 0});
    EXPECT_EQ(countPixels(0x00FF00u), 640 * 480);
}

TEST_F(DeviceTest, WiderStrideSkipsTheCallersExtraBytes) {
    struct Padded {
        ScreenVtx v;
        uint32_t extra[3];
    };
    Padded q[4] = {{{0, 0, 0, 1, 0xFF0000FFu, 0, 0}, {}}, {{0, 8, 0, 1, 0xFF0000FFu, 0, 0}, {}},
                   {{8, 8, 0, 1, 0xFF0000FFu, 0, 0}, {}}, {{8, 0, 0, 1, 0xFF0000FFu, 0, 0}, {}}};
    dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(Padded));
    EXPECT_EQ(countPixels(0x0000FFu), 64);
}

}  // namespace
