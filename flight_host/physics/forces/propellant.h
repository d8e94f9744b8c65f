// Propellant use, a step of its own after the move.
#pragma once

#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

// Each firing thruster draws level × ceiling / (Isp × tank efficiency) from
// its tank over `dt`, never more than the tank holds.
void BurnPropellant(SimulatedVessel& vessel, double dt);

}  // namespace flight_host
