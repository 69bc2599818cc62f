// The software device: the state machine of the drawing contract in front of the
// rasterizer. It keeps the render and texture-stage states, the three transforms, the
// textures, and the colour and depth buffers; DrawPrimitiveUP reads the caller's vertices,
// transforms and clips them and hands triangles to rasterizeTriangle.
//
// The states start where the fixed-function pipeline starts: depth test less-or-equal with
// writes, counter-clockwise triangles culled, no blending (one/zero), colour = texture x
// diffuse, alpha = texture, point filtering without mip mapping, wrap addressing, identity
// transforms. Reset puts them back there but keeps the textures.
#include "device/software_device.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "device/clipping.h"
#include "device/picture.h"
#include "device/rasterizer.h"
#include "device/texture.h"
#include "device/tile_frame.h"
#include "device/worker_pool.h"

namespace {

constexpr uint32_t kMaxPrimitiveCount = 65535;
// On several threads a frame is drawn in bands of 16 whole rows. Measured on race frames
// (bench_rasterizer --tiles) against square tiles of 32 to 128 pixels, bands cost the least
// processor time and drew the most frames a second, more so the larger the picture: a band
// walks its rows end to end, where a tile's short rows each start on another page.
constexpr int kTileWidth = 0, kTileHeight = 16;
// A frame that never presents still gets drawn once this much is waiting.
constexpr size_t kMaxPending = 1 << 20;
constexpr uint32_t kTopDisable = 1;
constexpr uint32_t kTopSelectArg2 = 3;
constexpr uint32_t kArgCurrent = 1;  // at stage 0 the current colour is the diffuse colour

struct States {
    uint32_t zEnable = 1;
    uint32_t cullMode = D3DCULL_CCW;
    uint32_t srcBlend = D3DBLEND_ONE;
    uint32_t destBlend = D3DBLEND_ZERO;
    uint32_t alphaBlendEnable = 0;
    uint32_t colorOp = D3DTOP_MODULATE, colorArg1 = D3DTA_TEXTURE, colorArg2 = kArgCurrent;
    uint32_t alphaOp = D3DTOP_SELECTARG1, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = kArgCurrent;
    uint32_t minFilter = D3DTEXF_POINT, magFilter = D3DTEXF_POINT, mipFilter = D3DTEXF_NONE;
    uint32_t vertexFormat = 0;
    TextureHandle texture = kNoTexture;
    Matrix4 world = identity(), view = identity(), projection = identity();

    static Matrix4 identity() {
        Matrix4 m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        return m;
    }
};

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

bool isTextureArg(uint32_t arg) { return (arg & 0xF) == D3DTA_TEXTURE; }

// What one stage operation (colour or alpha) does with the only two inputs stage 0 has.
CombineOp resolveOp(uint32_t op, uint32_t arg1, uint32_t arg2) {
    auto select = [](uint32_t arg) {
        return isTextureArg(arg) ? CombineOp::Texture : CombineOp::Diffuse;
    };
    switch (op) {
        case kTopDisable: return CombineOp::Diffuse;
        case D3DTOP_SELECTARG1: return select(arg1);
        case kTopSelectArg2: return select(arg2);
        case D3DTOP_MODULATE:
            if (isTextureArg(arg1) != isTextureArg(arg2)) return CombineOp::Modulate;
            return select(arg1);  // texture x texture or diffuse x diffuse: not used by us
        default: return CombineOp::Modulate;
    }
}

// Outcodes of a clip-space vertex: the first three need real clipping, the others only
// serve to drop triangles that lie wholly off one side of the screen.
constexpr unsigned kOutBehind = 1, kOutNear = 2, kOutFar = 4;
constexpr unsigned kOutNeedsClip = kOutBehind | kOutNear | kOutFar;
constexpr unsigned kOutLeft = 8, kOutRight = 16, kOutBottom = 32, kOutTop = 64;

unsigned outcode(const ClipVertex& v) {
    unsigned code = 0;
    if (!(v.w >= kMinClipW)) code |= kOutBehind;
    if (!(v.z >= 0.0f)) code |= kOutNear;
    if (!(v.z <= v.w)) code |= kOutFar;
    if (v.x < -v.w) code |= kOutLeft;
    if (v.x > v.w) code |= kOutRight;
    if (v.y < -v.w) code |= kOutBottom;
    if (v.y > v.w) code |= kOutTop;
    return code;
}

struct WorldVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct ScreenVertexIn {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

}  // namespace

struct SoftwareDevice::Impl {
    Impl(int w, int h)
        : width(w), height(h), color(size_t(w) * size_t(h), 0xFF000000u),
          depth(size_t(w) * size_t(h), 1.0f) {
        frame.configure(width, height, kTileWidth, kTileHeight);
    }

