// The four models compiled into the game: the dropped item, the cart body, the tyre and the
// sky enclosure. The parts lie one after another in ModelPart order in both tables; face
// indices are local to their part.
#pragma once

#include <cstdint>

enum ModelPart : int8_t {
    modelItem = 0,
    modelCartBody = 1,
    modelTyre = 2,
    modelSky = 3,
};
constexpr int kModelPartCount = 4;
constexpr int kModelVertexCount = 139;
constexpr int kModelFaceCount = 164;

struct ModelPartSize {
    int16_t vertexCount;
    int16_t faceCount;
};

extern const ModelPartSize modelPartSizes[kModelPartCount];
extern const double modelVertices[kModelVertexCount][3];   // x, y, z in model units
extern const double modelTexCoords[kModelVertexCount][2];  // u, v
extern const int16_t modelFaces[kModelFaceCount][3];       // clockwise from outside; the sky from inside

// Index of the part's first vertex / first face: the counts of the parts before it.
int modelVertexBase(ModelPart part);
int modelFaceBase(ModelPart part);
