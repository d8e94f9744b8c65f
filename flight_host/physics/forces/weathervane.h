// The moments the pitch and bank moment scales set.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// scale × q × angle of the airflow: pitch turns the nose into the airflow,
// bank rolls away from sideslip.
Wrench WeathervaneWrench(const ForceInputs& in);

}  // namespace flight_host