    int width, height;
    std::vector<uint32_t> color;
    std::vector<float> depth;
    std::vector<std::unique_ptr<Texture>> textures;  // handle h lives at h - 1
    States states;
    Matrix4 combined = States::identity();
    bool combinedDirty = false;
    bool lost = false;
    Presenter presenter;
    // Per-draw scratch, kept to avoid allocating on every call.
    std::vector<ClipVertex> clip;
    std::vector<unsigned> codes;
    std::vector<RasterVertex> projected;
    // Drawing on several threads: the pool, and the frame recorded for it.
    std::unique_ptr<WorkerPool> pool;
    TileFrame frame;

    RenderTarget target() { return RenderTarget{color.data(), depth.data(), width, height}; }
    bool deferred() const { return pool != nullptr; }
    // Draws what is recorded; everything that reads the buffers or frees a texture a
    // recorded triangle may use comes here first.
    void flush() {
        if (pool) frame.draw(target(), *pool);
    }

    const Texture* texture(TextureHandle h) const {
        if (h <= 0 || size_t(h) > textures.size()) return nullptr;
        return textures[size_t(h) - 1].get();
    }

    RasterState rasterState(bool flat, uint32_t flatColor) const {
        RasterState r;
        r.depthTest = states.zEnable != 0;
        r.cullMode = states.cullMode;
        if (states.alphaBlendEnable == 0 ||
            (states.srcBlend == D3DBLEND_ONE && states.destBlend == D3DBLEND_ZERO)) {
            r.blend = BlendMode::Replace;
        } else if (states.srcBlend == D3DBLEND_SRCALPHA && states.destBlend == D3DBLEND_INVSRCALPHA) {
            r.blend = BlendMode::SourceAlpha;
        } else {
            r.blend = BlendMode::General;
        }
        r.srcBlend = states.srcBlend;
        r.destBlend = states.destBlend;
        r.colorOp = resolveOp(states.colorOp, states.colorArg1, states.colorArg2);
        r.alphaOp = resolveOp(states.alphaOp, states.alphaArg1, states.alphaArg2);
        r.minFilter = states.minFilter;
        r.magFilter = states.magFilter;
        r.mipFilter = states.mipFilter;
        r.texture = texture(states.texture);
        r.flatColor = flat;
        r.flatArgb = flatColor;
        return r;
    }

    void drawFan(const RasterState& rs, const RasterVertex* polygon, int count) {
        if (deferred()) {
            for (int i = 1; i + 1 < count; ++i) frame.triangle(polygon[0], polygon[i], polygon[i + 1]);
            return;
        }
        const RenderTarget t = target();
        for (int i = 1; i + 1 < count; ++i) {
            rasterizeTriangle(t, rs, polygon[0], polygon[i], polygon[i + 1]);
        }
    }

    void drawWorld(const RasterState& rs, const uint8_t* bytes, size_t count, uint32_t stride);
    void drawScreen(const RasterState& rs, const uint8_t* bytes, size_t count, uint32_t stride);
};

void SoftwareDevice::Impl::drawWorld(const RasterState& rs, const uint8_t* bytes, size_t count,
                                     uint32_t stride) {
    if (combinedDirty) {
        combined = multiply(multiply(states.world, states.view), states.projection);
        combinedDirty = false;
    }
    const Matrix4& m = combined;
    clip.resize(count);
    codes.resize(count);
    projected.resize(count);
    for (size_t i = 0; i < count; ++i) {
        WorldVertex in;
        std::memcpy(&in, bytes + i * stride, sizeof in);
        ClipVertex& c = clip[i];
        // Row vector times matrix: the translation is the fourth row.
        c.x = in.x * m.m[0][0] + in.y * m.m[1][0] + in.z * m.m[2][0] + m.m[3][0];
        c.y = in.x * m.m[0][1] + in.y * m.m[1][1] + in.z * m.m[2][1] + m.m[3][1];
        c.z = in.x * m.m[0][2] + in.y * m.m[1][2] + in.z * m.m[2][2] + m.m[3][2];
        c.w = in.x * m.m[0][3] + in.y * m.m[1][3] + in.z * m.m[2][3] + m.m[3][3];
        c.a = float(in.color >> 24);
        c.r = float((in.color >> 16) & 255);
        c.g = float((in.color >> 8) & 255);
        c.b = float(in.color & 255);
        c.u = in.u;
        c.v = in.v;
        codes[i] = outcode(c);
        if (!(codes[i] & kOutNeedsClip)) projected[i] = projectVertex(c, width, height);
    }
    RasterVertex polygon[kMaxClippedVertices];
    for (size_t i = 1; i + 1 < count; ++i) {
        const size_t k[3] = {0, i, i + 1};
        if (codes[k[0]] & codes[k[1]] & codes[k[2]]) continue;  // wholly off one side
        int n;
        if ((codes[k[0]] | codes[k[1]] | codes[k[2]]) & kOutNeedsClip) {
            n = clipAndProject(clip[k[0]], clip[k[1]], clip[k[2]], width, height, polygon);
        } else {
            for (int j = 0; j < 3; ++j) polygon[j] = projected[k[j]];
            n = clipToGuardBand(polygon, 3, width, height);
        }
        drawFan(rs, polygon, n);
    }
}

void SoftwareDevice::Impl::drawScreen(const RasterState& rs, const uint8_t* bytes, size_t count,
                                      uint32_t stride) {
    projected.resize(count);
    codes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        ScreenVertexIn in;
        std::memcpy(&in, bytes + i * stride, sizeof in);
        // Positions are pixels already; 1/w only weights the interpolation. A vertex without
        // a usable positive 1/w cannot be interpolated and takes its triangles with it.
        codes[i] = (in.rhw > 0.0f && in.rhw < 1.0e30f) ? 0u : 1u;
        const float rhw = codes[i] ? 1.0f : in.rhw;
        projected[i] = RasterVertex{in.x,
                                    in.y,
                                    in.z,
                                    rhw,
                                    float((in.color >> 16) & 255) * rhw,
                                    float((in.color >> 8) & 255) * rhw,
                                    float(in.color & 255) * rhw,
                                    float(in.color >> 24) * rhw,
                                    in.u * rhw,
                                    in.v * rhw};
    }
    RasterVertex polygon[kMaxClippedVertices];
    for (size_t i = 1; i + 1 < count; ++i) {
        if (codes[0] | codes[i] | codes[i + 1]) continue;
        polygon[0] = projected[0];
        polygon[1] = projected[i];
        polygon[2] = projected[i + 1];
        drawFan(rs, polygon, clipToGuardBand(polygon, 3, width, height));
    }
}

