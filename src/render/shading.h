// Flat shading and the cheap distance test. Every world triangle gets one grey from its
// normal, computed here on the processor every frame; the device's lighting is never used.
#pragma once

#include <cstdint>

#include "screen/camera_state.h"
#include "shell/device.h"

// A "full turn" wherever the game wraps an angle: slightly less than 2 pi, on purpose.
constexpr float kFullTurn = 6.283184f;
constexpr float kRadiansPerDegree = 0.017453289f;
// Ground cells, carts and driver pictures farther than this (approximate distance) from the
// eye are not drawn at all.
constexpr float kNearRadius = 16.0f;

// Brings `angle` into [0, kFullTurn) in place. Non-finite angles are left as they are.
void wrapAngle(float& angle);

// Unnormalised normal of the triangle a, b, c in drawing order; twice the area long.
// Our models list triangles clockwise from outside, so this points into the solid.
Vector3 faceNormal(const Vector3& a, const Vector3& b, const Vector3& c);

// Horizontal angle of n in (-pi, pi]; 0 for a vertical (or zero) normal.
float normalAzimuth(const Vector3& n);
// Vertical angle of n plus a quarter turn, in [pi/2, 3pi/2]: straight up is pi/2.
float normalElevation(const Vector3& n);

// 0..99, 99 brightest: whole degrees of azimuth and elevation away from the one light.
// A rotated model passes its turn about X as addElevation and about Y as addAzimuth.
uint8_t shadeLevel(const Vector3& n, float addElevation, float addAzimuth);

// The larger plus half the smaller, for whole non-negative magnitudes.
float approxDistance(float a, float b);

// Whether the ground point (x, z) is within kNearRadius of the camera eye (height ignored).
bool nearCamera(const CameraState& camera, float x, float z);
