#include "flight_host/physics/forces/airfoils.h"

#include <cmath>

namespace flight_host {
namespace {

// `v` is the velocity of the airfoil's reference point through the air,
// vessel frame.
void AddAirfoil(const Airfoil& a, const Vector3d& v, double density,
                double mach, Wrench& w) {
  const bool vertical = a.orientation == LIFT_VERTICAL;
  // The lift axis (y for the wing, x for the fins) and the plane it spans
  // with z.
  const double normal = vertical ? v.y() : v.x();
  const double in_plane = std::hypot(normal, v.z());
  const double speed = v.norm();
  if (speed <= 0.0) return;
  const double angle = std::atan2(-normal, v.z());
  double cl = 0.0, cm = 0.0, cd = 0.0;
  a.coefficients(angle, mach, 0.0, &cl, &cm, &cd);
  const double q = 0.5 * density * speed * speed;
  if (in_plane > 0.0) {
    const Vector3d lift_direction =
        vertical ? Vector3d(0.0, v.z(), -v.y()) / in_plane
                 : Vector3d(v.z(), 0.0, -v.x()) / in_plane;
    const double q_plane = 0.5 * density * in_plane * in_plane;
    w.Add(lift_direction * (q_plane * a.area_m2 * cl), a.reference);
  }
  w.Add(-v / speed * (q * a.area_m2 * cd), a.reference);
  // Positive cm noses up (wing) or right (fins).
  const double moment = q * a.area_m2 * a.chord_m * cm;
  if (vertical) {
    w.torque.x() -= moment;
  } else {
    w.torque.y() += moment;
  }
}

}  // namespace

Wrench AirfoilWrench(const ForceInputs& in) {
  Wrench w;
  const Vector3d& omega = in.vessel.body.angular_velocity;
  const double mach = in.velocity_body.norm() / in.air.speed_of_sound_mps;
  for (const Airfoil& a : in.vessel.description.airfoils) {
    AddAirfoil(a, in.velocity_body + omega.cross(a.reference),
               in.air.density_kgpm3, mach, w);
  }
  return w;
}

}  // namespace flight_host
