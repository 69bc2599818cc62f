// Small helpers shared by the world-drawing tests: a game with every texture slot filled,
// the world vertices of recorded draws and points carried through recorded matrices.
#pragma once

#include <memory>
#include <vector>

#include "render/vertex.h"
#include "shell/game.h"
#include "shell/recording_device.h"

// Slot s holds texture 100 + s, so a recorded SetTexture names the slot it came from.
constexpr TextureHandle slotTexture(int slot) { return 100 + slot; }

inline std::unique_ptr<Game> texturedGame() {
    auto game = std::make_unique<Game>();
    for (int s = 0; s < kTextureSlots; ++s) game->shell.textures[s] = slotTexture(s);
    return game;
}

// The active cart k at (x, y, z), heading 0, driver k + 1.
inline void placeTestCart(Game& game, int k, float x, float y, float z) {
    Cart& cart = game.sim.carts[k];
    cart = Cart{};
    cart.x = x;
    cart.y = y;
    cart.z = z;
    cart.active = 1;
    cart.driver = static_cast<int8_t>(k + 1);
}

// The row vector (p, 1) times m.
inline Vector3 carry(const Vector3& p, const Matrix4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

inline std::vector<Vertex> verticesOf(const RecordedCall& draw) {
    std::vector<Vertex> out;
    for (size_t k = 0; k < draw.b + 2u; ++k) out.push_back(draw.vertex<Vertex>(k));
    return out;
}

inline std::vector<const RecordedCall*> callsOf(const RecordingDevice& device, RecordedCall::Kind kind) {
    std::vector<const RecordedCall*> out;
    for (const RecordedCall& c : device.calls)
        if (c.kind == kind) out.push_back(&c);
    return out;
}
