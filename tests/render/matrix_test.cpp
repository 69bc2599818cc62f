#include "render/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// p * M for the row vector (p, 1), divided by w.
Vector3 transform(const Vector3& p, const Matrix4& m) {
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

void expectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

const float kQuarter = static_cast<float>(M_PI / 2);

TEST(MatrixBuilders, TurnAxesTheLeftHandedWay) {
    struct Case { const char* what; Matrix4 m; Vector3 in, out; } cases[] = {
        // A growing heading turns a cart facing +z towards +x.
        {"Y quarter", rotationMatrixY(kQuarter), {0, 0, 1}, {1, 0, 0}},
        {"Y quarter, x", rotationMatrixY(kQuarter), {1, 0, 0}, {0, 0, -1}},
        {"X quarter", rotationMatrixX(kQuarter), {0, 1, 0}, {0, 0, 1}},
        {"X quarter, z", rotationMatrixX(kQuarter), {0, 0, 1}, {0, -1, 0}},
        {"Z quarter", rotationMatrixZ(kQuarter), {1, 0, 0}, {0, 1, 0}},
        {"translation", translationMatrix(1, -2, 3), {1, 1, 1}, {2, -1, 4}},
        {"identity", translationMatrix(0, 0, 0), {4, 5, 6}, {4, 5, 6}},
    };
    for (const Case& c : cases) expectNear(transform(c.in, c.m), c.out, c.what);
    // The translation is in the fourth row, everything else of the identity untouched.
    const Matrix4 t = translationMatrix(7, 8, 9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_EQ(t.m[3][0], 7.0f);
    EXPECT_EQ(t.m[3][1], 8.0f);
    EXPECT_EQ(t.m[3][2], 9.0f);
    EXPECT_EQ(t.m[3][3], 1.0f);
}

TEST(MatrixProduct, AppliesTheLeftMatrixFirst) {
    const Matrix4 move = translationMatrix(1, 0, 0);
    const Matrix4 turn = rotationMatrixY(kQuarter);
    expectNear(transform({0, 0, 0}, matrixProduct(move, turn)), {0, 0, -1}, "move then turn");
    expectNear(transform({0, 0, 0}, matrixProduct(turn, move)), {1, 0, 0}, "turn then move");
    // Element (r, c) is row r of A against column c of B.
    Matrix4 a{}, b{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a.m[r][c] = static_cast<float>(r * 4 + c);
            b.m[r][c] = static_cast<float>((r + 1) * (c + 2) % 7);
        }
    const Matrix4 p = matrixProduct(a, b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            EXPECT_EQ(p.m[r][c], sum);
        }
}

// A view matrix must be a rotation (orthonormal rows), put the eye at the origin and the
// target straight ahead on +z.
void expectSoundView(const Vector3& eye, const Vector3& target, const char* what) {
    const Matrix4 v = lookAtMatrix(eye, target, {0, 1, 0});
    for (const auto& row : v.m)
        for (float e : row) ASSERT_TRUE(std::isfinite(e)) << what;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float d = 0;
            for (int k = 0; k < 3; ++k) d += v.m[k][i] * v.m[k][j];
            EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-5) << what << " axes " << i << ", " << j;
        }
    }
    expectNear(transform(eye, v), {0, 0, 0}, what);
    const Vector3 ahead = transform(target, v);
    const float distance = std::sqrt((target.x - eye.x) * (target.x - eye.x) +
                                     (target.y - eye.y) * (target.y - eye.y) +
                                     (target.z - eye.z) * (target.z - eye.z));
    if (distance > 0) expectNear(ahead, {0, 0, distance}, what);
}

