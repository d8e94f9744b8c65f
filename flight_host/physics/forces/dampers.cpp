/*
 * Applies the airframe's linear and rotational drags straight to the body's velocities, one vessel
 * axis at a time, with a decay that can only shrink each component towards zero.
 */
#include "flight_host/physics/forces/dampers.h"

#include <algorithm>
#include <cmath>

namespace flight_host {
namespace {

// Exact solution of dv/dt = -k v|v| / m over dt. For example, v = 10, k = 1, dt = 0.1 and mass = 1
// give 10 / 2 = 5, and any larger k only brings the result nearer zero.
double DragDecay(double v, double k, double dt, double mass) {
  return v / (1.0 + k * std::fabs(v) * dt / mass);
}

}  // namespace

void AirframeDrag(const ForceInputs& in, BodyState& body, double dt) {
  const Description& d = in.vessel.description;
  // The drag is worked out in the vessel frame, where each axis has its own coefficient, and is
  // then turned back into the world frame.
  Vector3d v = in.rotation.transpose() * body.velocity;
  const double half_rho = 0.5 * in.air.density_kgpm3;
  // cw is stored as forward, backward, x, y, so cw[0] applies while moving along +z and cw[1]
  // while moving backwards.
  const double cw_z = v.z() >= 0.0 ? d.cw[0] : d.cw[1];
  const Vector3d& area = d.cross_sections_m2;
  v.x() = DragDecay(v.x(), half_rho * d.cw[2] * area.x(), dt, in.mass);
  v.y() = DragDecay(v.y(), half_rho * d.cw[3] * area.y(), dt, in.mass);
  v.z() = DragDecay(v.z(), half_rho * cw_z * area.z(), dt, in.mass);
  body.velocity = in.rotation * v;
}

void RotationalDrag(const ForceInputs& in, BodyState& body, double dt) {
  const Vector3d& rot_drag = in.vessel.description.rot_drag;
  const double thickness = in.air.density_kgpm3 / kSeaLevelDensity;
  for (int i = 0; i < 3; ++i) {
    body.angular_velocity[i] /=
        1.0 + std::max(rot_drag[i], 0.0) * thickness * dt;
  }
}

}  // namespace flight_host
