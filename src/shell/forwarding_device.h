// A device in front of another that hands every call on unchanged. The devices that change a
// few calls on their way (scaling screen vertices, drawing an overlay before a scene ends)
// derive from it and override only those, so a call added to Device is forwarded by all of
// them in one place.
#pragma once

#include <string>

#include "shell/device.h"

class ForwardingDevice : public Device {
public:
    // `inner` must outlive this.
    explicit ForwardingDevice(Device& inner) : inner_(inner) {}

    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override {
        inner_.Clear(flags, color, z, stencil);
    }
    void BeginScene() override { inner_.BeginScene(); }
    void EndScene() override { inner_.EndScene(); }
    bool Present() override { return inner_.Present(); }
    bool Reset() override { return inner_.Reset(); }
    void SetRenderState(uint32_t state, uint32_t value) override {
        inner_.SetRenderState(state, value);
    }
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        inner_.SetTextureStageState(stage, type, value);
    }
    void SetTransform(uint32_t kind, const Matrix4& matrix) override {
        inner_.SetTransform(kind, matrix);
    }
    void SetVertexShader(uint32_t vertexFormat) override { inner_.SetVertexShader(vertexFormat); }
    void SetTexture(uint32_t stage, TextureHandle texture) override {
        inner_.SetTexture(stage, texture);
    }
    void DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride) override {
        inner_.DrawPrimitiveUP(primitiveType, primitiveCount, vertices, stride);
    }
    TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) override {
        return inner_.CreateTextureFromFile(path, error);
    }
    void ReleaseTexture(TextureHandle texture) override { inner_.ReleaseTexture(texture); }

protected:
    Device& inner() { return inner_; }

private:
    Device& inner_;
};
