// Driver pictures and dropped items. A driver is not a model but an upright two-faced
// picture cut from a 4 x 4 sheet: the driver's own cell faces forward, a common cell faces
// backward, which is the side the chase camera normally sees.
#include "render/billboards.h"

#include <cmath>

#include "render/matrix.h"
#include "render/model_draw.h"
#include "render/shading.h"
#include "render/vertex.h"

namespace {

constexpr int8_t kTextureDrivers = 5;
constexpr int kTextureItem = 8;
constexpr int8_t kBackCell = 0;
constexpr double kCellSize = 0.25;
// The picture stands this far behind the cart's centre and this far above its base.
constexpr double kDriverOffset = 0.06;
constexpr float kDriverHalfWidth = 0.13f;
constexpr float kDriverHeight = 0.32f;

struct CellCoords {
    float uLeft, uRight, vTop, vBottom;
};

CellCoords sheetCell(int8_t cell) {
    const int column = cell % 4;
    const int row = cell / 4;
    return {static_cast<float>(column * kCellSize), static_cast<float>((column + 1) * kCellSize),
            static_cast<float>(row * kCellSize), static_cast<float>((row + 1) * kCellSize)};
}

}  // namespace

void drawBillboard(const Game& game, Device& device, float x, float y, float z, float angleX,
                   float angleY, int8_t textureSlot, int8_t frontCell, int8_t backCell,
                   float halfWidth, float height) {
    const Vector3& eye = game.camera.cameraEye;
    const float d = approxDistance(std::fabs(std::trunc(x - eye.x)), std::fabs(std::trunc(z - eye.z)));
    if (!(d < kNearRadius)) return;

    device.SetTransform(D3DTS_WORLD,
                        matrixProduct(matrixProduct(rotationMatrixX(angleX), rotationMatrixY(angleY)),
                                      translationMatrix(x, y, z)));
    device.SetTexture(0, textureSlot >= 0 && textureSlot < kTextureSlots
                             ? game.shell.textures[textureSlot]
                             : kNoTexture);
    // Opaque white: the picture shows as it is, with its own alpha.
    constexpr uint32_t kWhite = 0xffffffffu;

    // The two faces wind opposite ways, so counter-clockwise culling shows exactly one of
    // them from either side; u runs right to left on the front so neither face is mirrored.
    const CellCoords front = sheetCell(frontCell);
    Vertex quad[4];
    setVertex(quad[0], -halfWidth, height, 0.0f, kWhite, front.uRight, front.vTop);
    setVertex(quad[1], -halfWidth, 0.0f, 0.0f, kWhite, front.uRight, front.vBottom);
    setVertex(quad[2], halfWidth, 0.0f, 0.0f, kWhite, front.uLeft, front.vBottom);
    setVertex(quad[3], halfWidth, height, 0.0f, kWhite, front.uLeft, front.vTop);
    device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));

    const CellCoords back = sheetCell(backCell);
    setVertex(quad[0], halfWidth, height, 0.0f, kWhite, back.uRight, back.vTop);
    setVertex(quad[1], halfWidth, 0.0f, 0.0f, kWhite, back.uRight, back.vBottom);
    setVertex(quad[2], -halfWidth, 0.0f, 0.0f, kWhite, back.uLeft, back.vBottom);
    setVertex(quad[3], -halfWidth, height, 0.0f, kWhite, back.uLeft, back.vTop);
    device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
}

void drawDrivers(const Game& game, Device& device) {
    // Back to front in cart order, so the player's cart (0) gets its picture last.
    for (int k = kCartCount - 1; k >= 0; --k) {
        const Cart& cart = game.sim.carts[k];
        if (cart.active <= 0 || !nearCamera(game.camera, cart.x, cart.z)) continue;
        // drawBillboard tests the picture's own position again, 0.06 behind the centre, so
        // right at the radius a cart can show its body without its driver.
        drawBillboard(game, device, static_cast<float>(cart.x - std::sin(static_cast<double>(cart.heading)) * kDriverOffset),
                      static_cast<float>(cart.y + kDriverOffset),
                      static_cast<float>(cart.z - std::cos(static_cast<double>(cart.heading)) * kDriverOffset), 0.0f,
                      cart.heading, kTextureDrivers, cart.driver, kBackCell, kDriverHalfWidth,
                      kDriverHeight);
    }
}

void drawItems(const Game& game, Device& device) {
    // Items are few and small: drawn wherever they are, without the radius test.
    for (const Item& item : game.sim.items) {
        if (item.life <= 0 || item.frozen != 0) continue;
        device.SetTexture(0, game.shell.textures[kTextureItem]);
        drawModelPart(device, item.x, static_cast<float>(item.y + 0.05), item.z, 0.0f,
                      item.heading + 3.141592f, 0.0f, modelItem, 0.025f, 0.025f, 0.025f, 255, 1);
    }
}
