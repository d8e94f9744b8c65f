#pragma once

#include "orbiter/orbiter_api.h"

// The three points the aircraft rests on: the nose wheel, which rises with
// the nose gear (gear_pos 0.0 down .. 1.0 up, 1 m of travel), and the fixed
// left and right main wheels.
struct TouchdownPoints {
  VECTOR3 nose;
  VECTOR3 left;
  VECTOR3 right;
};

TouchdownPoints TouchdownPointsFor(double gear_pos);
