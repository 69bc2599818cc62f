// The screen scaling in front of a device that draws at another size: a whole composed frame
// reaches the device call for call as it would at 640 x 480, with only the positions of
// screen vertices multiplied; world vertices, texture coordinates and every state pass as
// they came.
#include "screen/screen_scale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "race/race_state.h"
#include "screen/frame.h"
#include "screen/screen_text.h"
#include "shell/game.h"
#include "shell/recording_device.h"

namespace {

std::unique_ptr<Game> gameInMode(int32_t mode) {
    auto game = std::make_unique<Game>();
    for (int s = 0; s < kTextureSlots; ++s) game->shell.textures[s] = 100 + s;
    game->race.gameMode = mode;
    game->sim.carts[0].active = 1;
    game->clock.messageTimer = 10;
    std::strcpy(game->clock.messageText, "START");
    return game;
}

struct Size {
    int width, height;
    float scale;  // what a game pixel becomes, both ways
};

class ScreenScale : public testing::TestWithParam<Size> {};

TEST_P(ScreenScale, WholeFramesDifferOnlyInScreenPositions) {
    const Size size = GetParam();
    for (int32_t mode : {modeTitle, modeCourseSelect, modeCountdown, modeRace, modeResult}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        RecordingDevice direct, behind;
        ScreenScaleDevice scaled(behind, size.width, size.height);
        drawFrame(*gameInMode(mode), direct);
        drawFrame(*gameInMode(mode), scaled);
        ASSERT_EQ(direct.calls.size(), behind.calls.size());
        bool screen = false;
        int screenDraws = 0, worldDraws = 0;
        for (size_t i = 0; i < direct.calls.size(); ++i) {
            const RecordedCall& a = direct.calls[i];
            const RecordedCall& b = behind.calls[i];
            ASSERT_EQ(a.kind, b.kind) << "call " << i;
            EXPECT_EQ(a.a, b.a);
            EXPECT_EQ(a.b, b.b);
            EXPECT_EQ(a.c, b.c);
            EXPECT_EQ(std::memcmp(&a.matrix, &b.matrix, sizeof a.matrix), 0);
            if (a.kind == RecordedCall::SetVertexShader) screen = a.a == kScreenVertexFormat;
            if (a.kind != RecordedCall::DrawPrimitiveUP) continue;
            ASSERT_EQ(a.vertices.size(), b.vertices.size());
            if (!screen) {
                ++worldDraws;
                EXPECT_EQ(a.vertices, b.vertices) << "world vertices of call " << i;
                continue;
            }
            ++screenDraws;
            for (size_t k = 0; k < a.b + 2; ++k) {
                const ScreenVertex va = a.vertex<ScreenVertex>(k);
                const ScreenVertex vb = b.vertex<ScreenVertex>(k);
                EXPECT_EQ(vb.x, va.x * size.scale);
                EXPECT_EQ(vb.y, va.y * size.scale);
                EXPECT_EQ(vb.z, va.z);
                EXPECT_EQ(vb.rhw, va.rhw);
                EXPECT_EQ(vb.color, va.color);
                EXPECT_EQ(vb.u, va.u);
                EXPECT_EQ(vb.v, va.v);
            }
        }
        EXPECT_GT(screenDraws, 0);
        if (mode != modeTitle && mode != modeCourseSelect) EXPECT_GT(worldDraws, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenScale,
                         testing::Values(Size{640, 480, 1.0f}, Size{1280, 960, 2.0f},
                                         Size{1920, 1440, 3.0f}, Size{800, 600, 1.25f},
                                         Size{320, 240, 0.5f}));

// Only screen fans are rewritten, and only their positions: padding beyond the 28 bytes of
// a wider stride, world fans handed over with a 28-byte stride, fans after a Reset (which
// forgets the format) and malformed calls all reach the device byte for byte.
TEST(ScreenScaleCalls, RewritesOnlyScreenPositions) {
    struct Padded {
        ScreenVertex v;
        uint32_t pad;
    };
    Padded fan[4];
    for (int k = 0; k < 4; ++k) {
        fan[k].v = ScreenVertex{10.0f * k, 20.0f + k, 0.0f, 1.0f, 0xFF00FF00u, 0.25f * k, 0.5f};
        fan[k].pad = 0xDEADBEEFu + k;
    }
    struct Case {
        const char* what;
        uint32_t format;  // 0: reset before drawing
        uint32_t stride, primitives;
        bool rewritten;
    };
    const Case cases[] = {
        {"screen fan with a padded stride", kScreenVertexFormat, sizeof(Padded), 2, true},
        {"screen fan, one triangle", kScreenVertexFormat, sizeof(Padded), 1, true},
        {"world format with the same bytes", kWorldVertexFormat, sizeof(Padded), 2, false},
        {"after a reset", 0, sizeof(Padded), 2, false},
        {"stride too short for a screen vertex", kScreenVertexFormat, 24, 2, false},
        {"no primitives", kScreenVertexFormat, sizeof(Padded), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDevice behind;
        ScreenScaleDevice scaled(behind, 1280, 960);
        scaled.SetVertexShader(c.format == 0 ? kScreenVertexFormat : c.format);
        if (c.format == 0) scaled.Reset();
        scaled.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, c.primitives, fan, c.stride);
        ASSERT_EQ(behind.draws().size(), 1u);
        const RecordedCall& call = *behind.draws()[0];
        EXPECT_EQ(call.b, c.primitives);
        EXPECT_EQ(call.c, c.stride);
        const auto* original = reinterpret_cast<const uint8_t*>(fan);
        if (!c.rewritten) {
            EXPECT_EQ(call.vertices, std::vector<uint8_t>(original, original + call.vertices.size()));
            continue;
        }
        for (size_t k = 0; k < c.primitives + 2; ++k) {
            const Padded got = call.vertex<Padded>(k);
            EXPECT_EQ(got.v.x, fan[k].v.x * 2.0f);
            EXPECT_EQ(got.v.y, fan[k].v.y * 2.0f);
            EXPECT_EQ(got.v.z, fan[k].v.z);
            EXPECT_EQ(got.v.u, fan[k].v.u);
            EXPECT_EQ(got.v.v, fan[k].v.v);
            EXPECT_EQ(got.v.color, fan[k].v.color);
            EXPECT_EQ(got.pad, fan[k].pad);
        }
    }
    // The caller's vertices are never written to.
    EXPECT_EQ(fan[1].v.x, 10.0f);
    EXPECT_EQ(fan[3].v.y, 23.0f);
}

// A picture larger than 640 x 480 takes the finer drawing of a texture from the "fine" folder
// beside it when there is one; at the game's size or smaller, and when there is none, the
// asked-for file is loaded. A finer file that will not load falls back to the other, saying so.
class BrokenFineDevice : public RecordingDevice {
public:
    TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) override {
        if (path.find("/fine/") != std::string::npos && path.find("broken") != std::string::npos) {
            error = "not a picture";
            return kNoTexture;
        }
        return RecordingDevice::CreateTextureFromFile(path, error);
    }
};

TEST(ScreenScaleTextures, FinerDrawingsOnlyForLargerPictures) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("plonko-fine-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "fine");
    for (const char* name : {"glyphs.dds", "plain.bmp", "broken.dds"})
        std::ofstream(dir / name) << "x";
    for (const char* name : {"glyphs.dds", "broken.dds"}) std::ofstream(dir / "fine" / name) << "x";
    struct Case {
        int width, height;
        const char* file;
        const char* loaded;  // relative to dir
        bool complains;
    };
    const Case cases[] = {
        {1280, 960, "glyphs.dds", "fine/glyphs.dds", false},
        {800, 600, "glyphs.dds", "fine/glyphs.dds", false},
        {640, 480, "glyphs.dds", "glyphs.dds", false},
        {320, 240, "glyphs.dds", "glyphs.dds", false},
        {1280, 960, "plain.bmp", "plain.bmp", false},    // no finer drawing of it
        {1280, 960, "broken.dds", "broken.dds", true},   // one that does not load
        {1280, 960, "missing.dds", "missing.dds", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.width));
        BrokenFineDevice behind;
        ScreenScaleDevice scaled(behind, c.width, c.height);
        std::string error;
        testing::internal::CaptureStderr();
        const TextureHandle t = scaled.CreateTextureFromFile((dir / c.file).string(), error);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(t, kNoTexture);
        ASSERT_FALSE(behind.calls.empty());
        EXPECT_EQ(behind.calls.back().path, (dir / c.loaded).string());
        if (c.complains) {
            EXPECT_NE(said.find((dir / "fine" / c.file).string()), std::string::npos) << said;
            EXPECT_NE(said.find("not a picture"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
