/*
 * Gives each thruster's force from its level and ceiling, scaled for ambient pressure, and sums
 * these forces at the thrusters' positions.
 */
#include "flight_host/physics/forces/thrust.h"

#include <algorithm>

namespace flight_host {

double ThrusterForce(const Thruster& t, const Air& air) {
  if (t.tank == nullptr || t.tank->mass_kg <= 0.0 || t.level <= 0.0) {
    return 0.0;
  }
  double thrust = t.level * t.max_thrust0_n;
  if (t.isp_ref > 0.0 && t.p_ref > 0.0 && t.isp0 > 0.0) {
    // Linear from isp0 at zero pressure to isp_ref at p_ref, and carried on past it. For example,
    // isp0 3000, isp_ref 2000 and p_ref 100000 at 50000 Pa give 2500, so thrust is scaled by
    // 2500/3000; the max stops thrust from going negative.
    const double isp =
        t.isp0 - (t.isp0 - t.isp_ref) * air.pressure_pa / t.p_ref;
    thrust *= std::max(isp, 0.0) / t.isp0;
  }
  return thrust;
}

Wrench ThrustWrench(const ForceInputs& in) {
  Wrench w;
  for (const Thruster& t : in.vessel.description.thrusters) {
    const double thrust = ThrusterForce(t, in.air);
    if (thrust != 0.0) w.Add(t.direction * thrust, t.position);
  }
  return w;
}

}  // namespace flight_host
