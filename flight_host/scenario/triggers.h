// When a scenario's event may fire: the conditions of its `when` table,
// judged from what the host knows of the vessel.
#pragma once

#include "flight_host/physics/simulated_vessel.h"
#include "flight_host/scenario/scenario.h"

namespace flight_host {

// Below this speed, on the ground, a vessel counts as stopped.
constexpr double kStoppedSpeedMps = 0.1;

bool Stopped(const Readings& readings);

// True when every condition set holds; unset ones always hold.
bool ConditionsHold(const Conditions& when, const SimulatedVessel& vessel);

}  // namespace flight_host
