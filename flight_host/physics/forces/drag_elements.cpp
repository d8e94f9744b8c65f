/*
 * Sums the variable drag elements, each reading its factor through the module's pointer at the
 * moment of the call, so the value current then counts.
 */
#include "flight_host/physics/forces/drag_elements.h"

namespace flight_host {

Wrench DragElementWrench(const ForceInputs& in) {
  Wrench w;
  const double speed = in.velocity_body.norm();
  // With no airflow there is no direction to oppose, and the return also keeps the division below
  // off zero.
  if (speed <= 0.0) return w;
  const double q = 0.5 * in.air.density_kgpm3 * speed * speed;
  const Vector3d along = in.velocity_body / speed;
  for (const DragElement& e : in.vessel.description.drag_elements) {
    w.Add(-along * (q * e.factor_m2 * *e.factor_source), e.reference);
  }
  return w;
}

}  // namespace flight_host
