// One drawn frame: clear, every device state the frame needs, the world in the three race
// modes, the screen of the current mode on top, the message line, then present.
//
// Every state is set again on every frame, so nothing needs restoring after a device reset,
// and nothing carries over from one frame to the next except the last bound texture.
#include "screen/frame.h"

#include <cstdio>

#include "race/course.h"
#include "render/billboards.h"
#include "render/course_draw.h"
#include "render/matrix.h"
#include "render/model_draw.h"
#include "screen/screen_text.h"

namespace {

// Every formatted text is written here first; the longest is well under this.
constexpr size_t kTextBufferSize = 100;

// 1.33 exactly, not 640 / 480 = 1.3333...: the world is drawn a hair wider than true
// shape. Keep it; "fixing" it changes every picture.
constexpr float kFieldOfView = 3.141592f / 3.0f;
constexpr float kAspect = 1.33f;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 300.0f;

void setWorldState(Device& device) {
    device.SetRenderState(D3DRS_ZENABLE, 1);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // The world is flat-shaded on the processor; device lighting would shade it twice.
    device.SetRenderState(D3DRS_LIGHTING, 0);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void setBlending(Device& device) {
    // On for the whole frame: the fading ground edge needs it as much as the HUD does.
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
}

void drawWorld(const Game& game, Device& device) {
    device.SetTexture(0, game.shell.textures[0]);
    // The sky enclosure is centred on the eye, so it never comes closer.
    const Vector3& eye = game.camera.cameraEye;
    drawModelPart(device, eye.x, eye.y + 20.0f, eye.z, 0.0f, 0.0f, 0.0f, modelSky, 4.0f, 4.0f,
                  4.0f, 255, 0);
    drawCourse(game, device, 0, 1);
    drawItems(game, device);
    drawCarts(game, device);
    drawDrivers(game, device);
}

void bindGlyphs(const Game& game, Device& device) {
    device.SetTexture(0, game.shell.textures[kGlyphSlot]);
}

// Minutes, an apostrophe and the seconds padded with a space (not a zero) to two places.
void formatClock(char (&buffer)[kTextBufferSize], const char* prefix, int32_t seconds) {
    std::snprintf(buffer, sizeof buffer, "%s%d'%2d", prefix, seconds / 60, seconds % 60);
}

void drawRaceHud(const Game& game, Device& device) {
    const ShellState& shell = game.shell;
    const Cart& player = game.sim.carts[game.sim.playerCart];
    char text[kTextBufferSize];

    drawNumber(device, shell, 560, 440, kHudSheetSlot, 255, 2, 40, player.speedometer);
    drawCell(device, shell, 600.0f, 440.0f, 255, 40.0f, kHudSheetSlot, 10);
    // Mirrored so that world x grows to the left, matching the markers below.
    drawPicture(device, shell, 635.0f, 5.0f, 515.0f, 125.0f, 80, 1);
    if (player.rank != 0)
        drawNumber(device, shell, 50, 40, kHudSheetSlot, 200, player.rank > 9 ? 2 : 1, 60,
                   player.rank);

    // One pixel per world unit: world (0, 0) is the map's centre at (575, 65).
    for (int i = 0; i < kCartCount; ++i) {
        const Cart& cart = game.sim.carts[i];
        if (cart.active <= 0) continue;
        const bool isPlayer = i == game.sim.playerCart;
        drawCell(device, shell, 575.0f - cart.x, 65.0f + cart.z, isPlayer ? 200 : 80,
                 isPlayer ? 12.0f : 10.0f, kHudSheetSlot, 11);
    }
    for (int k = 0; k < player.itemsHeld; ++k)
        drawCell(device, shell, static_cast<float>(20 + 30 * k), 450.0f, 200, 30.0f,
                 kHudSheetSlot, 12);

    bindGlyphs(game, device);
    // Integer division truncating towards zero: passes 0..3 are lap 1, 4..6 lap 2, 7..9 lap 3.
    std::snprintf(text, sizeof text, "LAP %d/3", (player.passes - 1) / 3 + 1);
    drawText(device, 150.0f, 30.0f, text, 1.2f, 200);
    const int32_t clock = game.clock.raceClock;
    if (clock >= 0) {
        formatClock(text, "", clock);
        drawText(device, 350.0f, 30.0f, text, 1.2f, 200);
    }
    std::snprintf(text, sizeof text, "FPS %d",
                  game.clock.loopsPerSecond - game.clock.lateFramesPerSecond);
    drawText(device, 20.0f, 420.0f, text, 1.0f, 150);

    // The countdown figure is the digit cell -raceClock: 4, 3, 2, 1, then "GO" in second 0.
    if (clock < 0)
        drawCell(device, shell, 320.0f, 180.0f, 200, 100.0f, kHudSheetSlot,
                 static_cast<int8_t>(-clock));
    else if (clock == 0)
        drawText(device, 290.0f, 180.0f, "GO", 5.0f, 200);
}

void drawResultScreen(const Game& game, Device& device) {
    char text[kTextBufferSize];
    bindGlyphs(game, device);
    formatClock(text, "TIME ", game.race.finishTime);
    drawText(device, 260.0f, 160.0f, text, 1.5f, 255);
    std::snprintf(text, sizeof text, "RANK %d", game.race.finishRank);
    drawText(device, 260.0f, 220.0f, text, 1.5f, 255);
}

void drawTitleScreen(const Game& game, Device& device) {
    char text[kTextBufferSize];
    drawPicture(device, game.shell, 0.0f, 0.0f, 640.0f, 480.0f, 255, 6);
    bindGlyphs(game, device);
    std::snprintf(text, sizeof text, "VERSION %s", kProductVersion);
    drawText(device, 480.0f, 20.0f, text, 1.0f, 255);
    drawText(device, 160.0f, 380.0f, "PUSH SPACE KEY", 2.0f, 255);
}

void drawCourseSelectScreen(const Game& game, Device& device) {
    char text[kTextBufferSize];
    // Faint over the black clear, so the preview stands out.
    drawPicture(device, game.shell, 0.0f, 0.0f, 640.0f, 480.0f, 60, 6);
    drawPicture(device, game.shell, 220.0f, 140.0f, 420.0f, 340.0f, 255, 1);
    bindGlyphs(game, device);
    drawText(device, 120.0f, 100.0f, "SELECT COURSE", 2.5f, 255);
    std::snprintf(text, sizeof text, "%s", kCourseNames[game.race.selectedCourse]);
    drawText(device, 140.0f, 400.0f, text, 1.5f, 255);
    drawGlyph(device, 150.0f, 240.0f, '<', 3.0f, 255);
    drawGlyph(device, 490.0f, 240.0f, '>', 3.0f, 255);
}

// Stands still at scale 2 until its last 20 frames, then grows and fades out.
void drawMessageLine(const Game& game, Device& device) {
    const int32_t timer = game.clock.messageTimer;
    if (timer <= 0) return;
    bindGlyphs(game, device);
    uint8_t alpha = 255;
    float scale = 2.0f;
    if (timer < 20) {
        alpha = static_cast<uint8_t>(timer * 13);
        scale = static_cast<float>(2.0 + (20 - timer) * 0.05);
    }
    // The buffer's writers always terminate it; the precision keeps the read inside it even
    // if one did not.
    char text[kTextBufferSize];
    std::snprintf(text, sizeof text, "%.*s", kMessageTextSize, game.clock.messageText);
    drawText(device, 50.0f, 100.0f, text, scale, alpha);
}

}  // namespace

void drawFrame(Game& game, Device& device) { drawFrameFrom(game, game, device); }

void drawFrameFrom(const Game& world, const Game& screen, Device& device) {
    const Game& game = screen;
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device.BeginScene();
    setWorldState(device);
    device.SetTransform(D3DTS_PROJECTION,
                        perspectiveMatrix(kFieldOfView, kAspect, kNearPlane, kFarPlane));
    setBlending(device);
    device.SetVertexShader(kWorldVertexFormat);

    const int32_t mode = game.race.gameMode;
    if (mode == modeCountdown || mode == modeRace || mode == modeResult) drawWorld(world, device);

    // Screen quads have depth 0 and pass the default less-or-equal test over anything the
    // world wrote, so they always land on top, later ones over earlier ones.
    device.SetVertexShader(kScreenVertexFormat);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    if (mode == modeCountdown || mode == modeRace) drawRaceHud(game, device);
    if (mode == modeResult) drawResultScreen(game, device);
    if (mode == modeTitle) drawTitleScreen(game, device);
    if (mode == modeCourseSelect) drawCourseSelectScreen(game, device);
    drawMessageLine(game, device);

    device.EndScene();
    // A lost display: one reset per frame, and the next frame simply tries again.
    if (!device.Present()) device.Reset();
}
