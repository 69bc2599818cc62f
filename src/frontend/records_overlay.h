// The records on screen: under the course name on the course selection, and a line on the
// result screen when the race set one. Drawn by the front end after the game has composed
// its frame and before the scene ends, with the game's own text routines, in places where
// no screen of the game draws anything.
#pragma once

#include <functional>
#include <string>

#include "frontend/records_keeper.h"
#include "shell/device.h"
#include "shell/game.h"

// The texts for the current mode, each at its place; none outside the two screens.
struct OverlayLine {
    float x, y, scale;
    std::string text;
};
std::vector<OverlayLine> recordsOverlayLines(const Game& game, const RecordKeeper& keeper);

// Draws them. The device is in the screen-drawing state the composition leaves behind.
void drawRecordsOverlay(Device& device, const Game& game, const RecordKeeper& keeper);

// A device that hands every call to `inner` and runs `overlay` on `inner` just before each
// EndScene: what the front end draws over a finished frame, in the same scene, so it is in
// the picture presented and in every screenshot of it.
class OverlayDevice : public Device {
public:
    OverlayDevice(Device& inner, std::function<void(Device&)> overlay);

    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void BeginScene() override;
    void EndScene() override;
    bool Present() override;
    bool Reset() override;
    void SetRenderState(uint32_t state, uint32_t value) override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    void SetTransform(uint32_t kind, const Matrix4& matrix) override;
    void SetVertexShader(uint32_t vertexFormat) override;
    void SetTexture(uint32_t stage, TextureHandle texture) override;
    void DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;
    TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) override;
    void ReleaseTexture(TextureHandle texture) override;

private:
    Device& inner_;
    std::function<void(Device&)> overlay_;
};
