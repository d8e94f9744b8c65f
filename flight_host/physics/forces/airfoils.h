// Lift, drag and moment of the airfoils the module declared.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// Each airfoil sees the airflow at its reference point, rotation included:
// the wing (LIFT_VERTICAL) in the y-z plane, the fins in the x-z plane.
Wrench AirfoilWrench(const ForceInputs& in);

}  // namespace flight_host
