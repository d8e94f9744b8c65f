#pragma once

#include "orbiter/orbiter_api.h"

// Mesh index 2 holds the propeller, sharp or blurred.
constexpr UINT kPropellerMeshIndex = 2;
constexpr VECTOR3 kSharpPropellerOffset{-0.01903685, 0.1247745, -2.85};
// The blurred disc sits 0.6 m further aft.
constexpr VECTOR3 kBlurredPropellerOffset{-0.01903685, 0.1247745, -3.45};
