// The CPU rasterizer behind the Device contract: an A8R8G8B8 colour buffer and a depth
// buffer (640 x 480 unless asked otherwise), triangle fans of world (0x142) and screen
// (0x144) vertices, textures with full mip chains.
//
// With more than one drawing thread, the triangles of a frame are recorded as they come and
// drawn at Present (or whenever the colour or depth buffer is read), tile by tile on every
// thread; the picture is bit for bit the one a single thread draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/device.h"

struct Picture;

class SoftwareDevice : public Device {
public:
    // The size the game is written for, and the one a device has unless told otherwise.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // Receives the finished picture on Present (width * height pixels, 0xAARRGGBB, rows top
    // to bottom). Returning false makes Present report failure.
    using Presenter = std::function<bool(const uint32_t* pixels, int width, int height)>;

    SoftwareDevice();
    // A target of width x height pixels (both at least 1). The world fills it through the
    // default viewport; screen vertices are in its pixels, as they always are.
    SoftwareDevice(int width, int height);
    ~SoftwareDevice() override;

    int width() const;
    int height() const;

    // Drawing threads, the caller's included (1 draws each call as it comes; 0 or less: one
    // per processor this process may run on).
    void setThreads(int threads);
    int threads() const;
    // The tiles a frame is cut into when drawn by several threads: multiples of 8 pixels; a
    // width of 0 makes bands of whole rows. For measurements: the picture does not change.
    void setTileSize(int width, int height);

    void setPresenter(Presenter presenter);
    const Presenter& presenter() const;
    // The pictures so far (whatever is recorded is drawn first): width * height values.
    const uint32_t* colorBuffer() const;
    // The depth buffer, width() * height() values, for tests.
    const float* depthBuffer() const;
    // A texture straight from a decoded picture (with its mip chain), as CreateTextureFromFile
    // makes after reading the file; for tests and benchmarks that build pictures in memory.
    TextureHandle createTexture(const Picture& picture);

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
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
