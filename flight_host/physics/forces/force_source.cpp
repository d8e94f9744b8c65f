/*
 * Builds what every force source reads: the air at the vessel's height, the vessel-to-world
 * rotation, the velocity turned into the vessel frame, and the mass.
 */
#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

ForceInputs InputsOf(const SimulatedVessel& vessel) {
  const BodyState& b = vessel.body;
  const Eigen::Matrix3d r = b.orientation.toRotationMatrix();
  return {vessel, AirAt(b.position.y()), r, r.transpose() * b.velocity,
          vessel.Mass()};
}

}  // namespace flight_host
