// The world pass drawn for real, through the software rasterizer, with one-colour pictures
// so each kind of thing on screen can be told apart by its colour: sky blue, ground green,
// cart bodies red, tyres yellow, the common driver cell magenta, every other cell cyan.
// This is what catches a mirrored world, a model facing backwards or a face culled away,
// which the call-by-call tests cannot see.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "device/software_device.h"
#include "render/billboards.h"
#include "render/course_draw.h"
#include "render/matrix.h"
#include "render/model_draw.h"
#include "render_fixture.h"
#include "screen/camera.h"

namespace {

using Colour = uint32_t;  // 0xRRGGBB
using PixelTest = std::function<bool(int r, int g, int b)>;

void writeBmp(const std::string& path, int w, int h, const std::function<Colour(int x, int y)>& pixel) {
    const int row = (w * 3 + 3) & ~3;
    const uint32_t size = 54u + static_cast<uint32_t>(row * h);
    std::vector<uint8_t> file(size, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    file[26] = 1;
    file[28] = 24;
    put32(34, static_cast<uint32_t>(row * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Colour c = pixel(x, h - 1 - y);  // bottom row first
            uint8_t* p = &file[54 + static_cast<size_t>(y * row + x * 3)];
            p[0] = c & 0xff;
            p[1] = (c >> 8) & 0xff;
            p[2] = (c >> 16) & 0xff;
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

class WorldPicture : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<Game> game = std::make_unique<Game>();
    SoftwareDevice device;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("plonko-world-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const Colour solid[] = {0x0000ff, 0x00ff00, 0xff0000, 0xffff00};
        for (int slot = 0; slot < 4; ++slot) {
            const Colour c = solid[slot];
            load(slot, [c](int, int) { return c; });
        }
        // Cell 0 of the 4 x 4 sheet magenta, all the others cyan.
        load(5, [](int x, int y) { return x < 16 && y < 16 ? 0xff00ffu : 0x00ffffu; });
        load(8, [](int, int) { return 0xffffffu; });
        game->sim.playerCart = 0;
        game->race.gameMode = modeRace;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void load(int slot, const std::function<Colour(int, int)>& pixel) {
        const std::string path = (dir / ("slot" + std::to_string(slot) + ".bmp")).string();
        writeBmp(path, 64, 64, pixel);
        std::string error;
        game->shell.textures[slot] = device.CreateTextureFromFile(path, error);
        ASSERT_NE(game->shell.textures[slot], kNoTexture) << error;
    }

    // The world pass in frame order, with the state the frame sets for it.
    void drawWorld() {
        device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
        device.BeginScene();
        device.SetRenderState(D3DRS_ZENABLE, 1);
        device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device.SetRenderState(D3DRS_LIGHTING, 0);
        device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device.SetTransform(D3DTS_PROJECTION, perspectiveMatrix(1.0471973f, 1.33f, 0.1f, 300.0f));
        device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device.SetVertexShader(kWorldVertexFormat);
        updateCamera(*game, device);
        const Vector3& eye = game->camera.cameraEye;
        device.SetTexture(0, game->shell.textures[0]);
        drawModelPart(device, eye.x, eye.y + 20.0f, eye.z, 0, 0, 0, modelSky, 4, 4, 4, 255, 0);
        drawCourse(*game, device, 0, 1);
        drawItems(*game, device);
        drawCarts(*game, device);
        drawDrivers(*game, device);
        device.EndScene();
    }

    // Pixels passing `test` within the box [x0, x1) x [y0, y1) of the 640 x 480 picture.
    int count(const PixelTest& test, int x0, int y0, int x1, int y1) const {
        const uint32_t* pixels = device.colorBuffer();
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = pixels[y * SoftwareDevice::kWidth + x];
                n += test((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
            }
        return n;
    }
};

const PixelTest kSky = [](int r, int g, int b) { return b > 150 && r < 60 && g < 60; };
const PixelTest kGround = [](int r, int g, int b) { return g > 150 && r < 60 && b < 60; };
const PixelTest kBody = [](int r, int g, int b) { return r > 120 && g < 60 && b < 60; };
const PixelTest kTyre = [](int r, int g, int b) { return r > 120 && g > 120 && b < 60; };
const PixelTest kBackCell = [](int r, int g, int b) { return r > 150 && b > 150 && g < 80; };
const PixelTest kFrontCell = [](int r, int g, int b) { return g > 150 && b > 150 && r < 80; };

TEST_F(WorldPicture, ChaseViewShowsSkyGroundAndCartsTheRightWayRound) {
    placeTestCart(*game, 0, 0, 0, 0);
    placeTestCart(*game, 1, 1.0f, 0, 3.0f);  // ahead and to the right
    drawWorld();
    constexpr int W = 640, H = 480;
    EXPECT_GT(count(kSky, 0, 0, W, 60), W * 60 * 9 / 10);
    EXPECT_GT(count(kGround, 0, H - 40, 120, H), 120 * 40 * 9 / 10);
    // The player's cart fills the bottom middle: body and tyres, and the common picture of
    // its driver, seen from behind.
    EXPECT_GT(count(kBody, 200, 300, 440, H), 2000);
    EXPECT_GT(count(kTyre, 150, 300, 490, H), 500);
    EXPECT_GT(count(kBackCell, 220, 100, 420, 400), 1000);
    EXPECT_EQ(count(kFrontCell, 0, 0, W, H), 0);
    // The other cart is to the right of the middle; nothing red is up on the left.
    EXPECT_GT(count(kBody, W / 2 + 10, 150, W, 300), 50);
    EXPECT_EQ(count(kBody, 0, 0, W / 2 - 10, 300), 0);
}

TEST_F(WorldPicture, FromTheFrontTheDriverShowsHisOwnPicture) {
    placeTestCart(*game, 0, 0, 0, 0);
    game->input.keyMouseLeft = keyHeld;
    game->shell.mouseX = 180;  // round to the front of the cart
    game->shell.mouseY = 350;  // a little above it
    drawWorld();
    EXPECT_GT(count(kFrontCell, 0, 0, 640, 480), 1000);
    EXPECT_EQ(count(kBackCell, 0, 0, 640, 480), 0);
    EXPECT_GT(count(kBody, 0, 0, 640, 480), 2000);
}

}  // namespace
