/*
 * Derives pitch and bank moments from the airflow's angles in the vessel frame, scaled by dynamic
 * pressure and the description's two moment scales.
 */
#include "flight_host/physics/forces/weathervane.h"

#include <cmath>

namespace flight_host {

Wrench WeathervaneWrench(const ForceInputs& in) {
  Wrench w;
  const Vector3d& v = in.velocity_body;
  const double speed = v.norm();
  if (speed <= 0.0) return w;
  const Description& d = in.vessel.description;
  const double q = 0.5 * in.air.density_kgpm3 * speed * speed;
  // atan2(y, z) is the flow's angle in the y-z plane: flow straight along +z gives no moment at
  // all.
  w.torque.x() = -d.pitch_moment_scale * q * std::atan2(v.y(), v.z());
  w.torque.z() = d.bank_moment_scale * q * std::atan2(v.x(), v.z());
  return w;
}

}  // namespace flight_host
