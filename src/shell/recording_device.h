// A device that keeps every call and the vertices it was handed, for tests that check what
// the game asked to draw. It draws nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/device.h"

struct RecordedCall {
    enum Kind {
        Clear, BeginScene, EndScene, Present, Reset, SetRenderState, SetTextureStageState,
        SetTransform, SetVertexShader, SetTexture, DrawPrimitiveUP, CreateTexture, ReleaseTexture,
    } kind;
    uint32_t a = 0, b = 0, c = 0;   // the integer arguments in order
    float f = 0;                    // Clear's depth
    Matrix4 matrix{};               // SetTransform
    std::vector<uint8_t> vertices;  // DrawPrimitiveUP: (count + 2) * stride bytes
    std::string path;               // CreateTexture

    // Vertex k of a DrawPrimitiveUP call reinterpreted as T (Vertex or ScreenVertex).
    template <class T>
    T vertex(size_t k) const {
        T v;
        std::memcpy(&v, vertices.data() + k * c, sizeof(T));
        return v;
    }
};

class RecordingDevice : public Device {
public:
    std::vector<RecordedCall> calls;
    bool failPresent = false;       // make Present report failure
    TextureHandle nextTexture = 1;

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

    size_t count(RecordedCall::Kind kind) const;
    std::vector<const RecordedCall*> draws() const;
};

// Discards every call; textures get handles but hold nothing. For fast simulation runs.
class NullDevice : public Device {
public:
    void Clear(uint32_t, uint32_t, float, uint32_t) override {}
    void BeginScene() override {}
    void EndScene() override {}
    bool Present() override { return true; }
    bool Reset() override { return true; }
    void SetRenderState(uint32_t, uint32_t) override {}
    void SetTextureStageState(uint32_t, uint32_t, uint32_t) override {}
    void SetTransform(uint32_t, const Matrix4&) override {}
    void SetVertexShader(uint32_t) override {}
    void SetTexture(uint32_t, TextureHandle) override {}
    void DrawPrimitiveUP(uint32_t, uint32_t, const void*, uint32_t) override {}
    TextureHandle CreateTextureFromFile(const std::string&, std::string&) override {
        return nextTexture_++;
    }
    void ReleaseTexture(TextureHandle) override {}

private:
    TextureHandle nextTexture_ = 1;
};
