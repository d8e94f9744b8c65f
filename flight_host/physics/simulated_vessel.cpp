/*
 * Derives a vessel's whole-body figures from its declared Description and the pilot's Controls.
 * Mass and inertia add the tanks onto the empty mass, and the thrust figures come only from
 * main-group thrusters.
 */
#include "flight_host/physics/simulated_vessel.h"

#include <algorithm>

namespace flight_host {

double Controls::Level(AIRCTRL_TYPE type) const {
  switch (type) {
    case AIRCTRL_ELEVATOR:
      return elevator;
    case AIRCTRL_RUDDER:
      return rudder;
    case AIRCTRL_AILERON:
      return aileron;
    case AIRCTRL_ELEVATORTRIM:
      return elevator_trim;
    default:
      return 0.0;
  }
}

double Controls::Deflection(AIRCTRL_TYPE type) const {
  if (type == AIRCTRL_ELEVATOR) {
    // Trim shifts where the elevator rests: elevator 0 with trim 0.4 gives 0.2; elevator 0.8 with
    // trim 1.0 gives 1.3, which is clamped to 1.0.
    return std::clamp(elevator + kTrimTravel * elevator_trim, -1.0, 1.0);
  }
  return Level(type);
}

double SimulatedVessel::Mass() const {
  double mass = description.empty_mass_kg;
  for (const Tank& t : description.tanks) mass += t.mass_kg;
  return mass;
}

double SimulatedVessel::FuelMass() const {
  return description.tanks.empty() ? 0.0 : description.tanks.front().mass_kg;
}

Vector3d SimulatedVessel::Inertia() const {
  // The floor keeps every moment positive even when pmi or the mass is zero.
  return (description.pmi_m2 * Mass()).cwiseMax(1e-6);
}

double SimulatedVessel::MaxThrust() const {
  double ceiling = 0.0;
  for (const Thruster& t : description.thrusters) {
    if (t.in_main_group) ceiling += t.max_thrust0_n;
  }
  return ceiling;
}

double SimulatedVessel::ThrustLevel() const {
  for (const Thruster& t : description.thrusters) {
    // Reports only the first main-group thruster's level, and 0 when no thruster is in the main
    // group.
    if (t.in_main_group) return t.level;
  }
  return 0.0;
}

}  // namespace flight_host
