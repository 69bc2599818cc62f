#include "render/model_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>

#include "render/matrix.h"
#include "render/models.h"
#include "render/shading.h"
#include "render_fixture.h"

namespace {

const float kQuarter = static_cast<float>(M_PI / 2);

void expectNear(const Vector3& a, const Vector3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(DrawModelPart, OneTriangleFanPerFaceWithTheTableCorners) {
    RecordingDevice device;
    drawModelPart(device, 0, 0, 0, 0, 0, 0, modelItem, 2.0f, 3.0f, -1.0f, 255, 1);
    ASSERT_EQ(device.calls.size(), 1u + 24u);
    EXPECT_EQ(device.calls[0].kind, RecordedCall::SetTransform);
    EXPECT_EQ(device.calls[0].a, D3DTS_WORLD);
    const auto draws = device.draws();
    for (int f = 0; f < 24; ++f) {
        const RecordedCall& draw = *draws[f];
        EXPECT_EQ(draw.a, D3DPT_TRIANGLEFAN);
        EXPECT_EQ(draw.b, 1u);
        EXPECT_EQ(draw.c, 24u);
        for (int k = 0; k < 3; ++k) {
            const int index = modelFaces[f][k];
            const Vertex v = draw.vertex<Vertex>(k);
            // The scale is applied to the corners themselves, not to the world matrix.
            EXPECT_FLOAT_EQ(v.x, static_cast<float>(modelVertices[index][0]) * 2.0f);
            EXPECT_FLOAT_EQ(v.y, static_cast<float>(modelVertices[index][1]) * 3.0f);
            EXPECT_FLOAT_EQ(v.z, -static_cast<float>(modelVertices[index][2]));
            EXPECT_EQ(v.u, static_cast<float>(modelTexCoords[index][0]));
            EXPECT_EQ(v.v, static_cast<float>(modelTexCoords[index][1]));
        }
    }
}

TEST(DrawModelPart, ShadingFollowsAnglesButNotScaleOrRoll) {
    auto greys = [](float angleX, float angleY, float angleZ, float scale) {
        RecordingDevice device;
        drawModelPart(device, 0, 0, 0, angleX, angleY, angleZ, modelCartBody, scale, scale, scale, 255, 1);
        std::vector<uint32_t> out;
        for (const RecordedCall* d : device.draws()) {
            const Vertex v = d->vertex<Vertex>(0);
            // One colour for all three corners of a face, a grey of 155 + level.
            EXPECT_EQ(d->vertex<Vertex>(1).color, v.color);
            EXPECT_EQ(d->vertex<Vertex>(2).color, v.color);
            const uint32_t grey = v.color & 0xff;
            EXPECT_EQ(v.color, 0xff000000u | grey << 16 | grey << 8 | grey);
            EXPECT_GE(grey, 155u);
            EXPECT_LE(grey, 254u);
            out.push_back(v.color);
        }
        return out;
    };
    const auto plain = greys(0, 0, 0, 1.0f);
    EXPECT_EQ(plain[0], 0xfff1f1f1u);  // top of the tub: level 86
    EXPECT_EQ(greys(0, 0, 0, -0.015f), plain);      // mirrored by its scale, shaded the same
    EXPECT_EQ(greys(0, 0, 1.0f, 1.0f), plain);      // a roll does not reach the shade
    EXPECT_NE(greys(0, 1.0f, 0, 1.0f), plain);      // a heading does
    EXPECT_NE(greys(1.0f, 0, 0, 1.0f), plain);      // and so does a pitch
}

TEST(DrawModelPart, UnshadedIsWhiteAndAlphaOtherThanOpaqueTurnsBlendingOn) {
    RecordingDevice opaque;
    drawModelPart(opaque, 1, 2, 3, 0, 0, 0, modelSky, 4, 4, 4, 255, 0);
    EXPECT_EQ(opaque.count(RecordedCall::SetRenderState), 0u);
    EXPECT_EQ(opaque.draws().size(), 28u);
    for (const RecordedCall* d : opaque.draws())
        for (const Vertex& v : verticesOf(*d)) EXPECT_EQ(v.color, 0xffffffffu);

    RecordingDevice seeThrough;
    drawModelPart(seeThrough, 0, 0, 0, 0, 0, 0, modelSky, 1, 1, 1, 128, 0);
    ASSERT_EQ(seeThrough.count(RecordedCall::SetRenderState), 1u);
    EXPECT_EQ(seeThrough.calls[1].kind, RecordedCall::SetRenderState);
    EXPECT_EQ(seeThrough.calls[1].a, D3DRS_ALPHABLENDENABLE);
    EXPECT_EQ(seeThrough.calls[1].b, 1u);
    for (const RecordedCall* d : seeThrough.draws()) EXPECT_EQ(d->vertex<Vertex>(0).color, 0x80ffffffu);
}

TEST(ModelParts, TheTwoOperationsTurnInDifferentOrders) {
    // Quarter turns about all three axes: the model's up vector ends up on a different axis
    // for X-Y-Z than for Z-X-Y, and the position is added last in both.
    RecordingDevice plain;
    drawModelPart(plain, 5, 6, 7, kQuarter, kQuarter, kQuarter, modelItem, 1, 1, 1, 255, 0);
    const Matrix4& w = plain.calls[0].matrix;
    expectNear(carry({0, 1, 0}, w), {5, 7, 7}, 1e-5f, "X then Y then Z");

    RecordingDevice attached;
    const Matrix4 returned = drawAttachedPart(attached, 5, 6, 7, kQuarter, kQuarter, kQuarter, modelItem,
                                              1, 1, 1, 255, 0, translationMatrix(0, 0, 0));
    expectNear(carry({0, 1, 0}, attached.calls[0].matrix), {5, 6, 8}, 1e-5f, "Z then X then Y");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(returned.m[r][c], attached.calls[0].matrix.m[r][c]);

    // With no angles and an identity parent the result is the bare translation; a parent
    // carries it further.
    RecordingDevice device;
    const Matrix4 t = drawAttachedPart(device, 1, 2, 3, 0, 0, 0, modelTyre, 1, 1, 1, 255, 1,
                                       translationMatrix(0, 0, 0));
    const Matrix4 expected = translationMatrix(1, 2, 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m[r][c], expected.m[r][c]);
    const Matrix4 child = drawAttachedPart(device, 1, 0, 0, 0, 0, 0, modelTyre, 1, 1, 1, 255, 1,
                                           matrixProduct(rotationMatrixY(kQuarter), translationMatrix(10, 0, 0)));
    expectNear(carry({0, 0, 0}, child), {10, 0, -1}, 1e-5f, "carried by the parent");
}

TEST(DrawCarts, BodyAndFourTyresOnEveryNearActiveCart) {
    auto game = texturedGame();
    placeTestCart(*game, 0, 31, 0.5f, -23);
    placeTestCart(*game, 1, 30, 0.5f, -15);
    game->camera.cameraEye = {31, 1, -23.8f};
    RecordingDevice device;
    drawCarts(*game, device);
    // Per cart: texture, body transform, 96 faces, texture, then per tyre a transform and 16.
    ASSERT_EQ(device.calls.size(), 2u * (1 + 1 + 96 + 1 + 4 * 17));
    const auto textures = callsOf(device, RecordedCall::SetTexture);
    ASSERT_EQ(textures.size(), 4u);
    EXPECT_EQ(textures[0]->b, static_cast<uint32_t>(slotTexture(2)));
    EXPECT_EQ(textures[1]->b, static_cast<uint32_t>(slotTexture(3)));
    EXPECT_EQ(device.calls[0].kind, RecordedCall::SetTexture);
    EXPECT_EQ(device.calls[98].kind, RecordedCall::SetTexture);

    // Heading 0: the body's origin 0.04 up, the first tyre front right.
    const auto transforms = callsOf(device, RecordedCall::SetTransform);
    expectNear(carry({0, 0, 0}, transforms[0]->matrix), {31, 0.54f, -23}, 1e-6f, "body");
    expectNear(carry({0, 0, 0}, transforms[1]->matrix), {31.115f, 0.54f, -22.855f}, 1e-6f, "first tyre");
    expectNear(carry({0, 0, 0}, transforms[4]->matrix), {30.865f, 0.54f, -23.165f}, 1e-6f, "last tyre");
    // The narrow nose points forward (+z): every body corner at the front is within 0.03 of
    // the centre line, while the tail is 0.18 wide.
    float frontHalfWidth = 0, rearHalfWidth = 0;
    for (size_t k = 2; k < 98; ++k)
        for (const Vertex& v : verticesOf(device.calls[k])) {
            const Vector3 p = carry({v.x, v.y, v.z}, transforms[0]->matrix);
            if (p.z > -23 + 0.2f) frontHalfWidth = std::max(frontHalfWidth, std::fabs(p.x - 31));
            if (p.z < -23 - 0.2f) rearHalfWidth = std::max(rearHalfWidth, std::fabs(p.x - 31));
        }
    EXPECT_NEAR(frontHalfWidth, 0.03f, 1e-5);
    EXPECT_NEAR(rearHalfWidth, 0.09f, 1e-5);
}

TEST(DrawCarts, TurnedCartCarriesItsTyres) {
    auto game = texturedGame();
    placeTestCart(*game, 0, 0, 0, 0);
    game->sim.carts[0].heading = kQuarter;
    game->sim.carts[0].wheelSpin = 5000.0f;  // far beyond a turn: still drawn, still in range
    RecordingDevice device;
    drawCarts(*game, device);
    const auto transforms = callsOf(device, RecordedCall::SetTransform);
    ASSERT_EQ(transforms.size(), 5u);
    // Facing +x the front right tyre is ahead (+x) and to the right (-z).
    expectNear(carry({0, 0, 0}, transforms[1]->matrix), {0.145f, 0.04f, -0.115f}, 1e-6f, "first tyre");
    for (size_t k = 0; k < device.calls.size(); ++k) {
        if (device.calls[k].kind != RecordedCall::DrawPrimitiveUP) continue;
        const uint32_t grey = device.calls[k].vertex<Vertex>(0).color & 0xff;
        EXPECT_GE(grey, 155u);
        EXPECT_LE(grey, 254u);
    }
}

TEST(DrawCarts, FarOrInactiveCartsDrawAndSetNothing) {
    auto game = texturedGame();
    game->camera.cameraEye = {0, 1, 0};
    placeTestCart(*game, 0, 16.5f, 0, 0);  // approximate distance 16
    placeTestCart(*game, 1, 12, 0, 9);     // 16.5
    placeTestCart(*game, 2, 1, 0, 1);
    game->sim.carts[2].active = 0;
    placeTestCart(*game, 3, 1, 0, 1);
    game->sim.carts[3].active = -1;
    RecordingDevice device;
    drawCarts(*game, device);
    EXPECT_TRUE(device.calls.empty());

    placeTestCart(*game, 4, 12, 0, 7);  // 15.5: drawn
    drawCarts(*game, device);
    EXPECT_EQ(device.draws().size(), 160u);
}

}  // namespace
