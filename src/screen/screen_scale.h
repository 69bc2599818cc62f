// The game places everything on its screen in 640 x 480 pixels: text, sheet cells, the map,
// whole pictures. To draw at another size the front end puts this device in front of the real
// one. It scales the positions of pre-transformed screen vertices (format 0x144) from game
// pixels to the target's pixels and passes every other call through untouched: the world
// needs nothing, because the device's default viewport already spans its whole target and
// the projection is the same at any size.
//
// Pictures come out as sharp as their textures allow. For a target larger than 640 x 480 the
// device loads a picture from the "fine" folder beside it when one of the same name is there:
// the same drawing on a denser grid, with the same layout in texture coordinates (the glyph
// atlas has one), so the game's texture coordinates need not change.
//
// Game pixel x lands on target x * (width / 640), the same mapping the viewport gives the
// world, so the HUD and the world keep their places relative to each other. Texture
// coordinates are left alone: a larger quad samples its texture more finely, which is what
// keeps pictures and glyphs sharp instead of being a magnified 640 x 480 picture.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/forwarding_device.h"

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr const char* kFinePictures = "fine";

class ScreenScaleDevice : public ForwardingDevice {
public:
    // `inner` draws into a target of targetWidth x targetHeight pixels and must outlive this.
    ScreenScaleDevice(Device& inner, int targetWidth, int targetHeight);

    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }

    bool Reset() override;
    void SetVertexShader(uint32_t vertexFormat) override;
    void DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override;
    TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) override;

private:
    float scaleX_, scaleY_;
    uint32_t vertexFormat_ = 0;  // the inner device's, as last set through here
    std::vector<uint8_t> scratch_;  // scaled copy of the caller's vertices
};
