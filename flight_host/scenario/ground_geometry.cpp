/*
 * Flat-ground geometry on the x-east, z-north plane that ignores height: angles come from
 * atan2(east, north), so due east is pi/2, and WrapAngle folds 3pi/2 to -pi/2.
 */
#include "flight_host/scenario/ground_geometry.h"

#include <cmath>

namespace flight_host {

double WrapAngle(double a) {
  a = std::fmod(a + M_PI, 2.0 * M_PI);
  if (a < 0.0) a += 2.0 * M_PI;
  return a - M_PI;
}

double Track(const SimulatedVessel& vessel) {
  const Vector3d& v = vessel.body.velocity;
  if (std::hypot(v.x(), v.z()) < 0.5) return vessel.readings.heading_rad;
  return std::atan2(v.x(), v.z());
}

double Bearing(const Vector3d& from, const Vector3d& to) {
  return std::atan2(to.x() - from.x(), to.z() - from.z());
}

double GroundDistance(const Vector3d& a, const Vector3d& b) {
  return std::hypot(b.x() - a.x(), b.z() - a.z());
}

}  // namespace flight_host
