// Angle wrapping, triangle normals, the flat-shading rule and the approximate distance.
// Widths matter here: the shade of a face is a whole number of degrees, so a different
// rounding on the way moves faces across a step. Floats stay floats unless noted.
#include "render/shading.h"

#include <cmath>

namespace {

// Whole degrees of an angle already wrapped into [0, kFullTurn): 0..359. A non-finite angle
// has no direction; it counts as 0 degrees rather than reaching an undefined conversion.
int wholeDegrees(float wrapped) {
    if (!std::isfinite(wrapped)) return 0;
    return static_cast<int>(wrapped / kRadiansPerDegree);
}

// Whole degrees between k and the light's angle, the short way round: 0..180.
int degreesFrom(int light, int k) {
    int s = std::abs(light - k);
    if (s > 180) s = 360 - s;
    return s;
}

}  // namespace

void wrapAngle(float& angle) {
    // Infinity minus a turn is still infinity, and NaN fails both tests: leave them alone.
    if (!std::isfinite(angle)) return;
    // One turn at a time, rounding to float after each step, so every angle the game meets
    // lands exactly where it always has. Past about 2^25 a float has no room left for a
    // turn and a step changes nothing: then one remainder does what the loop never would.
    for (;;) {
        float next;
        if (angle >= kFullTurn) {
            next = angle - kFullTurn;
        } else if (angle < 0.0f) {
            next = angle + kFullTurn;
        } else {
            return;
        }
        if (next == angle) next = std::fmod(angle, kFullTurn);
        angle = next;
    }
}

Vector3 faceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 d{b.x - c.x, b.y - c.y, b.z - c.z};
    const Vector3 e{a.x - b.x, a.y - b.y, a.z - b.z};
    return {d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x};
}

float normalAzimuth(const Vector3& n) {
    if (n.z == 0.0f && n.x == 0.0f) return 0.0f;
    return static_cast<float>(std::atan2(static_cast<double>(n.z), static_cast<double>(n.x)));
}

float normalElevation(const Vector3& n) {
    const double x = n.x, z = n.z;
    const float h = static_cast<float>(std::sqrt(x * x + z * z));
    float t = 0.0f;
    if (!(n.y == 0.0f && h == 0.0f)) {
        t = static_cast<float>(std::atan2(static_cast<double>(h), static_cast<double>(n.y)));
    }
    return t + 1.570796f;
}

uint8_t shadeLevel(const Vector3& n, float addElevation, float addAzimuth) {
    // The light comes from azimuth 30 and elevation 250 degrees. Azimuth and elevation are
    // counted apart and simply added: cheap, and it is the look of the game.
    float a1 = normalAzimuth(n) + addAzimuth;
    wrapAngle(a1);
    const int s1 = degreesFrom(30, wholeDegrees(a1));
    float a2 = normalElevation(n) + addElevation;
    wrapAngle(a2);
    const int s2 = degreesFrom(250, wholeDegrees(a2));
    const int16_t t = static_cast<int16_t>(s1 + s2);
    // t <= 360, so t * 0.2777 < 100 and the level never goes below 0.
    return static_cast<uint8_t>(99 - static_cast<int>(t * 0.2777));
}

float approxDistance(float a, float b) {
    // The comparison is on the whole parts, the sum on the values themselves. Comparing the
    // truncated floats gives the same answer as comparing integers, without an undefined
    // conversion for magnitudes beyond int.
    if (std::fabs(std::trunc(a)) < std::fabs(std::trunc(b))) return a / 2.0f + b;
    return b / 2.0f + a;
}

bool nearCamera(const CameraState& camera, float x, float z) {
    const float dx = std::fabs(std::trunc(camera.cameraEye.x - x));
    const float dz = std::fabs(std::trunc(camera.cameraEye.z - z));
    return approxDistance(dx, dz) < kNearRadius;
}