TEST(LookAt, EyeAtOriginTargetAheadUpUp) {
    const Matrix4 v = lookAtMatrix({0, 0, 0}, {0, 0, 5}, {0, 1, 0});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(v.m[r][c], r == c ? 1.0f : 0.0f);
    expectSoundView({31, 0.5f, -23.8f}, {31, 0.3f, -22.8f}, "chase view");
    expectSoundView({-3, 2, 7}, {4, -1, 2}, "arbitrary");
    // Up stays up on screen, and +x of the world is to the right when looking along +z.
    const Matrix4 chase = lookAtMatrix({0, 0.5f, 0}, {0, 0.3f, 1}, {0, 1, 0});
    EXPECT_GT(transform({0, 2, 1}, chase).y, 0.0f);
    EXPECT_GT(transform({1, 0.3f, 1}, chase).x, 0.0f);
}

// The view matrix bit for bit: Z = (target - eye) / |target - eye|, X = (up x Z) / |up x Z|,
// Y = Z x X, all in float, the axes in the columns and -axis . eye in the fourth row.
TEST(LookAt, EntriesAreTheUnitAxesExactly) {
    struct Case { Vector3 eye, target; } cases[] = {
        {{31, 1.0f, -23.8f}, {31.2f, 0.8f, -22.8f}},  // a chase view, slightly turned
        {{0.654000282f, -7.16800022f, -0.843999863f}, {2.60299969f, 7.88699913f, -0.763999939f}},
        {{-3, 2, 7}, {4, -1, 2}},
        {{12.5f, 0.91f, -40.25f}, {12.1f, 0.71f, -39.33f}},
    };
    auto unit = [](Vector3 v) {
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return Vector3{v.x / length, v.y / length, v.z / length};
    };
    auto cross = [](Vector3 a, Vector3 b) {
        return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    for (const Case& c : cases) {
        const Vector3 z = unit({c.target.x - c.eye.x, c.target.y - c.eye.y, c.target.z - c.eye.z});
        const Vector3 x = unit(cross({0, 1, 0}, z));
        const Vector3 y = cross(z, x);
        const float expected[4][4] = {
            {x.x, y.x, z.x, 0}, {x.y, y.y, z.y, 0}, {x.z, y.z, z.z, 0},
            {-dot(x, c.eye), -dot(y, c.eye), -dot(z, c.eye), 1},
        };
        const Matrix4 v = lookAtMatrix(c.eye, c.target, {0, 1, 0});
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(v.m[r][col], expected[r][col]) << "row " << r << " column " << col;
    }
}

TEST(LookAt, LookingAlongUpOrAtTheEyeStaysFinite) {
    // Mouse look at 90 degrees from a cart far from the origin: the eye's horizontal offset
    // rounds away and the eye sits exactly below the target.
    expectSoundView({31, -0.5f, -23}, {31, 0.5f, -23}, "looking straight up");
    expectSoundView({31, 1.5f, -23}, {31, 0.5f, -23}, "looking straight down");
    expectSoundView({0, 0, 0}, {0, 1e-30f, 0}, "nearly nothing to look along");
    expectSoundView({2, 2, 2}, {2, 2, 2}, "eye on the target");
    // The same degenerate view gives the same matrix every time.
    const Matrix4 a = lookAtMatrix({31, -0.5f, -23}, {31, 0.5f, -23}, {0, 1, 0});
    const Matrix4 b = lookAtMatrix({31, -0.5f, -23}, {31, 0.5f, -23}, {0, 1, 0});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], b.m[r][c]);
}

TEST(Perspective, MapsNearAndFarToTheDepthRange) {
    const Matrix4 p = perspectiveMatrix(1.0471973f, 1.33f, 0.1f, 300.0f);
    const float s = 1.0f / std::tan(1.0471973f / 2.0f);
    EXPECT_FLOAT_EQ(p.m[0][0], s / 1.33f);
    EXPECT_FLOAT_EQ(p.m[1][1], s);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_NEAR(transform({0, 0, 0.1f}, p).z, 0.0f, 1e-5);
    EXPECT_NEAR(transform({0, 0, 300.0f}, p).z, 1.0f, 1e-5);
    // The top edge of the field of view lands on y = 1.
    EXPECT_NEAR(transform({0, std::tan(1.0471973f / 2.0f) * 10.0f, 10.0f}, p).y, 1.0f, 1e-5);
}

}  // namespace
