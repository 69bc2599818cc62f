// The device draws the same picture on any number of threads and with any tiling: random
// scenes (every state, clears and read-backs part way, a texture released while its
// triangles wait) and the frames of a real recording are drawn on 1, 2, 3 and 16 threads and
// the colour and depth buffers compared word for word with the single-threaded ones.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/rasterizer.h"
#include "device_fixture.h"
#include "headless/silent_platform.h"
#include "replay/replay_format.h"
#include "replay/replay_platform.h"
#include "shell/game.h"
#include "shell/startup.h"

namespace {

// A linear congruential generator modulo 2^32. The seed fixes the whole sequence, so devices of
// one size given one seed receive identical calls. Adding or removing a single draw shifts every
// value after it and so changes the rest of the scene.
struct Rng {
    uint32_t s;
    uint32_t next() {
        // The low bits of such a generator repeat with very short periods (the lowest just
        // alternates), so they are dropped, leaving 24 bits: 0 to 16777215.
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    // A float holds every 24-bit integer exactly, so the largest result is 16777215/16777216 and 1
    // is not reached.
    float unit() { return float(next()) / float(1 << 24); }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    // Gives 0 to n - 1; n must not be 0. A test such as below(4) != 0 is therefore true about
    // three times in four.
    uint32_t below(uint32_t n) { return next() % n; }
};

// Takes the generator by reference, so making a picture also moves the scene's sequence on. About
// half the pictures are fully opaque; in the others roughly a third of the texels have alpha 0 and
// the rest any alpha.
Picture noise(int w, int h, Rng& rng) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    const bool holes = rng.below(2) != 0;
    for (auto& p : px) {
        const uint32_t alpha = holes ? (rng.below(3) == 0 ? 0u : rng.below(256)) : 255u;
        p = alpha << 24 | (rng.next() & 0xFFFFFFu);
    }
    return makePicture(w, h, px);
}

struct Buffers {
    std::vector<uint32_t> color;
    std::vector<float> depth;
};

// Copies both buffers, so a picture taken part way keeps its contents while the device goes on
// drawing. Rows are taken to follow one another without padding.
Buffers read(const SoftwareDevice& dev) {
    const size_t n = size_t(dev.width()) * size_t(dev.height());
    Buffers b;
    b.color.assign(dev.colorBuffer(), dev.colorBuffer() + n);
    b.depth.assign(dev.depthBuffer(), dev.depthBuffer() + n);
    return b;
}

// Where two pictures first differ, or "" when they are the same word for word.
std::string difference(const Buffers& a, const Buffers& b, int width) {
    // Both pictures must have the same size, since the first one's length bounds the loop. Depth
    // is compared by its bits, so 0.0 and -0.0 count as different and identical NaNs as equal.
    for (size_t i = 0; i < a.color.size(); ++i) {
        if (a.color[i] != b.color[i] || std::memcmp(&a.depth[i], &b.depth[i], sizeof(float)) != 0) {
            // Only the colours are printed: two equal numbers here mean that the depth differed.
            return "pixel " + std::to_string(i % size_t(width)) + "," + std::to_string(i / size_t(width)) +
                   " colour " + std::to_string(a.color[i]) + " vs " + std::to_string(b.color[i]);
        }
    }
    return "";
}

// One random scene through the device's calls. Returns the pictures read part way (the
// device must draw what it holds before it answers) and at the end.
std::vector<Buffers> drawScene(SoftwareDevice& dev, uint32_t seed) {
    Rng rng{seed};
    std::vector<TextureHandle> textures;
    // Square, wide and tall pictures, one a single texel wide, and two (48 x 48 and 3 x 5) whose
    // sides are not powers of two.
    const int sizes[][2] = {{64, 64}, {256, 32}, {1, 16}, {8, 8}, {128, 256}, {48, 48}, {3, 5}};
    for (const auto& s : sizes) textures.push_back(dev.createTexture(noise(s[0], s[1], rng)));
    std::vector<Buffers> shots;
    const float w = float(dev.width()), h = float(dev.height());
    dev.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
    dev.BeginScene();
    Matrix4 view = identityMatrix();
    dev.SetTransform(D3DTS_PROJECTION, gameProjection());
    dev.SetTransform(D3DTS_VIEW, view);
    const uint32_t blends[] = {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
    for (int call = 0; call < 240; ++call) {
        // Each of the three special events has one chance in 60, so 240 calls hold about four of
        // each; the other calls draw one fan.
        const uint32_t event = rng.below(60);
        if (event == 0) {  // a clear part way, of colour, depth or both
            // 1 to 3 as a bit set: 1 is D3DCLEAR_TARGET, 2 is D3DCLEAR_ZBUFFER and 3 is both.
            const uint32_t flags = 1 + rng.below(3);
            dev.Clear(flags, rng.next() | 0xFF000000u, rng.unit(), 0);
            continue;
        }
        if (event == 1) {
            shots.push_back(read(dev));
            continue;
        }
        if (event == 2) {  // released while triangles drawn with it may still wait
            // The handle stays in the list, so a later call can pick it again, to draw with or to
            // release.
            dev.ReleaseTexture(textures[rng.below(uint32_t(textures.size()))]);
            continue;
        }
        // State is chosen afresh for each fan, so neighbouring triangles waiting in the device
        // usually need different settings, and each must be drawn with those in force at its own
        // call.
        dev.SetRenderState(D3DRS_ZENABLE, rng.below(4) != 0);
        // 1 to 3 are D3DCULL_NONE, D3DCULL_CW and D3DCULL_CCW.
        dev.SetRenderState(D3DRS_CULLMODE, 1 + rng.below(3));
        dev.SetRenderState(D3DRS_ALPHABLENDENABLE, rng.below(2));
        dev.SetRenderState(D3DRS_SRCBLEND, blends[rng.below(4)]);
        dev.SetRenderState(D3DRS_DESTBLEND, blends[rng.below(4)]);
        const uint32_t filter = rng.below(5) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        dev.SetTextureStageState(0, D3DTSS_MINFILTER, filter);
        dev.SetTextureStageState(0, D3DTSS_MAGFILTER, rng.below(6) ? filter : D3DTEXF_POINT);
        // 0 to 2 are D3DTEXF_NONE, D3DTEXF_POINT and D3DTEXF_LINEAR.
        dev.SetTextureStageState(0, D3DTSS_MIPFILTER, rng.below(3));
        dev.SetTextureStageState(0, D3DTSS_COLOROP, rng.below(4) ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        dev.SetTextureStageState(0, D3DTSS_COLORARG1, rng.below(5) ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
        dev.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev.SetTextureStageState(0, D3DTSS_ALPHAOP, rng.below(2) ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        dev.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        dev.SetTexture(0, rng.below(6) ? textures[rng.below(uint32_t(textures.size()))] : kNoTexture);
        const bool flat = rng.below(2) != 0;
        const uint32_t flatColour = rng.below(2) ? 0xFFFFFFFFu : rng.next() | (rng.below(2) ? 0xFF000000u : 0u);
        // A flat fan gives all its corners one colour and takes nothing from the generator here;
        // otherwise each corner draws its own, opaque about two times in three.
        auto colour = [&] { return flat ? flatColour : rng.next() | (rng.below(3) ? 0xFF000000u : 0u); };
        const int corners = 3 + int(rng.below(4));  // fans of 1 to 4 triangles
        if (rng.below(2)) {
            // Screen vertices: small sprites, screen-sized quads and some far off the edges.
            dev.SetVertexShader(kScreenVertexFormat);
            const uint32_t kind = rng.below(3);
            const float cx = rng.range(-40, w + 40), cy = rng.range(-40, h + 40);
            // The reach of the corners to each side of the centre: a few pixels, the width of the
            // screen, or 4000 pixels, which goes far past the edges at every size tested.
            const float size = kind == 0 ? 6.0f : kind == 1 ? w : 4000.0f;
            std::vector<ScreenVtx> fan;
            for (int k = 0; k < corners; ++k) {
                // Two thirds of the corners have rhw 1. The rest differ within a fan, which brings
                // perspective into the interpolation of screen vertices too.
                const float rhw = rng.below(3) ? 1.0f : rng.range(0.05f, 2.0f);
                fan.push_back(ScreenVtx{cx + rng.range(-size, size), cy + rng.range(-size, size), rng.unit(), rhw,
                                        colour(), rng.range(-2, 2), rng.range(-2, 2)});
            }
            dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, uint32_t(corners - 2), fan.data(), sizeof(ScreenVtx));
        } else {
            // World vertices ahead of the eye, some crossing the near plane or behind it.
            dev.SetVertexShader(kWorldVertexFormat);
            const float cx = rng.range(-20, 20), cy = rng.range(-12, 12), cz = rng.range(-2, 60);
            // With the small size a fan centred at z = -2 lies wholly behind the eye, between -2.5
            // and -1.5; with 30 the corners of one fan can fall on both sides of it.
            const float size = rng.below(3) ? 0.5f : 30.0f;
            std::vector<WorldVtx> fan;
            for (int k = 0; k < corners; ++k) {
                fan.push_back(WorldVtx{cx + rng.range(-size, size), cy + rng.range(-size, size),
                                       cz + rng.range(-size, size), colour(), rng.range(-3, 3), rng.range(-3, 3)});
            }
            dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, uint32_t(corners - 2), fan.data(), sizeof(WorldVtx));
        }
    }
    dev.EndScene();
    dev.Present();
    shots.push_back(read(dev));
    return shots;
}

struct Tiling {
    int threads, tileWidth, tileHeight;  // tile width 0: bands of whole rows
};

// Draws each scene once on a device left at its initial thread and tile settings, then once per
// tiling on a new device, and compares every picture read on the way. New devices keep textures
// and state from leaking between runs.
TEST(DrawingThreads, RandomScenesAreTheSameOnAnyThreadsAndTiles) {
    const Tiling tilings[] = {{2, 64, 64}, {3, 64, 64}, {16, 64, 64}, {3, 0, 8},
                              {16, 0, 16}, {16, 8, 8},  {2, 24, 40}, {16, 128, 32}};
    struct Size {
        int width, height;
        uint32_t seeds;
    };
    // 61 x 37 is a multiple of none of the tile sizes: tiles of 8 x 8 leave 5 pixels over in both
    // directions. The largest size gets a single seed, as each seed costs nine drawings of the
    // scene.
    for (const Size size : {Size{640, 480, 3}, Size{61, 37, 6}, Size{1280, 960, 1}}) {
        for (uint32_t seed = 1; seed <= size.seeds; ++seed) {
            SoftwareDevice single(size.width, size.height);
            const std::vector<Buffers> expected = drawScene(single, seed);
            for (const Tiling& t : tilings) {
                SoftwareDevice dev(size.width, size.height);
                dev.setThreads(t.threads);
                dev.setTileSize(t.tileWidth, t.tileHeight);
                // Fails if the device settled on another number of threads, since the comparison
                // would then cover less than its message says.
                ASSERT_EQ(dev.threads(), t.threads);
                const std::vector<Buffers> got = drawScene(dev, seed);
                // Must hold before the loop below, which indexes both lists with the same k.
                ASSERT_EQ(got.size(), expected.size());
                for (size_t k = 0; k < got.size(); ++k) {
                    ASSERT_EQ(difference(expected[k], got[k], size.width), "")
                        << size.width << "x" << size.height << " seed " << seed << " picture " << k << " threads "
                        << t.threads << " tiles " << t.tileWidth << "x" << t.tileHeight;
                }
            }
        }
    }
}

// The scenes must reach what they are meant to test: most of the picture drawn over, and
// more than one picture read.
TEST(DrawingThreads, RandomScenesDrawMostPixelsAndReadPartWay) {
    SoftwareDevice dev;
    const std::vector<Buffers> shots = drawScene(dev, 3);
    // The picture at the end is always there, so a second one proves that a read took place part
    // way.
    EXPECT_GE(shots.size(), 2u);
    size_t touched = 0;
    // This colour must stay equal to that of the first Clear in drawScene, or untouched pixels
    // would be counted as drawn.
    for (uint32_t c : shots.back().color) touched += c != 0xFF102030u;
    EXPECT_GT(touched, shots.back().color.size() / 2);
}

// Forwards the calls to devices drawing on different numbers of threads and compares their
// pictures with the first one's. Every call that sets state or makes textures goes to all of
// them; the drawing only of every `stride`-th frame, which is then compared at its Present.
class ComparingDevice : public Device {
public:
    // Keeps a reference to the list, which must outlive this object and hold at least one device,
    // the one the others are measured against. The stride must not be 0.
    ComparingDevice(std::vector<std::unique_ptr<SoftwareDevice>>& devices, int stride)
        : devices_(devices), stride_(stride) {}

    int framesCompared = 0;
    std::string firstDifference;

    void Clear(uint32_t f, uint32_t c, float z, uint32_t s) override {
        // Clears are skipped along with the drawing, whereas state calls always pass, because a
        // drawn frame may rely on state set during a skipped one.
        if (!drawing()) return;
        for (auto& d : devices_) d->Clear(f, c, z, s);
    }
    void BeginScene() override {
        for (auto& d : devices_) d->BeginScene();
    }
    void EndScene() override {
        for (auto& d : devices_) d->EndScene();
    }
    bool Present() override {
        // Tested before the counter moves on, so that Present belongs to the same frame as the
        // draws before it. A skipped frame is only counted, and the devices are not presented.
        if (!drawing()) {
            ++frame_;
            return true;
        }
        ++frame_;
        for (auto& d : devices_) d->Present();
        const Buffers first = read(*devices_[0]);
        // Stops at the first difference and, once one is recorded, compares no further pictures,
        // so the message names the earliest frame.
        for (size_t k = 1; k < devices_.size() && firstDifference.empty(); ++k) {
            const std::string diff = difference(first, read(*devices_[k]), devices_[0]->width());
            if (!diff.empty()) {
                // The counter has already moved on, hence the - 1.
                firstDifference = "frame " + std::to_string(frame_ - 1) + ", " +
                                  std::to_string(devices_[k]->threads()) + " threads: " + diff;
            }
        }
        ++framesCompared;
        return true;
    }
    bool Reset() override {
        for (auto& d : devices_) d->Reset();
        return true;
    }
    void SetRenderState(uint32_t s, uint32_t v) override {
        for (auto& d : devices_) d->SetRenderState(s, v);
    }
    void SetTextureStageState(uint32_t stage, uint32_t t, uint32_t v) override {
        for (auto& d : devices_) d->SetTextureStageState(stage, t, v);
    }
    void SetTransform(uint32_t kind, const Matrix4& m) override {
        for (auto& d : devices_) d->SetTransform(kind, m);
    }
    void SetVertexShader(uint32_t f) override {
        for (auto& d : devices_) d->SetVertexShader(f);
    }
    void SetTexture(uint32_t stage, TextureHandle t) override {
        for (auto& d : devices_) d->SetTexture(stage, t);
    }
    // The stride here is the size of one vertex in bytes, not the frame stride of this class.
    void DrawPrimitiveUP(uint32_t type, uint32_t count, const void* v, uint32_t stride) override {
        if (!drawing()) return;
        for (auto& d : devices_) d->DrawPrimitiveUP(type, count, v, stride);
    }
    TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) override {
        TextureHandle h = kNoTexture;
        // The caller gets one handle, the last device's, and uses it for all of them. That works
        // only while the devices give equal handles for equal calls, so every creation and release
        // must reach each device in the same order.
        for (auto& d : devices_) h = d->CreateTextureFromFile(path, error);
        return h;
    }
    void ReleaseTexture(TextureHandle t) override {
        for (auto& d : devices_) d->ReleaseTexture(t);
    }

private:
    // With a stride of 9, frames 0, 9, 18 and so on are drawn.
    bool drawing() const { return frame_ % stride_ == 0; }

    std::vector<std::unique_ptr<SoftwareDevice>>& devices_;
    int stride_;
    int frame_ = 0;
};

TEST(DrawingThreads, FramesOfARecordedRaceAreTheSameOnAnyThreads) {
    std::vector<uint8_t> bytes;
    std::string error;
    const std::string path = std::string(PLONKO_SOURCE_DIR) + "/tests/data/replays/jump_mouse.rec";
    ASSERT_TRUE(loadReplayFile(path, bytes, error)) << error;
    ReplayDecoder decoder;
    ASSERT_TRUE(decoder.open(bytes.data(), bytes.size(), error)) << error;
    auto game = std::make_unique<Game>();
    game->shell.dataDir = std::string(PLONKO_BUILD_DIR) + "/data";
    const ReplayHeader& h = decoder.header();
    // The settings stored with the recording go in before the game runs, so that the recorded
    // input meets the same conditions.
    game->tweaks.autopilot = h.autopilot != 0;
    game->tweaks.fixedSeed = h.fixedSeed != 0;
    game->tweaks.seed = h.tweakSeed;
    game->shell.controllerPresent = h.controllerPresent;

    std::vector<std::unique_ptr<SoftwareDevice>> devices;
    // The single-threaded device comes first because ComparingDevice takes the first as its
    // reference.
    for (const int threads : {1, 2, 3, 16}) {
        devices.push_back(std::make_unique<SoftwareDevice>());
        devices.back()->setThreads(threads);
    }
    ComparingDevice device(devices, 9);
    SilentPlatform silent;
    ReplayPlatform player(decoder, silent, false);
    loadTextures(*game, device);
    runMessageLoop(*game, player, device, [&](const Game& g) { player.endFrame(g, error); });
    // Goes through the same comparing device as the loading, so the textures are released on all
    // four.
    releaseTextures(*game, device);
    EXPECT_EQ(device.firstDifference, "");
    // The recording runs from the title through a race: many frames of every kind.
    EXPECT_GT(device.framesCompared, 50) << device.framesCompared;
}

}  // namespace
