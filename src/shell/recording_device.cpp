/*
 * Appends one RecordedCall to `calls` for each device call, in the order they arrive, and touches
 * no real device. The call() helper fills the integer slots, and a method with more to keep adds
 * its depth, matrix, vertex bytes or path before the push. count() and draws() then read that list
 * without changing it.
 */
#include "shell/recording_device.h"

#include <algorithm>

namespace {
RecordedCall call(RecordedCall::Kind kind, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    RecordedCall r;
    r.kind = kind;
    r.a = a;
    r.b = b;
    r.c = c;
    return r;
}
}  // namespace

void RecordingDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    RecordedCall r = call(RecordedCall::Clear, flags, color, stencil);
    r.f = z;
    calls.push_back(std::move(r));
}
void RecordingDevice::BeginScene() { calls.push_back(call(RecordedCall::BeginScene)); }
void RecordingDevice::EndScene() { calls.push_back(call(RecordedCall::EndScene)); }
// The call is recorded even when failPresent makes it report failure, so failed attempts are
// counted too.
bool RecordingDevice::Present() {
    calls.push_back(call(RecordedCall::Present));
    return !failPresent;
}
bool RecordingDevice::Reset() {
    calls.push_back(call(RecordedCall::Reset));
    return true;
}
void RecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
    calls.push_back(call(RecordedCall::SetRenderState, state, value));
}
void RecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    calls.push_back(call(RecordedCall::SetTextureStageState, stage, type, value));
}
void RecordingDevice::SetTransform(uint32_t kind, const Matrix4& matrix) {
    RecordedCall r = call(RecordedCall::SetTransform, kind);
    r.matrix = matrix;
    calls.push_back(std::move(r));
}
void RecordingDevice::SetVertexShader(uint32_t vertexFormat) {
    calls.push_back(call(RecordedCall::SetVertexShader, vertexFormat));
}
void RecordingDevice::SetTexture(uint32_t stage, TextureHandle texture) {
    calls.push_back(call(RecordedCall::SetTexture, stage, static_cast<uint32_t>(texture)));
}
void RecordingDevice::DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount,
                                      const void* vertices, uint32_t stride) {
    RecordedCall r = call(RecordedCall::DrawPrimitiveUP, primitiveType, primitiveCount, stride);
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // Copied, since the caller may reuse its buffer after the call. The buffer must hold
    // primitiveCount + 2 vertices whatever the primitive type: 2 primitives at stride 24 read 4 *
    // 24 = 96 bytes.
    r.vertices.assign(bytes, bytes + (primitiveCount + 2) * stride);
    calls.push_back(std::move(r));
}
TextureHandle RecordingDevice::CreateTextureFromFile(const std::string& path, std::string&) {
    // Records the handle about to be returned, so a later SetTexture or ReleaseTexture can be
    // matched to this path. No file is opened and the error text stays untouched.
    RecordedCall r = call(RecordedCall::CreateTexture, static_cast<uint32_t>(nextTexture));
    r.path = path;
    calls.push_back(std::move(r));
    return nextTexture++;
}
void RecordingDevice::ReleaseTexture(TextureHandle texture) {
    calls.push_back(call(RecordedCall::ReleaseTexture, static_cast<uint32_t>(texture)));
}

size_t RecordingDevice::count(RecordedCall::Kind kind) const {
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                             [&](const RecordedCall& c) { return c.kind == kind; }));
}

// The pointers lead into `calls`: recording another call may reallocate it and leave them
// dangling.
std::vector<const RecordedCall*> RecordingDevice::draws() const {
    std::vector<const RecordedCall*> out;
    for (const RecordedCall& c : calls)
        if (c.kind == RecordedCall::DrawPrimitiveUP) out.push_back(&c);
    return out;
}
