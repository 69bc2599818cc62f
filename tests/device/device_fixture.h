// Helpers shared by the device tests: a fresh SoftwareDevice and short ways to draw quads
// and triangles of screen or world vertices, and to read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "device/picture.h"
#include "device/software_device.h"

// Gives each device test its own software device, cleared to opaque black and ready for screen
// vertices. The draw helpers build vertices on the stack and pass them straight to DrawPrimitiveUP
// as triangle fans, and the pixel readers then look at the same device's colour buffer. The state
// helpers change that device until a later call or a Reset, so they must come before the draws
// they are meant to affect.
struct ScreenVtx {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
// The size doubles as the stride of the draw calls, so padding or an extra field would shift what
// the device reads.
static_assert(sizeof(ScreenVtx) == 28);

struct WorldVtx {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(WorldVtx) == 24);

inline Matrix4 identityMatrix() {
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// The game's left-handed perspective for row vectors (fov 60 degrees, aspect 1.33).
inline Matrix4 gameProjection() {
    const float s = 1.0f / std::tan(1.0471973f / 2.0f);
    Matrix4 m{};
    m.m[0][0] = s / 1.33f;
    m.m[1][1] = s;
    // With the row below, depth runs from 0 at z = 0.1 to 1 at z = 300 once divided by w, which is
    // the view z.
    m.m[2][2] = 300.0f / (300.0f - 0.1f);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -0.1f * 300.0f / (300.0f - 0.1f);
    return m;
}

inline Picture makePicture(int w, int h, const std::vector<uint32_t>& pixels) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels = pixels;
    return p;
}

class DeviceTest : public ::testing::Test {
protected:
    SoftwareDevice dev;

    void SetUp() override {
        dev.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        dev.SetVertexShader(kScreenVertexFormat);
        // quad() winds counter-clockwise on screen, which the default cull mode drops; Reset
        // brings that default back, so a test must set this again afterwards.
        dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    uint32_t pixel(int x, int y) const {
        // Rows are stored top down without a range check: pixel(2, 2) reads index 2 * 640 + 2 =
        // 1282.
        return dev.colorBuffer()[size_t(y) * SoftwareDevice::kWidth + size_t(x)];
    }
    uint32_t rgb(int x, int y) const { return pixel(x, y) & 0x00FFFFFFu; }

    // The quad of the game's sprites: top-left, bottom-left, bottom-right, top-right.
    void quad(float left, float top, float right, float bottom, uint32_t color, float u0 = 0,
              float v0 = 0, float u1 = 1, float v1 = 1, float z = 0) {
        ScreenVtx q[4] = {{left, top, z, 1, color, u0, v0},
                          {left, bottom, z, 1, color, u0, v1},
                          {right, bottom, z, 1, color, u1, v1},
                          {right, top, z, 1, color, u1, v0}};
        dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(ScreenVtx));
    }

    void triangle(const ScreenVtx& a, const ScreenVtx& b, const ScreenVtx& c) {
        ScreenVtx t[3] = {a, b, c};
        dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, t, sizeof(ScreenVtx));
    }

    // Additive blending of a colour of 1: after drawing, each pixel's blue value is the
    // number of times it was written.
    void countOverdraw() {
        dev.Clear(D3DCLEAR_TARGET, 0, 1.0f, 0);
        // With the depth test on, a later layer could be rejected and go uncounted.
        dev.SetRenderState(D3DRS_ZENABLE, 0);
        dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }

    void textureStage(uint32_t minF, uint32_t magF, uint32_t mipF) {
        dev.SetTextureStageState(0, D3DTSS_MINFILTER, minF);
        dev.SetTextureStageState(0, D3DTSS_MAGFILTER, magF);
        dev.SetTextureStageState(0, D3DTSS_MIPFILTER, mipF);
    }

    void modulateBoth() {
        dev.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Alpha has its own operation and arguments, so setting colour alone would leave it
        // unmodulated.
        dev.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    void sourceAlphaBlending() {
        dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    }

    // The top byte of rgbValue must be zero, since rgb() masks alpha off: 0xFF00FF00 would match
    // nothing.
    int countPixels(uint32_t rgbValue) const {
        int n = 0;
        for (int y = 0; y < SoftwareDevice::kHeight; ++y)
            for (int x = 0; x < SoftwareDevice::kWidth; ++x) n += rgb(x, y) == rgbValue;
        return n;
    }
};
