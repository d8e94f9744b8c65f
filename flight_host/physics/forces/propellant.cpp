/*
 * Drains each firing thruster's tank after the move and adds what was burnt to the vessel's total.
 */
#include "flight_host/physics/forces/propellant.h"

#include <algorithm>

namespace flight_host {

void BurnPropellant(SimulatedVessel& vessel, double dt) {
  for (Thruster& t : vessel.description.thrusters) {
    // Skips a thruster with no tank or an empty one, no level, or no vacuum Isp; the last check
    // also keeps the divisor below off zero.
    if (t.tank == nullptr || t.tank->mass_kg <= 0.0 || t.level <= 0.0 ||
        t.isp0 <= 0.0) {
      continue;
    }
    const double efficiency =
        t.tank->efficiency > 0.0 ? t.tank->efficiency : 1.0;
    // Level 0.5, 1000 N, isp0 2000, efficiency 1 and dt 1 use 0.25 kg.
    const double used =
        std::min(t.level * t.max_thrust0_n / (t.isp0 * efficiency) * dt,
                 t.tank->mass_kg);
    t.tank->mass_kg -= used;
    vessel.propellant_used_kg += used;
  }
}

}  // namespace flight_host
