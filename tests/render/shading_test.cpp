#include "render/shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The turn-at-a-time wrap for angles where it ends: the result every other angle must keep.
float wrapOneTurnAtATime(float a) {
    for (;;) {
        if (a >= 6.283184f) a = a - 6.283184f;
        else if (a < 0.0f) a = a + 6.283184f;
        else return a;
    }
}

TEST(WrapAngle, BringsAnglesIntoOneTurn) {
    struct Case { float in, out; } cases[] = {
        {6.283184f, 0.0f},          // exactly one turn wraps to 0, not to the top
        {-0.5f, 5.783184f},
        {20.0f, 1.1504478f},        // three turns off
        {3.0f, 3.0f},               // already in range: untouched
        {0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float a = c.in;
        wrapAngle(a);
        EXPECT_FLOAT_EQ(a, c.out) << "from " << c.in;
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 6.283184f);
    }
}

TEST(WrapAngle, MatchesTheStepwiseWrapBitForBit) {
    // Headings and wheel spins grow without bound; across that range the wrap must land on
    // the same float as stepping one turn at a time, or shading changes by a degree.
    for (float a = -3000.0f; a < 3000.0f; a += 0.7371f) {
        float wrapped = a;
        wrapAngle(wrapped);
        ASSERT_EQ(wrapped, wrapOneTurnAtATime(a)) << "angle " << a;
    }
    for (float a : {1e6f, -1e6f, 123456.789f, -6.283184f, 12.566368f, -1e-30f}) {
        float wrapped = a;
        wrapAngle(wrapped);
        EXPECT_EQ(wrapped, wrapOneTurnAtATime(a)) << "angle " << a;
    }
}

TEST(WrapAngle, HugeMagnitudesEndInRange) {
    // Here a turn is below half a float step: stepping would never change the angle.
    for (float a : {1e10f, -1e10f, 3.0e38f, -3.0e38f, 33554432.0f * 4.0f}) {
        float wrapped = a;
        wrapAngle(wrapped);
        EXPECT_GE(wrapped, 0.0f) << "angle " << a;
        EXPECT_LT(wrapped, 6.283184f) << "angle " << a;
    }
    float a = 1e10f;
    wrapAngle(a);
    EXPECT_FLOAT_EQ(a, std::fmod(1e10f, 6.283184f));
}

TEST(WrapAngle, NonFiniteAnglesAreLeftAlone) {
    const float inf = std::numeric_limits<float>::infinity();
    float a = inf, b = -inf, c = std::numeric_limits<float>::quiet_NaN();
    wrapAngle(a);
    wrapAngle(b);
    wrapAngle(c);
    EXPECT_EQ(a, inf);
    EXPECT_EQ(b, -inf);
    EXPECT_TRUE(std::isnan(c));
}

TEST(FaceNormal, PointsAgainstTheWindingAndIsTwiceTheArea) {
    const Vector3 n = faceNormal({2, 0, 2}, {2, 0, 0}, {0, 0, 0});
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, -4.0f);
    EXPECT_EQ(n.z, 0.0f);
    const Vector3 flipped = faceNormal({0, 0, 0}, {2, 0, 0}, {2, 0, 2});
    EXPECT_EQ(flipped.y, 4.0f);
    const Vector3 side = faceNormal({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(side.x, -1.0f);
    EXPECT_EQ(side.y, 0.0f);
    EXPECT_EQ(side.z, 0.0f);
}

TEST(NormalAngles, AzimuthAndElevation) {
    EXPECT_EQ(normalAzimuth({0, 5, 0}), 0.0f);
    EXPECT_EQ(normalAzimuth({0, 0, 1}), static_cast<float>(M_PI / 2));
    EXPECT_EQ(normalAzimuth({-1, 0, 0}), static_cast<float>(M_PI));
    EXPECT_EQ(normalAzimuth({0, 0, -1}), static_cast<float>(-M_PI / 2));

    EXPECT_EQ(normalElevation({0, 0, 0}), 1.570796f);  // same as straight up
    EXPECT_EQ(normalElevation({0, 3, 0}), 1.570796f);
    EXPECT_FLOAT_EQ(normalElevation({1, 0, 0}), 3.1415925f);
    EXPECT_FLOAT_EQ(normalElevation({0, -2, 0}), 4.712389f);
}

TEST(ShadeLevel, DegreesFromTheLight) {
    struct Case { Vector3 n; float addElevation, addAzimuth; int level; } cases[] = {
        {{0, -4, 0}, 0, 0, 86},   // level ground: s1 30 + s2 20
        {{0, 1, 0}, 0, 0, 47},
        {{0, 0, 0}, 0, 0, 47},    // no normal reads as straight up
        {{1, 0, 0}, 0, 0, 72},
        {{-1, 0, 0}, 0, 0, 38},
        // The azimuth addition turns the normal towards the light: 30 degrees off is 0 off.
        {{0, -4, 0}, 0, 30 * 0.017453289f, 94},
        // The additions wrap: a whole number of extra turns changes nothing.
        {{1, 0, 0}, 0, 6.283184f * 3, 72},
        // Pointing along the light in azimuth and elevation is the brightest there is.
        {{0.2871f, -0.9426f, 0.1692f}, 0, 0, 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shadeLevel(c.n, c.addElevation, c.addAzimuth), c.level)
            << "n (" << c.n.x << ", " << c.n.y << ", " << c.n.z << ") + " << c.addElevation
            << ", " << c.addAzimuth;
    }
}

TEST(ShadeLevel, StaysInRangeForAnyInput) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Vector3 n; float addElevation, addAzimuth; } cases[] = {
        {{nan, nan, nan}, 0, 0},
        {{1, 0, 0}, inf, -inf},
        {{1, 0, 0}, nan, 0},
        {{0, -1, 0}, 1e12f, -1e12f},  // a wheel that has spun for ever
        {{inf, -inf, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const int level = shadeLevel(c.n, c.addElevation, c.addAzimuth);
        EXPECT_GE(level, 0);
        EXPECT_LE(level, 99);
    }
    // Every whole-degree combination stays within 0..99.
    for (int az = 0; az < 360; az += 7) {
        for (int el = 0; el < 360; el += 11) {
            const int level = shadeLevel({1, 0, 0}, el * 0.017453289f, az * 0.017453289f);
            EXPECT_LE(level, 99);
        }
    }
}

TEST(ApproxDistance, LargerPlusHalfTheSmaller) {
    struct Case { float a, b, d; } cases[] = {
        {10, 4, 12}, {4, 10, 12}, {5, 5, 7.5f}, {0, 0, 0}, {0, 15, 15},
        // The comparison is on whole parts (3 and 3, a tie), the sum on the values.
        {3.9f, 3.2f, 5.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(approxDistance(c.a, c.b), c.d) << c.a << ", " << c.b;
}

TEST(NearCamera, RadiusOfSixteenOnTruncatedOffsets) {
    CameraState camera{};
    struct Case { float x, z; bool near; } cases[] = {
        {15.9f, 0, true},   // 15
        {16.5f, 0, false},  // 16
        {12, 7, true},      // 15.5
        {12, 9, false},     // 16.5
        {-15.9f, 0, true},  // truncation is towards zero on either side
        {0, -16.0f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(nearCamera(camera, c.x, c.z), c.near) << c.x << ", " << c.z;

    // Only the eye's x and z count; its height does not.
    camera.cameraEye = {31.0f, 500.0f, -23.8f};
    EXPECT_TRUE(nearCamera(camera, 31.0f, -23.0f));
    EXPECT_FALSE(nearCamera(camera, 31.0f, -40.0f));
}

}  // namespace