SoftwareDevice::SoftwareDevice() : SoftwareDevice(kWidth, kHeight) {}
SoftwareDevice::SoftwareDevice(int width, int height)
    : impl_(std::make_unique<Impl>(std::max(1, width), std::max(1, height))) {}
SoftwareDevice::~SoftwareDevice() = default;

int SoftwareDevice::width() const { return impl_->width; }
int SoftwareDevice::height() const { return impl_->height; }

void SoftwareDevice::setThreads(int threads) {
    if (threads <= 0) threads = availableProcessors();
    if (threads == this->threads()) return;
    impl_->flush();
    impl_->pool.reset();
    if (threads > 1) impl_->pool = std::make_unique<WorkerPool>(threads);
}

int SoftwareDevice::threads() const { return impl_->pool ? impl_->pool->threads() : 1; }

void SoftwareDevice::setTileSize(int width, int height) {
    impl_->flush();
    impl_->frame.configure(impl_->width, impl_->height, width, height);
}

void SoftwareDevice::setPresenter(Presenter presenter) { impl_->presenter = std::move(presenter); }
const SoftwareDevice::Presenter& SoftwareDevice::presenter() const { return impl_->presenter; }
const uint32_t* SoftwareDevice::colorBuffer() const {
    impl_->flush();
    return impl_->color.data();
}
const float* SoftwareDevice::depthBuffer() const {
    impl_->flush();
    return impl_->depth.data();
}

namespace {

// Every frame starts with two of these over the whole target: sixteen bytes per store.
// The pointer and count are taken first: the stores could otherwise alias the vector's own.
void fillAll(std::vector<uint32_t>& words, uint32_t value) {
    uint32_t* const data = words.data();
    const size_t count = words.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int(value));
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), four);
#endif
    for (; i < count; ++i) data[i] = value;
}

void fillAll(std::vector<float>& values, float value) {
    float* const data = values.data();
    const size_t count = values.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 four = _mm_set1_ps(value);
    for (; i + 4 <= count; i += 4) _mm_storeu_ps(data + i, four);
#endif
    for (; i < count; ++i) data[i] = value;
}

}  // namespace

void SoftwareDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t) {
    // Depth lives in 0..1; NaN clears to the far end.
    const float clamped = z >= 0.0f ? std::min(z, 1.0f) : (z < 0.0f ? 0.0f : 1.0f);
    flags &= D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    if (flags == 0) return;
    if (impl_->deferred()) {
        impl_->frame.clear(flags, color, clamped);
        return;
    }
    if (flags & D3DCLEAR_TARGET) fillAll(impl_->color, color);
    if (flags & D3DCLEAR_ZBUFFER) fillAll(impl_->depth, clamped);
}

void SoftwareDevice::BeginScene() {}
void SoftwareDevice::EndScene() {}

bool SoftwareDevice::Present() {
    // Once a presentation has failed the device stays lost until Reset, as the game expects.
    impl_->flush();
    if (impl_->lost) return false;
    if (impl_->presenter && !impl_->presenter(impl_->color.data(), impl_->width, impl_->height)) {
        impl_->lost = true;
        return false;
    }
    return true;
}

