// Uniform gravity, at the centre of mass.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// mass × g straight down in the world, turned into the vessel frame.
Wrench GravityWrench(const ForceInputs& in);

}  // namespace flight_host
