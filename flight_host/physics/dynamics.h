// Advances a simulated vessel through time: the force sources of
// flight_host/forces/ summed in one ordered list, the dampers, and the
// integration. The choices behind each formula are written down in
// docs/flight-host.md.
#pragma once

#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

// Integration steps are at most this long; a longer advance is split evenly.
constexpr double kMaxSubstep = 1.0 / 240.0;  // s

// Moves `vessel` on by `dt` seconds of simulated time, then refreshes its
// readings. The module's coefficient functions are called during it. The
// first step at which the ground wrecks the vessel sets `vessel.crash`; the
// vessel moves on regardless.
void Advance(SimulatedVessel& vessel, double dt);

// Recomputes what the host answers the module from the body state.
void UpdateReadings(SimulatedVessel& vessel);

// The name of the first non-finite quantity in the vessel's state, or null.
const char* NonFiniteQuantity(const SimulatedVessel& vessel);

// Torque (vessel frame, N m) that one unit of each control gives at the
// current airspeed: x from the elevator, z from the ailerons, y from the
// rudder. The autopilot scales its demands with it.
Vector3d ControlAuthority(const SimulatedVessel& vessel);

// Places the vessel at rest on its touchdown points (or at `altitude_m` in
// level flight when that is above the gear), heading `heading_rad`; a
// placed vessel is no wreck.
void PlaceOnGround(SimulatedVessel& vessel, double heading_rad);
void PlaceInFlight(SimulatedVessel& vessel, double altitude_m,
                   double airspeed_mps, double heading_rad);

}  // namespace flight_host