bool SoftwareDevice::Reset() {
    impl_->lost = false;
    impl_->states = States{};
    impl_->combined = States::identity();
    impl_->combinedDirty = false;
    return true;
}

void SoftwareDevice::SetRenderState(uint32_t state, uint32_t value) {
    States& s = impl_->states;
    switch (state) {
        case D3DRS_ZENABLE: s.zEnable = value; break;
        case D3DRS_CULLMODE: s.cullMode = value; break;
        case D3DRS_SRCBLEND: s.srcBlend = value; break;
        case D3DRS_DESTBLEND: s.destBlend = value; break;
        case D3DRS_ALPHABLENDENABLE: s.alphaBlendEnable = value; break;
        // Lighting is never used: vertex colours are drawn as they are, whatever this says.
        case D3DRS_LIGHTING: break;
        default: break;
    }
}

void SoftwareDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage != 0) return;  // one stage is all the game uses
    States& s = impl_->states;
    switch (type) {
        case D3DTSS_COLOROP: s.colorOp = value; break;
        case D3DTSS_COLORARG1: s.colorArg1 = value; break;
        case D3DTSS_COLORARG2: s.colorArg2 = value; break;
        case D3DTSS_ALPHAOP: s.alphaOp = value; break;
        case D3DTSS_ALPHAARG1: s.alphaArg1 = value; break;
        case D3DTSS_ALPHAARG2: s.alphaArg2 = value; break;
        case D3DTSS_MINFILTER: s.minFilter = value; break;
        case D3DTSS_MAGFILTER: s.magFilter = value; break;
        case D3DTSS_MIPFILTER: s.mipFilter = value; break;
        default: break;
    }
}

void SoftwareDevice::SetTransform(uint32_t kind, const Matrix4& matrix) {
    States& s = impl_->states;
    switch (kind) {
        case D3DTS_WORLD: s.world = matrix; break;
        case D3DTS_VIEW: s.view = matrix; break;
        case D3DTS_PROJECTION: s.projection = matrix; break;
        default: return;
    }
    impl_->combinedDirty = true;
}

void SoftwareDevice::SetVertexShader(uint32_t vertexFormat) { impl_->states.vertexFormat = vertexFormat; }

void SoftwareDevice::SetTexture(uint32_t stage, TextureHandle texture) {
    if (stage == 0) impl_->states.texture = texture;
}

void SoftwareDevice::DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount,
                                     const void* vertices, uint32_t stride) {
    if (primitiveType != D3DPT_TRIANGLEFAN || primitiveCount == 0 || vertices == nullptr) return;
    // The device generation we stand in for drew at most 65535 primitives a call; a count
    // beyond that is a corrupt argument, and honouring it would size our scratch buffers from
    // it before reading a single vertex.
    if (primitiveCount > kMaxPrimitiveCount) return;
    const uint32_t format = impl_->states.vertexFormat;
    const uint32_t size = format == kWorldVertexFormat    ? sizeof(WorldVertex)
                          : format == kScreenVertexFormat ? sizeof(ScreenVertexIn)
                                                          : 0;
    if (size == 0 || stride < size) return;  // the vertices could not be what the format says
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    const size_t count = size_t(primitiveCount) + 2;

    const size_t colorOffset = format == kWorldVertexFormat ? 12 : 16;
    uint32_t first;
    std::memcpy(&first, bytes + colorOffset, 4);
    bool flat = true;
    for (size_t i = 1; i < count && flat; ++i) {
        uint32_t c;
        std::memcpy(&c, bytes + i * stride + colorOffset, 4);
        flat = c == first;
    }
    const RasterState rs = impl_->rasterState(flat, first);
    if (impl_->deferred()) {
        if (impl_->frame.pending() >= kMaxPending) impl_->flush();
        impl_->frame.setState(rs);
    }
    if (format == kWorldVertexFormat) {
        impl_->drawWorld(rs, bytes, count, stride);
    } else {
        impl_->drawScreen(rs, bytes, count, stride);
    }
}

TextureHandle SoftwareDevice::createTexture(const Picture& picture) {
    impl_->textures.push_back(std::make_unique<Texture>(makeTexture(picture)));
    return TextureHandle(impl_->textures.size());
}

TextureHandle SoftwareDevice::CreateTextureFromFile(const std::string& path, std::string& error) {
    Picture picture;
    if (!readPicture(path, picture, error)) return kNoTexture;
    return createTexture(picture);
}

void SoftwareDevice::ReleaseTexture(TextureHandle texture) {
    if (texture <= 0 || size_t(texture) > impl_->textures.size()) return;
    impl_->flush();  // recorded triangles may still read it
    impl_->textures[size_t(texture) - 1].reset();
}
