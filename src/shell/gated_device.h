// A device in front of another that, while closed, lets through only what outlives a picture
// (textures made and released, transforms set) and composes nothing. With smooth motion the
// window composes its own pictures between the steps, so a step's own picture would be work
// thrown away; the steps still make their textures and set their view through this.
#pragma once

#include <functional>

#include "shell/device.h"

class GatedDevice : public Device {
public:
    explicit GatedDevice(Device& inner) : inner_(inner) {}

    // Open: every call goes through, as if the gate were not there.
    bool open = false;
    // Called on every Present before anything else, open or closed: the moment a step's
    // picture is complete, with the game still as the picture showed it.
    std::function<void()> onPresent;

    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override {
        if (open) inner_.Clear(flags, color, z, stencil);
    }
    void BeginScene() override {
        if (open) inner_.BeginScene();
    }
    void EndScene() override {
        if (open) inner_.EndScene();
    }
    // Closed, nothing was shown, so nothing can have failed.
    bool Present() override {
        if (onPresent) onPresent();
        return open ? inner_.Present() : true;
    }
    bool Reset() override { return open ? inner_.Reset() : true; }
    void SetRenderState(uint32_t state, uint32_t value) override {
        if (open) inner_.SetRenderState(state, value);
    }
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        if (open) inner_.SetTextureStageState(stage, type, value);
    }
    // Always through: the camera step sets the view here, and a picture composed later
    // without its own camera (a snapped one) draws with it.
    void SetTransform(uint32_t kind, const Matrix4& matrix) override {
        inner_.SetTransform(kind, matrix);
    }
    void SetVertexShader(uint32_t vertexFormat) override {
        if (open) inner_.SetVertexShader(vertexFormat);
    }
    void SetTexture(uint32_t stage, TextureHandle texture) override {
        if (open) inner_.SetTexture(stage, texture);
    }
    void DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override {
        if (open) inner_.DrawPrimitiveUP(primitiveType, primitiveCount, vertices, stride);
    }
    TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) override {
        return inner_.CreateTextureFromFile(path, error);
    }
    void ReleaseTexture(TextureHandle texture) override { inner_.ReleaseTexture(texture); }

private:
    Device& inner_;
};
