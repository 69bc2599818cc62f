#include "screen/screen_scale.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// A fan of n triangles has n + 2 vertices; the device draws at most this many triangles a call
// and ignores larger counts, so nothing beyond that is ever copied.
constexpr uint32_t kMaxPrimitiveCount = 65535;
constexpr uint32_t kScreenVertexSize = 28;  // x y z rhw, colour, u v

}  // namespace

ScreenScaleDevice::ScreenScaleDevice(Device& inner, int targetWidth, int targetHeight)
    : ForwardingDevice(inner),
      scaleX_(static_cast<float>(targetWidth) / static_cast<float>(kScreenWidth)),
      scaleY_(static_cast<float>(targetHeight) / static_cast<float>(kScreenHeight)) {}

bool ScreenScaleDevice::Reset() {
    // A reset puts the inner device's states back to their start, the vertex format with them.
    vertexFormat_ = 0;
    return inner().Reset();
}

void ScreenScaleDevice::SetVertexShader(uint32_t vertexFormat) {
    vertexFormat_ = vertexFormat;
    inner().SetVertexShader(vertexFormat);
}

void ScreenScaleDevice::DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount,
                                        const void* vertices, uint32_t stride) {
    // Only well-formed screen fans are rewritten; anything else reaches the device as it came,
    // to be drawn or refused there by the device's own rules.
    if (vertexFormat_ != kScreenVertexFormat || vertices == nullptr || primitiveCount == 0 ||
        primitiveCount > kMaxPrimitiveCount || stride < kScreenVertexSize) {
        inner().DrawPrimitiveUP(primitiveType, primitiveCount, vertices, stride);
        return;
    }
    const size_t count = size_t(primitiveCount) + 2;
    const size_t bytes = count * stride;
    scratch_.resize(bytes);
    std::memcpy(scratch_.data(), vertices, bytes);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* vertex = scratch_.data() + i * stride;
        float xy[2];
        std::memcpy(xy, vertex, sizeof xy);
        xy[0] *= scaleX_;
        xy[1] *= scaleY_;
        std::memcpy(vertex, xy, sizeof xy);
    }
    inner().DrawPrimitiveUP(primitiveType, primitiveCount, scratch_.data(), stride);
}

TextureHandle ScreenScaleDevice::CreateTextureFromFile(const std::string& path,
                                                       std::string& error) {
    if (scaleX_ > 1.0f || scaleY_ > 1.0f) {
        const std::filesystem::path asked(path);
        const std::filesystem::path fine = asked.parent_path() / kFinePictures / asked.filename();
        std::error_code ec;
        if (std::filesystem::is_regular_file(fine, ec)) {
            std::string fineError;
            const TextureHandle texture = inner().CreateTextureFromFile(fine.string(), fineError);
            if (texture != kNoTexture) return texture;
            // A broken finer drawing costs sharpness, not the picture: say so, use the other.
            std::fprintf(stderr, "plonko: cannot load picture %s: %s; using %s\n",
                         fine.string().c_str(), fineError.c_str(), path.c_str());
        }
    }
    return inner().CreateTextureFromFile(path, error);
}
