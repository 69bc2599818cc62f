// The camera's eye and look-at point, read by every world drawing step.
#pragma once

#include "shell/device.h"

struct CameraState {
    float cameraHeading;
    Vector3 cameraTarget;
    Vector3 cameraEye;
    float orbitAngle;
};
