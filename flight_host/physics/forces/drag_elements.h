// The module's variable drag elements (the Zelvar's open canopy).
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// q × factor × (the module's double, read now) against the airflow at each
// element's reference point.
Wrench DragElementWrench(const ForceInputs& in);

}  // namespace flight_host
