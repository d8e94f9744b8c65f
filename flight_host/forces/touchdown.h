// The ground's forces on the touchdown points.
#pragma once

#include "flight_host/forces/force_source.h"

namespace flight_host {

// How far a vessel at rest sinks on its touchdown points' springs.
constexpr double kStaticSink = 0.04;  // m

Wrench TouchdownWrench(const ForceInputs& in);

}  // namespace flight_host
