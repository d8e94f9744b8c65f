// The thrusters' forces at their levels.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// The thrust one thruster gives now, N: level × ceiling, falling linearly
// with ambient pressure to the reference specific impulse when the thruster
// has one; nothing from an empty or missing tank.
double ThrusterForce(const Thruster& t, const Air& air);

// Each thruster's force along its direction at its position.
Wrench ThrustWrench(const ForceInputs& in);

}  // namespace flight_host
