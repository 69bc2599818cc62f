// Drawing the model tables. Nothing is cached: every face gets its normal and shade anew in
// every frame and goes to the device as its own one-triangle fan.
#include "render/model_draw.h"

#include "render/matrix.h"
#include "render/shading.h"
#include "render/vertex.h"

namespace {

constexpr int kTextureCart = 2;
constexpr int kTextureTyre = 3;

// Tyre axles relative to the body's origin, in world units, in drawing order: front right,
// front left, rear right, rear left. The rear track is wider than the front one.
constexpr float kTyreOffsets[4][3] = {
    {0.115f, 0.0f, 0.145f},
    {-0.115f, 0.0f, 0.145f},
    {0.135f, 0.0f, -0.165f},
    {-0.135f, 0.0f, -0.165f},
};

Vector3 modelPoint(int index) {
    return {static_cast<float>(modelVertices[index][0]), static_cast<float>(modelVertices[index][1]),
            static_cast<float>(modelVertices[index][2])};
}

// The faces of one part under the world matrix already set.
void drawFaces(Device& device, ModelPart part, float angleX, float angleY, float scaleX,
               float scaleY, float scaleZ, uint8_t alpha, int8_t shaded) {
    const int vertexBase = modelVertexBase(part);
    const int faceBase = modelFaceBase(part);
    const uint32_t opacity = static_cast<uint32_t>(alpha) << 24;
    uint32_t color = opacity | 0x00ffffffu;
    for (int f = 0; f < modelPartSizes[part].faceCount; ++f) {
        int index[3];
        Vector3 p[3];
        for (int k = 0; k < 3; ++k) {
            index[k] = vertexBase + modelFaces[faceBase + f][k];
            p[k] = modelPoint(index[k]);
        }
        if (shaded != 0) {
            // The normal comes from the unscaled model, so the body's mirroring scale does not
            // turn its shading round. The angles add in; a roll about Z is not taken into account.
            const uint32_t grey = 155u + shadeLevel(faceNormal(p[0], p[1], p[2]), angleX, angleY);
            color = opacity | grey << 16 | grey << 8 | grey;
        }
        Vertex vertices[3];
        for (int k = 0; k < 3; ++k) {
            setVertex(vertices[k], p[k].x * scaleX, p[k].y * scaleY, p[k].z * scaleZ, color,
                      static_cast<float>(modelTexCoords[index[k]][0]),
                      static_cast<float>(modelTexCoords[index[k]][1]));
        }
        device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, vertices, sizeof(Vertex));
    }
}

void drawWith(Device& device, const Matrix4& world, ModelPart part, float angleX, float angleY,
              float scaleX, float scaleY, float scaleZ, uint8_t alpha, int8_t shaded) {
    device.SetTransform(D3DTS_WORLD, world);
    // Blending is only ever switched on here, never off: the frame keeps it on anyway.
    if (alpha != 255) device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    drawFaces(device, part, angleX, angleY, scaleX, scaleY, scaleZ, alpha, shaded);
}

}  // namespace

void drawModelPart(Device& device, float x, float y, float z, float angleX, float angleY,
                   float angleZ, ModelPart part, float scaleX, float scaleY, float scaleZ,
                   uint8_t alpha, int8_t shaded) {
    const Matrix4 world = matrixProduct(
        matrixProduct(matrixProduct(rotationMatrixX(angleX), rotationMatrixY(angleY)),
                      rotationMatrixZ(angleZ)),
        translationMatrix(x, y, z));
    drawWith(device, world, part, angleX, angleY, scaleX, scaleY, scaleZ, alpha, shaded);
}

Matrix4 drawAttachedPart(Device& device, float x, float y, float z, float angleX, float angleY,
                         float angleZ, ModelPart part, float scaleX, float scaleY, float scaleZ,
                         uint8_t alpha, int8_t shaded, Matrix4 parent) {
    // Roll first, then pitch, then heading: a cart rolls and pitches about its own axes before
    // it is turned to face its way. The plain model part turns in the other order.
    const Matrix4 world = matrixProduct(
        matrixProduct(
            matrixProduct(matrixProduct(rotationMatrixZ(angleZ), rotationMatrixX(angleX)),
                          rotationMatrixY(angleY)),
            translationMatrix(x, y, z)),
        parent);
    drawWith(device, world, part, angleX, angleY, scaleX, scaleY, scaleZ, alpha, shaded);
    return world;
}

void drawCarts(const Game& game, Device& device) {
    for (const Cart& cart : game.sim.carts) {
        if (cart.active <= 0 || !nearCamera(game.camera, cart.x, cart.z)) continue;
        const Matrix4 identity = translationMatrix(0.0f, 0.0f, 0.0f);
        device.SetTexture(0, game.shell.textures[kTextureCart]);
        // The negative x and z scales turn the body half round, so its narrow nose (model -z)
        // points along the cart's heading. The body sits 0.04 above the cart's base.
        const Matrix4 body = drawAttachedPart(
            device, cart.x, static_cast<float>(cart.y + 0.04), cart.z, cart.pitch, cart.heading,
            cart.roll, modelCartBody, -0.015f, 0.015f, -0.015f, 255, 1, identity);
        device.SetTexture(0, game.shell.textures[kTextureTyre]);
        for (const auto& offset : kTyreOffsets) {
            drawAttachedPart(device, offset[0], offset[1], offset[2], cart.wheelSpin, 0.0f, 0.0f,
                             modelTyre, 0.015f, 0.015f, 0.015f, 255, 1, body);
        }
    }
}
