// One race-like frame through the software device, from a fixed call stream: a textured sky
// prism around the eye that covers the screen, about 320 ground triangles (a quarter of them
// fading out), about 1300 small flat-shaded model triangles, 16 two-triangle billboards and
// 30 screen quads (a 120 x 120 half-transparent picture, digits and text). Every triangle is
// its own DrawPrimitiveUP call, as the game sends them.
//
// Reported: the median frame time and frames per second over the timed frames, after a
// warm-up. By default the frame is 640 x 480 on one thread; the same frame can be drawn at
// any size (the world through the same projection, the screen quads scaled with the
// picture) and on any number of threads:
//   bench_rasterizer --benchmark_repetitions=5
//   bench_rasterizer --resolution=1920x1440 --threads=16 [--tiles=64x64 | --tiles=0x16]
// --threads=0 takes every processor this process may run on; --tiles sets the tiles the
// frame is cut into on several threads (a width of 0: bands of whole rows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/worker_pool.h"

#include "device/picture.h"
#include "device/software_device.h"

namespace {

struct Setting {
    int width = 640, height = 480;
    int threads = 1;
    int tileWidth = -1, tileHeight = -1;  // -1: the device's own choice
} setting;

struct WorldVtx {
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct ScreenVtx {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

Matrix4 identity() {
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

Matrix4 translation(float x, float y, float z) {
    Matrix4 m = identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Matrix4 projection() {
    const float s = 1.0f / std::tan(1.0471973f / 2.0f);
    Matrix4 m{};
    m.m[0][0] = s / 1.33f;
    m.m[1][1] = s;
    m.m[2][2] = 300.0f / (300.0f - 0.1f);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -0.1f * 300.0f / (300.0f - 0.1f);
    return m;
}

// Left-handed look-at for row vectors.
Matrix4 lookAt(Vector3 eye, Vector3 at) {
    auto sub = [](Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto norm = [](Vector3 a) {
        const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        return Vector3{a.x / l, a.y / l, a.z / l};
    };
    auto cross = [](Vector3 a, Vector3 b) {
        return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const Vector3 z = norm(sub(at, eye));
    const Vector3 x = norm(cross(Vector3{0, 1, 0}, z));
    const Vector3 y = cross(z, x);
    Matrix4 m = identity();
    m.m[0][0] = x.x; m.m[0][1] = y.x; m.m[0][2] = z.x;
    m.m[1][0] = x.y; m.m[1][1] = y.y; m.m[1][2] = z.y;
    m.m[2][0] = x.z; m.m[2][1] = y.z; m.m[2][2] = z.z;
    m.m[3][0] = -dot(x, eye); m.m[3][1] = -dot(y, eye); m.m[3][2] = -dot(z, eye);
    return m;
}

Picture noisePicture(int w, int h, uint32_t seed, bool alphaHoles) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    uint32_t s = seed;
    for (auto& px : p.pixels) {
        s = s * 214013u + 2531011u;
        const uint32_t c = (s >> 8) & 0x00FFFFFFu;
        const uint32_t a = alphaHoles && ((s >> 28) & 3) == 0 ? 0u : 255u;
        px = a << 24 | c;
    }
    return p;
}

struct Scene {
    TextureHandle sky, ground, cart, driver, hud, font, map;
    std::vector<WorldVtx> skyTris, groundTris, modelTris, billboards;
    std::vector<Matrix4> cartWorld;
    std::vector<ScreenVtx> quads;
};

// Sends one triangle (3 vertices) or quad (4) per call.
template <class V>
void drawEach(SoftwareDevice& dev, const std::vector<V>& v, size_t per) {
    for (size_t i = 0; i + per <= v.size(); i += per) {
        dev.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, uint32_t(per - 2), &v[i], sizeof(V));
    }
}

Scene buildScene(SoftwareDevice& dev) {
    Scene s;
    s.sky = dev.createTexture(noisePicture(256, 256, 1, false));
    s.ground = dev.createTexture(noisePicture(256, 256, 2, false));
    s.cart = dev.createTexture(noisePicture(128, 128, 3, false));
    s.driver = dev.createTexture(noisePicture(256, 256, 4, true));
    s.hud = dev.createTexture(noisePicture(256, 256, 5, true));
    s.font = dev.createTexture(noisePicture(256, 256, 6, true));
    s.map = dev.createTexture(noisePicture(256, 256, 7, false));

    // Sky: a 14-sided prism of radius 40 around the eye (28 triangles), seen from inside.
    const Vector3 eye{0.0f, 2.0f, -6.0f};
    const int sides = 14;
    for (int k = 0; k < sides; ++k) {
        const float a0 = 6.2831853f * float(k) / sides, a1 = 6.2831853f * float(k + 1) / sides;
        const float x0 = eye.x + 40 * std::sin(a0), z0 = eye.z + 40 * std::cos(a0);
        const float x1 = eye.x + 40 * std::sin(a1), z1 = eye.z + 40 * std::cos(a1);
        const float u0 = float(k) / sides, u1 = float(k + 1) / sides;
        const WorldVtx bl{x0, -30, z0, 0xFFFFFFFFu, u0, 1}, tl{x0, 70, z0, 0xFFFFFFFFu, u0, 0};
        const WorldVtx br{x1, -30, z1, 0xFFFFFFFFu, u1, 1}, tr{x1, 70, z1, 0xFFFFFFFFu, u1, 0};
        s.skyTris.insert(s.skyTris.end(), {bl, tl, tr, bl, tr, br});
    }
    // Ground: 20 x 8 cells of 1.6 units ahead of the eye, two triangles each; the farthest
    // two rows fade out by vertex alpha.
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 20; ++i) {
            const float x0 = -16.0f + 1.6f * float(i), z0 = -4.0f + 1.6f * float(j);
            const float x1 = x0 + 1.6f, z1 = z0 + 1.6f;
            const uint32_t grey = 0xFFD0D0D0u - uint32_t((i * 7 + j * 3) % 9) * 0x010101u;
            auto alpha = [&](int row) { return row >= 6 ? uint32_t(255 - (row - 6) * 110) : 255u; };
            const uint32_t c0 = (grey & 0xFFFFFFu) | alpha(j) << 24, c1 = (grey & 0xFFFFFFu) | alpha(j + 1) << 24;
            const WorldVtx a{x0, 0, z0, c0, (x0 + 60) / 118, (z0 + 60) / 118};
            const WorldVtx b{x0, 0, z1, c1, (x0 + 60) / 118, (z1 + 60) / 118};
            const WorldVtx c{x1, 0, z1, c1, (x1 + 60) / 118, (z1 + 60) / 118};
            const WorldVtx d{x1, 0, z0, c0, (x1 + 60) / 118, (z0 + 60) / 118};
            s.groundTris.insert(s.groundTris.end(), {a, b, c, a, c, d});
        }
    }
    // Models: a small closed body of 162 triangles per cart, eight carts, about 1300 in all.
    for (int t = 0; t < 162; ++t) {
        const float a0 = 6.2831853f * float(t % 27) / 27, a1 = 6.2831853f * float(t % 27 + 1) / 27;
        const float y0 = 0.1f * float(t / 27), y1 = y0 + 0.1f;
        const uint32_t shade = 0xFF000000u | (155u + uint32_t(t % 90)) * 0x010101u;
        const float r = 0.45f;
        s.modelTris.insert(s.modelTris.end(),
                           {WorldVtx{r * std::sin(a0), y0, r * std::cos(a0), shade, 0.1f * float(t % 10), 0.2f},
                            WorldVtx{r * std::sin(a1), y1, r * std::cos(a1), shade, 0.1f * float(t % 10) + 0.1f, 0.3f},
                            WorldVtx{r * std::sin(a1), y0, r * std::cos(a1), shade, 0.1f * float(t % 10) + 0.1f, 0.2f}});
    }
    for (int c = 0; c < 8; ++c) {
        s.cartWorld.push_back(translation(-3.0f + 0.9f * float(c), 0.0f, 1.0f + 1.4f * float(c)));
    }
    // Driver pictures: one upright quad above each cart, and eight more farther out.
    for (int b = 0; b < 16; ++b) {
        const float x = -6.0f + 0.8f * float(b), z = 1.0f + 0.9f * float(b), y = 0.7f;
        const float u0 = 0.25f * float(b % 4), v0 = 0.25f * float((b / 4) % 4);
        s.billboards.insert(s.billboards.end(),
                            {WorldVtx{x - 0.3f, y + 0.6f, z, 0xFFFFFFFFu, u0, v0},
                             WorldVtx{x - 0.3f, y, z, 0xFFFFFFFFu, u0, v0 + 0.25f},
                             WorldVtx{x + 0.3f, y, z, 0xFFFFFFFFu, u0 + 0.25f, v0 + 0.25f},
                             WorldVtx{x + 0.3f, y + 0.6f, z, 0xFFFFFFFFu, u0 + 0.25f, v0}});
    }
    // Screen: the course map, digits, item icons and text.
    const float sx = float(dev.width()) / 640.0f, sy = float(dev.height()) / 480.0f;
    auto quad = [&](float l, float t, float r, float b, uint32_t alpha, float u0, float v0, float u1, float v1) {
        const uint32_t col = alpha << 24 | 0xFFFFFFu;
        l *= sx;
        r *= sx;
        t *= sy;
        b *= sy;
        s.quads.insert(s.quads.end(), {ScreenVtx{l, t, 0, 1, col, u0, v0}, ScreenVtx{l, b, 0, 1, col, u0, v1},
                                       ScreenVtx{r, b, 0, 1, col, u1, v1}, ScreenVtx{r, t, 0, 1, col, u1, v0}});
    };
    quad(635, 5, 515, 125, 80, 0, 0, 1, 1);  // map, mirrored
    for (int d = 0; d < 5; ++d) quad(500.0f + 40 * d, 420, 540.0f + 40 * d, 460, 255, 0.25f * d, 0, 0.25f * d + 0.25f, 0.25f);
    for (int k = 0; k < 24; ++k) {
        const float x = 140.0f + 13.2f * float(k % 12), y = 18.0f + 380.0f * float(k / 12);
        quad(x, y, x + 14.4f, y + 26.4f, 200, 0.05f * float(k % 15), 0.1f, 0.05f * float(k % 15) + 0.05f, 0.19f);
    }
    return s;
}

void renderFrame(SoftwareDevice& dev, const Scene& s) {
    dev.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev.BeginScene();
    dev.SetRenderState(D3DRS_ZENABLE, 1);
    dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    dev.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev.SetRenderState(D3DRS_LIGHTING, 0);
    dev.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev.SetTransform(D3DTS_PROJECTION, projection());
    dev.SetTransform(D3DTS_VIEW, lookAt(Vector3{0.0f, 2.0f, -6.0f}, Vector3{0.0f, 0.6f, 4.0f}));
    dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev.SetVertexShader(kWorldVertexFormat);

    dev.SetTransform(D3DTS_WORLD, identity());
    dev.SetTexture(0, s.sky);
    drawEach(dev, s.skyTris, 3);
    dev.SetTexture(0, s.ground);
    drawEach(dev, s.groundTris, 3);
    dev.SetTexture(0, s.cart);
    for (const Matrix4& w : s.cartWorld) {
        dev.SetTransform(D3DTS_WORLD, w);
        drawEach(dev, s.modelTris, 3);
    }
    dev.SetTransform(D3DTS_WORLD, identity());
    dev.SetTexture(0, s.driver);
    drawEach(dev, s.billboards, 4);

    dev.SetVertexShader(kScreenVertexFormat);
    dev.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev.SetTexture(0, s.map);
    drawEach(dev, std::vector<ScreenVtx>(s.quads.begin(), s.quads.begin() + 4), 4);
    dev.SetTexture(0, s.hud);
    drawEach(dev, std::vector<ScreenVtx>(s.quads.begin() + 4, s.quads.begin() + 24), 4);
    dev.SetTexture(0, s.font);
    drawEach(dev, std::vector<ScreenVtx>(s.quads.begin() + 24, s.quads.end()), 4);
    dev.EndScene();
    dev.Present();
}

void BM_RaceFrame(benchmark::State& state) {
    SoftwareDevice dev(setting.width, setting.height);
    dev.setThreads(setting.threads);
    if (setting.tileWidth >= 0) dev.setTileSize(setting.tileWidth, setting.tileHeight);
    const Scene scene = buildScene(dev);
    for (int i = 0; i < 20; ++i) renderFrame(dev, scene);  // warm-up
    std::vector<double> frameMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderFrame(dev, scene);
        const auto end = std::chrono::steady_clock::now();
        frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        benchmark::DoNotOptimize(dev.colorBuffer()[size_t(dev.width()) * size_t(dev.height() / 2)]);
    }
    std::sort(frameMs.begin(), frameMs.end());
    const double median = frameMs[frameMs.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["median_fps"] = 1000.0 / median;
    state.counters["frames"] = double(frameMs.size());
    state.counters["threads"] = double(dev.threads());
    state.counters["width"] = double(dev.width());
    state.counters["height"] = double(dev.height());
}

BENCHMARK(BM_RaceFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

bool readPair(const char* text, int& a, int& b) {
    return std::sscanf(text, "%dx%d", &a, &b) == 2 && a >= 0 && b >= 0;
}

}  // namespace

// Takes out the options of this benchmark and leaves the rest to the library.
int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        bool ok = true;
        if (std::strncmp(a, "--resolution=", 13) == 0) {
            ok = readPair(a + 13, setting.width, setting.height) && setting.width > 0 && setting.height > 0;
        } else if (std::strncmp(a, "--threads=", 10) == 0) {
            setting.threads = std::atoi(a + 10);
            if (setting.threads <= 0) setting.threads = availableProcessors();
        } else if (std::strncmp(a, "--tiles=", 8) == 0) {
            ok = readPair(a + 8, setting.tileWidth, setting.tileHeight);
        } else {
            rest.push_back(argv[i]);
            continue;
        }
        if (!ok) {
            std::fprintf(stderr, "bench_rasterizer: cannot read %s\n", a);
            return 2;
        }
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
