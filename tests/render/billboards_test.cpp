#include "render/billboards.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/model_draw.h"
#include "render_fixture.h"

namespace {

void expectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
}

struct Picture {
    Matrix4 world;
    TextureHandle texture;
    std::vector<Vertex> front, back;
};

// drawBillboard issues: transform, texture, front fan, back fan.
std::vector<Picture> pictures(const RecordingDevice& device) {
    std::vector<Picture> out;
    for (size_t k = 0; k + 3 < device.calls.size(); k += 4) {
        EXPECT_EQ(device.calls[k].kind, RecordedCall::SetTransform);
        EXPECT_EQ(device.calls[k].a, D3DTS_WORLD);
        EXPECT_EQ(device.calls[k + 1].kind, RecordedCall::SetTexture);
        for (size_t f = k + 2; f < k + 4; ++f) {
            EXPECT_EQ(device.calls[f].kind, RecordedCall::DrawPrimitiveUP);
            EXPECT_EQ(device.calls[f].a, D3DPT_TRIANGLEFAN);
            EXPECT_EQ(device.calls[f].b, 2u);
            EXPECT_EQ(device.calls[f].c, 24u);
        }
        out.push_back({device.calls[k].matrix, static_cast<TextureHandle>(device.calls[k + 1].b),
                       verticesOf(device.calls[k + 2]), verticesOf(device.calls[k + 3])});
    }
    EXPECT_EQ(device.calls.size() % 4, 0u);
    return out;
}

TEST(DrawDrivers, EachDriverShowsItsCellInFrontAndCellZeroBehind) {
    struct Case { int driver; float uLeft, vTop; } cases[] = {
        {1, 0.25f, 0.0f}, {2, 0.5f, 0.0f}, {4, 0.0f, 0.25f}, {5, 0.25f, 0.25f}, {8, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        auto game = texturedGame();
        placeTestCart(*game, 0, 0, 0, 0);
        game->sim.carts[0].driver = static_cast<int8_t>(c.driver);
        RecordingDevice device;
        drawDrivers(*game, device);
        const auto drawn = pictures(device);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].texture, slotTexture(5));
        const float uRight = c.uLeft + 0.25f, vBottom = c.vTop + 0.25f;
        // Front: top left, bottom left, bottom right, top right in local x, with u running
        // the other way so the picture reads right way round from the front.
        const float front[4][4] = {{-0.13f, 0.32f, uRight, c.vTop}, {-0.13f, 0, uRight, vBottom},
                                   {0.13f, 0, c.uLeft, vBottom}, {0.13f, 0.32f, c.uLeft, c.vTop}};
        const float back[4][4] = {{0.13f, 0.32f, 0.25f, 0}, {0.13f, 0, 0.25f, 0.25f},
                                  {-0.13f, 0, 0, 0.25f}, {-0.13f, 0.32f, 0, 0}};
        for (int k = 0; k < 4; ++k) {
            const Vertex& f = drawn[0].front[k];
            const Vertex& b = drawn[0].back[k];
            EXPECT_EQ(f.x, front[k][0]); EXPECT_EQ(f.y, front[k][1]); EXPECT_EQ(f.z, 0.0f);
            EXPECT_FLOAT_EQ(f.u, front[k][2]) << "driver " << c.driver << " corner " << k;
            EXPECT_FLOAT_EQ(f.v, front[k][3]) << "driver " << c.driver << " corner " << k;
            EXPECT_EQ(b.x, back[k][0]); EXPECT_EQ(b.y, back[k][1]); EXPECT_EQ(b.z, 0.0f);
            EXPECT_FLOAT_EQ(b.u, back[k][2]);
            EXPECT_FLOAT_EQ(b.v, back[k][3]);
            EXPECT_EQ(f.color, 0xffffffffu);
            EXPECT_EQ(b.color, 0xffffffffu);
        }
    }
}

// Signed area of a fan's first triangle as a viewer sees it, given the screen-right axis
// (+1: local +x, -1: local -x) and y up. Clockwise (negative) survives the culling.
float screenArea(const std::vector<Vertex>& v, float right) {
    return (right * v[1].x - right * v[0].x) * (v[2].y - v[0].y) -
           (v[1].y - v[0].y) * (right * v[2].x - right * v[0].x);
}

bool readsLeftToRight(const std::vector<Vertex>& v, float right) {
    for (const Vertex& a : v)
        for (const Vertex& b : v)
            if (right * a.x > right * b.x && !(a.u > b.u)) return false;
    return true;
}

TEST(DrawDrivers, ExactlyOneFaceShowsFromEitherSide) {
    auto game = texturedGame();
    placeTestCart(*game, 0, 0, 0, 0);
    RecordingDevice device;
    drawDrivers(*game, device);
    const auto drawn = pictures(device);
    ASSERT_EQ(drawn.size(), 1u);
    // From local +z, looking back along -z, screen right is local -x.
    EXPECT_LT(screenArea(drawn[0].front, -1), 0.0f);
    EXPECT_GT(screenArea(drawn[0].back, -1), 0.0f);
    // From local -z screen right is local +x.
    EXPECT_LT(screenArea(drawn[0].back, 1), 0.0f);
    EXPECT_GT(screenArea(drawn[0].front, 1), 0.0f);
    // Not mirrored: the corners further to the viewer's right carry the larger u.
    EXPECT_TRUE(readsLeftToRight(drawn[0].front, -1));
    EXPECT_TRUE(readsLeftToRight(drawn[0].back, 1));
}

