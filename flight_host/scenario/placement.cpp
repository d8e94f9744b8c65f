/*
 * Puts one vessel at its planned start: on the ground or in level flight at the plan's heading,
 * then at the plan's east and north with its readings refreshed. It throws ScenarioError if that
 * start lies too close to any vessel in `placed`.
 */
#include "flight_host/scenario/placement.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "flight_host/physics/dynamics.h"

namespace flight_host {

void PlaceVessel(SimulatedVessel& vessel, const VesselPlan& plan,
                 const std::vector<PlacedVessel>& placed,
                 const std::string& file) {
  const double heading = plan.heading_deg * M_PI / 180.0;
  if (plan.in_flight) {
    PlaceInFlight(vessel, plan.altitude_m, plan.airspeed_mps, heading);
  } else {
    PlaceOnGround(vessel, heading);
  }
  vessel.body.position.x() = plan.east_m;
  vessel.body.position.z() = plan.north_m;
  UpdateReadings(vessel);
  for (const PlacedVessel& other : placed) {
    const double distance =
        (vessel.body.position - other.vessel->body.position).norm();
    // The limit uses the larger of the two sizes, so vessels of 10 m and 15 m need 3*2*15 = 90 m
    // between them. The distance is in three dimensions, so height counts too.
    const double least =
        kSeparationWingspans * 2.0 *
        std::max(vessel.description.size_m, other.vessel->description.size_m);
    if (distance < least) {
      std::ostringstream text;
      text << std::fixed << std::setprecision(0) << file << ":" << plan.line
           << ": '" << plan.name << "' starts " << distance << " m from '"
           << other.plan->name << "' (line " << other.plan->line
           << "); vessels start at least " << least << " m apart";
      throw ScenarioError(text.str());
    }
  }
}

}  // namespace flight_host
