#pragma once

// Keeps the host's time acceleration at or below 10: the per-call motions
// of gear, canopy and propeller would otherwise race.
void CapTimeAcceleration();

// Above this the ground-steering couple is not applied.
constexpr double kTimeAccelerationLimit = 10.0;
