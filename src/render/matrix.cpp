// Matrix builders for row vectors, left-handed. Everything stays in float: these matrices
// are what the device is handed, and the game never needed more precision for them.
#include "render/matrix.h"

#include <cmath>

namespace {

Matrix4 identity() {
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

Vector3 subtract(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Unit vector along v, or false when v is too short (or not finite) to have a direction.
bool normalise(const Vector3& v, Vector3& out) {
    const float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    // Divide each component by the length rather than multiply by its reciprocal: the
    // reciprocal rounds once more, and half of all view matrices would then differ from
    // the plain v / |v| in their last bit.
    const Vector3 unit{v.x / length, v.y / length, v.z / length};
    if (!std::isfinite(unit.x) || !std::isfinite(unit.y) || !std::isfinite(unit.z)) return false;
    out = unit;
    return true;
}

// Some unit vector at right angles to the unit vector z: the world axis least aligned with
// z, with its z component taken out.
Vector3 anyPerpendicular(const Vector3& z) {
    const float ax = std::fabs(z.x), ay = std::fabs(z.y), az = std::fabs(z.z);
    Vector3 axis{1.0f, 0.0f, 0.0f};
    if (ay < ax && ay <= az) axis = {0.0f, 1.0f, 0.0f};
    else if (az < ax && az < ay) axis = {0.0f, 0.0f, 1.0f};
    const float along = dot(axis, z);
    Vector3 result{1.0f, 0.0f, 0.0f};
    normalise({axis.x - z.x * along, axis.y - z.y * along, axis.z - z.z * along}, result);
    return result;
}

}  // namespace

Matrix4 translationMatrix(float x, float y, float z) {
    Matrix4 m = identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Matrix4 rotationMatrixX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix4 m = identity();
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

Matrix4 rotationMatrixY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix4 m = identity();
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

Matrix4 rotationMatrixZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix4 m = identity();
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

Matrix4 matrixProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 p{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            p.m[r][c] = sum;
        }
    }
    return p;
}

Matrix4 lookAtMatrix(const Vector3& eye, const Vector3& target, const Vector3& up) {
    // Eye on the target: no direction at all. Look along +z, the way a fresh race looks.
    Vector3 zAxis{0.0f, 0.0f, 1.0f};
    normalise(subtract(target, eye), zAxis);
    // Looking straight along the up vector (mouse look at the top or bottom of its sphere,
    // or a cart far from the origin where the eye's tiny horizontal offset rounds away):
    // up x Z vanishes. Any right-hand direction is as good as another there; take a fixed
    // one so the picture does not flicker between frames.
    Vector3 xAxis;
    Vector3 upUnit{0.0f, 1.0f, 0.0f};
    normalise(up, upUnit);
    if (!normalise(cross(upUnit, zAxis), xAxis)) xAxis = anyPerpendicular(zAxis);
    const Vector3 yAxis = cross(zAxis, xAxis);

    Matrix4 m{};
    m.m[0][0] = xAxis.x; m.m[0][1] = yAxis.x; m.m[0][2] = zAxis.x; m.m[0][3] = 0.0f;
    m.m[1][0] = xAxis.y; m.m[1][1] = yAxis.y; m.m[1][2] = zAxis.y; m.m[1][3] = 0.0f;
    m.m[2][0] = xAxis.z; m.m[2][1] = yAxis.z; m.m[2][2] = zAxis.z; m.m[2][3] = 0.0f;
    m.m[3][0] = -dot(xAxis, eye);
    m.m[3][1] = -dot(yAxis, eye);
    m.m[3][2] = -dot(zAxis, eye);
    m.m[3][3] = 1.0f;
    return m;
}

Matrix4 perspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane) {
    const float s = 1.0f / std::tan(fieldOfView / 2.0f);
    Matrix4 m{};
    m.m[0][0] = s / aspect;
    m.m[1][1] = s;
    m.m[2][2] = farPlane / (farPlane - nearPlane);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    return m;
}
