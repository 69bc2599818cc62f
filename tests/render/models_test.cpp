#include "render/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/shading.h"

namespace {

constexpr ModelPart kParts[] = {modelItem, modelCartBody, modelTyre, modelSky};

Vector3 point(int index) {
    return {static_cast<float>(modelVertices[index][0]), static_cast<float>(modelVertices[index][1]),
            static_cast<float>(modelVertices[index][2])};
}

TEST(ModelTables, PartsLieOneAfterAnother) {
    const int vertexBases[] = {0, 20, 108, 118};
    const int faceBases[] = {0, 24, 120, 136};
    int vertices = 0, faces = 0;
    for (ModelPart part : kParts) {
        EXPECT_EQ(modelVertexBase(part), vertexBases[part]);
        EXPECT_EQ(modelFaceBase(part), faceBases[part]);
        vertices += modelPartSizes[part].vertexCount;
        faces += modelPartSizes[part].faceCount;
        // Face indices are local to the part and stay inside it.
        for (int f = 0; f < modelPartSizes[part].faceCount; ++f)
            for (int k = 0; k < 3; ++k) {
                const int index = modelFaces[modelFaceBase(part) + f][k];
                EXPECT_GE(index, 0);
                EXPECT_LT(index, modelPartSizes[part].vertexCount) << "part " << int(part) << " face " << f;
            }
    }
    EXPECT_EQ(vertices, kModelVertexCount);
    EXPECT_EQ(faces, kModelFaceCount);
}

// Centre of the convex piece a face belongs to: the whole item or tyre, one eight-vertex
// block of the cart body.
Vector3 pieceCentre(ModelPart part, int localIndex) {
    int first = 0, count = modelPartSizes[part].vertexCount;
    if (part == modelCartBody) {
        first = localIndex / 8 * 8;
        count = 8;
    }
    Vector3 c{0, 0, 0};
    for (int k = 0; k < count; ++k) {
        const Vector3 p = point(modelVertexBase(part) + first + k);
        c = {c.x + p.x / count, c.y + p.y / count, c.z + p.z / count};
    }
    return c;
}

TEST(ModelTables, SolidsWindClockwiseFromOutsideAndTheSkyFromInside) {
    // The shading depends on which way each normal points: a face listed the wrong way round
    // (or with a mistyped corner) shows up here as a normal pointing out of its piece.
    for (ModelPart part : kParts) {
        for (int f = 0; f < modelPartSizes[part].faceCount; ++f) {
            const int16_t* face = modelFaces[modelFaceBase(part) + f];
            const int base = modelVertexBase(part);
            const Vector3 a = point(base + face[0]), b = point(base + face[1]), c = point(base + face[2]);
            const Vector3 n = faceNormal(a, b, c);
            if (part == modelCartBody) {
                // The body's blocks never share a face.
                EXPECT_EQ(face[1] / 8, face[0] / 8);
                EXPECT_EQ(face[2] / 8, face[0] / 8);
            }
            const Vector3 centre = part == modelSky ? Vector3{0, 0, 0} : pieceCentre(part, face[0]);
            const Vector3 mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
            const float inward = n.x * (centre.x - mid.x) + n.y * (centre.y - mid.y) + n.z * (centre.z - mid.z);
            if (part == modelSky) EXPECT_LT(inward, 0.0f) << "sky face " << f;
            else EXPECT_GT(inward, 0.0f) << "part " << int(part) << " face " << f;
        }
    }
}

TEST(ModelTables, CartBodyShapeAndSideProjection) {
    const int base = modelVertexBase(modelCartBody);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 88; ++k) {
        const double* p = modelVertices[base + k];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], static_cast<float>(p[a]));
            hi[a] = std::max(hi[a], static_cast<float>(p[a]));
        }
        // u = (z - 14) / 28 and v = (9 - y) / 10, to five decimals.
        EXPECT_NEAR(modelTexCoords[base + k][0], (p[2] - 14) / 28, 0.5e-5 + 1e-12) << "vertex " << k;
        EXPECT_NEAR(modelTexCoords[base + k][1], (9 - p[1]) / 10, 0.5e-5 + 1e-12) << "vertex " << k;
    }
    EXPECT_EQ(lo[0], -10.0f); EXPECT_EQ(hi[0], 10.0f);
    EXPECT_EQ(lo[1], -1.0f);  EXPECT_EQ(hi[1], 9.0f);
    EXPECT_EQ(lo[2], -14.0f); EXPECT_EQ(hi[2], 14.0f);

    // The top of the tub faces up, so its inward normal points straight down.
    const int16_t* top = modelFaces[modelFaceBase(modelCartBody)];
    const Vector3 n = faceNormal(point(base + top[0]), point(base + top[1]), point(base + top[2]));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, -180.0f);
    EXPECT_EQ(n.z, 0.0f);
}

TEST(ModelTables, SkyRingAndLidTakeTheEdgeRowsOfThePicture) {
    const int base = modelVertexBase(modelSky);
    for (int k = 0; k < 21; ++k) {
        const double* p = modelVertices[base + k];
        EXPECT_NEAR(std::hypot(p[0], p[2]), 50.0, 1e-4) << "vertex " << k;
        EXPECT_EQ(std::fabs(p[1]), 35.0);
        // Top ring v 0, bottom ring v 1.
        EXPECT_EQ(modelTexCoords[base + k][1], p[1] > 0 ? 0.0 : 1.0) << "vertex " << k;
    }
    // Walls 0-15 cover u across one full wrap; floor and lid (16-27) stay on v 0 or 1.
    for (int f = 16; f < 28; ++f)
        for (int k = 0; k < 3; ++k) {
            const double v = modelTexCoords[base + modelFaces[modelFaceBase(modelSky) + f][k]][1];
            EXPECT_TRUE(v == 0.0 || v == 1.0) << "face " << f;
        }
}

TEST(ModelTables, ItemAndTyreSizes) {
    const int item = modelVertexBase(modelItem);
    float wide = 0, lng = 0, thick = 0;
    for (int k = 0; k < 20; ++k) {
        wide = std::max(wide, std::fabs(static_cast<float>(modelVertices[item + k][0])));
        thick = std::max(thick, std::fabs(static_cast<float>(modelVertices[item + k][1])));
        lng = std::max(lng, std::fabs(static_cast<float>(modelVertices[item + k][2])));
    }
    EXPECT_EQ(wide * 2, 10.0f);
    EXPECT_EQ(thick * 2, 3.0f);
    EXPECT_EQ(lng * 2, 12.0f);
    const int tyre = modelVertexBase(modelTyre);
    for (int k = 0; k < 10; ++k) {
        const double* p = modelVertices[tyre + k];
        EXPECT_EQ(std::fabs(p[0]), 2.0);  // axle along x, 4 wide
        const double r = std::hypot(p[1], p[2]);
        EXPECT_GT(r, 3.3);
        EXPECT_LT(r, 3.7);
    }
}

}  // namespace
