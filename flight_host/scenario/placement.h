// Puts each vessel where its scenario starts it: at rest on a runway or a
// parking spot, or in level flight, and never on another vessel.
#pragma once

#include <string>
#include <vector>

#include "flight_host/physics/simulated_vessel.h"
#include "flight_host/scenario/scenario.h"

namespace flight_host {

// Two vessels start at least this many of their wingspans (twice the size
// each module declares) apart.
constexpr double kSeparationWingspans = 3.0;

struct PlacedVessel {
  const SimulatedVessel* vessel;
  const VesselPlan* plan;
};

// Places `vessel` as `plan` says, once its module has declared its size and
// touchdown points. Throws ScenarioError, naming `file`, the plan's line and
// both vessels, when that place lies too close to one in `placed`.
void PlaceVessel(SimulatedVessel& vessel, const VesselPlan& plan,
                 const std::vector<PlacedVessel>& placed,
                 const std::string& file);

}  // namespace flight_host
