// The few 4 x 4 matrices the world needs, for row vectors (p' = p * M), left-handed, angles in
// radians. A product A * B applies A first and B second.
#pragma once

#include "shell/device.h"

// The identity is translationMatrix(0, 0, 0).
Matrix4 translationMatrix(float x, float y, float z);
Matrix4 rotationMatrixX(float angle);
Matrix4 rotationMatrixY(float angle);
Matrix4 rotationMatrixZ(float angle);
Matrix4 matrixProduct(const Matrix4& a, const Matrix4& b);

// View matrix of an eye looking at `target` with `up` roughly overhead. When the look
// direction is parallel to `up` (or eye == target) the usual construction divides by zero;
// this one then keeps a finite, stable view instead of handing NaN to the device.
Matrix4 lookAtMatrix(const Vector3& eye, const Vector3& target, const Vector3& up);

// Left-handed perspective projection: vertical field of view in radians, width / height.
Matrix4 perspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane);
