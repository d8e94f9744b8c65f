// The forces the module added in its last post-step.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

Wrench AddedForceWrench(const ForceInputs& in);

}  // namespace flight_host
