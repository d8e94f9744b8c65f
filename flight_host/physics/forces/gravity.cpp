/*
 * Gives gravity as a pure force at the centre of mass, with no torque.
 */
#include "flight_host/physics/forces/gravity.h"

namespace flight_host {

Wrench GravityWrench(const ForceInputs& in) {
  Wrench w;
  w.force = in.rotation.transpose() * Vector3d(0.0, -in.mass * kGravity, 0.0);
  return w;
}

}  // namespace flight_host
