// The drawing contract: every picture the game makes goes through these few fixed-function
// calls. The names of states and their values are the ones the original graphics API used,
// declared here by us so the game code reads like the calls it makes; implementations are the
// software rasterizer (src/device/), the recording device for tests and a discarding device.
#pragma once

#include <cstdint>
#include <string>

// 4 x 4 matrix for row vectors (p' = p * M), row-major, translation in the fourth row.
struct Matrix4 {
    float m[4][4];
};

struct Vector3 {
    float x, y, z;
};

// 0 is "no texture": an empty slot. Anything else names a texture the device owns.
using TextureHandle = int32_t;
constexpr TextureHandle kNoTexture = 0;

// Render states.
constexpr uint32_t D3DRS_ZENABLE = 7;
constexpr uint32_t D3DRS_SRCBLEND = 19;
constexpr uint32_t D3DRS_DESTBLEND = 20;
constexpr uint32_t D3DRS_CULLMODE = 22;
constexpr uint32_t D3DRS_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRS_LIGHTING = 137;

constexpr uint32_t D3DCULL_NONE = 1;
constexpr uint32_t D3DCULL_CW = 2;
constexpr uint32_t D3DCULL_CCW = 3;

constexpr uint32_t D3DBLEND_ZERO = 1;
constexpr uint32_t D3DBLEND_ONE = 2;
constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;

// Texture stage states.
constexpr uint32_t D3DTSS_COLOROP = 1;
constexpr uint32_t D3DTSS_COLORARG1 = 2;
constexpr uint32_t D3DTSS_COLORARG2 = 3;
constexpr uint32_t D3DTSS_ALPHAOP = 4;
constexpr uint32_t D3DTSS_ALPHAARG1 = 5;
constexpr uint32_t D3DTSS_ALPHAARG2 = 6;
constexpr uint32_t D3DTSS_MAGFILTER = 16;
constexpr uint32_t D3DTSS_MINFILTER = 17;
constexpr uint32_t D3DTSS_MIPFILTER = 18;

constexpr uint32_t D3DTEXF_NONE = 0;
constexpr uint32_t D3DTEXF_POINT = 1;
constexpr uint32_t D3DTEXF_LINEAR = 2;

constexpr uint32_t D3DTOP_SELECTARG1 = 2;
constexpr uint32_t D3DTOP_MODULATE = 4;

constexpr uint32_t D3DTA_DIFFUSE = 0;
constexpr uint32_t D3DTA_TEXTURE = 2;

// Transform kinds.
constexpr uint32_t D3DTS_VIEW = 2;
constexpr uint32_t D3DTS_PROJECTION = 3;
constexpr uint32_t D3DTS_WORLD = 256;

// Vertex formats: 0x142 world vertex (x y z, colour, u v: 24 bytes);
// 0x144 screen vertex (x y z rhw, colour, u v: 28 bytes).
constexpr uint32_t kWorldVertexFormat = 0x142;
constexpr uint32_t kScreenVertexFormat = 0x144;

constexpr uint32_t D3DPT_TRIANGLEFAN = 6;

constexpr uint32_t D3DCLEAR_TARGET = 1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 2;

class Device {
public:
    virtual ~Device() = default;

    virtual void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    // false when the picture could not be shown; the caller then calls Reset.
    virtual bool Present() = 0;
    virtual bool Reset() = 0;
    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual void SetTransform(uint32_t kind, const Matrix4& matrix) = 0;
    virtual void SetVertexShader(uint32_t vertexFormat) = 0;
    virtual void SetTexture(uint32_t stage, TextureHandle texture) = 0;
    // Triangle fans only: primitiveCount triangles from primitiveCount + 2 vertices read
    // from client memory, stride bytes apart.
    virtual void DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount,
                                 const void* vertices, uint32_t stride) = 0;

    // Reads a BMP or DDS picture into a new 32-bit texture with a full mip chain.
    // Returns kNoTexture and fills `error` with a short reason when it cannot.
    virtual TextureHandle CreateTextureFromFile(const std::string& path, std::string& error) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
};
