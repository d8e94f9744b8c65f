/*
 * Sums the module's added forces, each at its own point, into one wrench.
 */
#include "flight_host/physics/forces/module_forces.h"

namespace flight_host {

Wrench AddedForceWrench(const ForceInputs& in) {
  Wrench w;
  for (const auto& [force, point] : in.vessel.added_forces) w.Add(force, point);
  return w;
}

}  // namespace flight_host