TEST(DrawDrivers, PictureStandsBehindTheCentreAndTurnsWithTheCart) {
    struct Case { float heading; Vector3 at; } cases[] = {
        {0.0f, {10, 0.56f, 4.94f}},
        {static_cast<float>(M_PI / 2), {9.94f, 0.56f, 5}},
        {static_cast<float>(M_PI), {10, 0.56f, 5.06f}},
    };
    for (const Case& c : cases) {
        auto game = texturedGame();
        game->camera.cameraEye = {10, 1, 0};
        placeTestCart(*game, 0, 10, 0.5f, 5);
        game->sim.carts[0].heading = c.heading;
        RecordingDevice device;
        drawDrivers(*game, device);
        const auto drawn = pictures(device);
        ASSERT_EQ(drawn.size(), 1u);
        expectNear(carry({0, 0, 0}, drawn[0].world), c.at, "position");
        // Local +z is the cart's forward direction.
        const Vector3 ahead = carry({0, 0, 1}, drawn[0].world);
        expectNear({ahead.x - c.at.x, ahead.y - c.at.y, ahead.z - c.at.z},
                   {std::sin(c.heading), 0, std::cos(c.heading)}, "forward");
    }
}

TEST(DrawDrivers, DrawnFromTheLastCartDownToThePlayer) {
    auto game = texturedGame();
    for (int k = 0; k < kCartCount; ++k) placeTestCart(*game, k, static_cast<float>(k), 0, 0);
    game->sim.carts[3].active = 0;
    RecordingDevice device;
    drawDrivers(*game, device);
    const auto drawn = pictures(device);
    ASSERT_EQ(drawn.size(), 7u);
    const int order[] = {7, 6, 5, 4, 2, 1, 0};
    for (size_t n = 0; n < drawn.size(); ++n)
        EXPECT_NEAR(carry({0, 0, 0}, drawn[n].world).x, static_cast<float>(order[n]), 1e-6) << n;
    // The player's picture, last, shows driver 1's cell.
    EXPECT_FLOAT_EQ(drawn.back().front[2].u, 0.25f);
}

TEST(DrawDrivers, RadiusIsTestedAtTheCentreAndAtThePicture) {
    auto game = texturedGame();
    // Facing -z, the picture stands 0.06 further out than the centre: the centre is 15
    // whole units from the eye, the picture 16.
    placeTestCart(*game, 0, 0, 0, 15.97f);
    game->sim.carts[0].heading = static_cast<float>(M_PI);
    RecordingDevice device;
    drawDrivers(*game, device);
    EXPECT_TRUE(device.calls.empty());
    drawCarts(*game, device);
    EXPECT_FALSE(device.calls.empty());  // the body is there, its driver is not

    RecordingDevice far;
    drawBillboard(*game, far, 16.5f, 0, 0, 0, 0, 5, 1, 0, 0.13f, 0.32f);
    drawBillboard(*game, far, 12, 0, 9, 0, 0, 5, 1, 0, 0.13f, 0.32f);
    EXPECT_TRUE(far.calls.empty());
    drawBillboard(*game, far, 12, 0, 7, 0, 0, 5, 1, 0, 0.13f, 0.32f);
    EXPECT_EQ(far.calls.size(), 4u);
}

TEST(DrawItems, EveryLiveUnfrozenItemWhereverItIs) {
    auto game = texturedGame();
    Item* items = game->sim.items;
    items[0] = {30, 0.5f, 0, 0, 0, 0, 0, 120, 0};   // 30 units from the eye: still drawn
    items[1] = {1, 0, 1, 0, 0, 1, 1, 120, 4};       // frozen
    items[2] = {1, 0, 1, 0, 0, 1, 0, 0, 4};         // its life is over
    items[3] = {1, 0, 1, 0, 0, 1, 0, -5, 4};
    items[9] = {-2, 0.25f, 3, 1.0f, 0, 1, 0, 1, 4};
    RecordingDevice device;
    drawItems(*game, device);
    // Per item: texture, transform, 24 faces.
    ASSERT_EQ(device.calls.size(), 2u * 26u);
    const auto textures = callsOf(device, RecordedCall::SetTexture);
    ASSERT_EQ(textures.size(), 2u);
    for (const RecordedCall* t : textures) EXPECT_EQ(t->b, static_cast<uint32_t>(slotTexture(8)));
    const auto transforms = callsOf(device, RecordedCall::SetTransform);
    // Heading 0: lifted 0.05 and turned half round, so the model's +z points back along -z.
    expectNear(carry({0, 0, 0}, transforms[0]->matrix), {30, 0.55f, 0}, "item 0");
    expectNear(carry({0, 0, 1}, transforms[0]->matrix), {30, 0.55f, -1}, "item 0 turned");
    const float turned = 1.0f + 3.141592f;
    expectNear(carry({0, 0, 1}, transforms[1]->matrix),
               {-2 + std::sin(turned), 0.3f, 3 + std::cos(turned)}, "item 9 turned");
    // Scaled to 0.025 and shaded.
    const RecordedCall& face = device.calls[2];
    ASSERT_EQ(face.kind, RecordedCall::DrawPrimitiveUP);
    EXPECT_FLOAT_EQ(face.vertex<Vertex>(0).x, -2.5f * 0.025f);
    EXPECT_NE(face.vertex<Vertex>(0).color, 0xffffffffu);
}

}  // namespace
