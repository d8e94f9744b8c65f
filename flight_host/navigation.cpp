/*
 * Ground navigation on the x-east, z-north plane: directions are atan2(east, north) and distances
 * ignore height. The centreline and glide-path laws are built on the runway's sideways offset and
 * its distance past the threshold.
 */
#include "flight_host/navigation.h"

#include <algorithm>
#include <cmath>

namespace flight_host {
namespace {

constexpr double kMaxIntercept = M_PI / 4.0;
// The intercept angle is half its maximum this far from the centreline.
constexpr double kInterceptDistance = 500.0;  // m

}  // namespace

double WrapAngle(double a) {
  // Shifting by pi before fmod and back afterwards puts the result in [-pi, pi). fmod keeps the
  // sign of its argument, so a negative remainder is lifted by 2pi. For example, 3pi/2 becomes
  // -pi/2.
  a = std::fmod(a + M_PI, 2.0 * M_PI);
  if (a < 0.0) a += 2.0 * M_PI;
  return a - M_PI;
}

double Track(const SimulatedVessel& vessel) {
  const Vector3d& v = vessel.body.velocity;
  // Below 0.5 m/s over the ground, the velocity's direction is not used and the heading reading is
  // returned instead.
  if (std::hypot(v.x(), v.z()) < 0.5) return vessel.readings.heading_rad;
  return std::atan2(v.x(), v.z());
}

double Bearing(const Vector3d& from, const Vector3d& to) {
  return std::atan2(to.x() - from.x(), to.z() - from.z());
}

double GroundDistance(const Vector3d& a, const Vector3d& b) {
  return std::hypot(b.x() - a.x(), b.z() - a.z());
}

double RightBank(const Readings& readings) { return -readings.bank_rad; }

double CentrelineTrack(const Runway& runway, const Vector3d& position) {
  const double right = runway.OffsetRight(position);
  // (2/pi)·atan(offset/500) lies strictly between -1 and 1, so the turn stays under 45°. At 500 m
  // right of the line it is 22.5° to the left of the runway heading; on the line it is 0.
  return runway.heading_rad -
         kMaxIntercept * (2.0 / M_PI) * std::atan(right / kInterceptDistance);
}

double GlidePathHeight(const Runway& runway, double slope_rad, double aim_m,
                       const Vector3d& position) {
  // The height falls linearly to zero at the aim point and is negative beyond it. With a 3° slope,
  // an aim of 300 m and a DistancePast of -1000, it gives tan 3° × 1300 ≈ 68 m.
  return std::tan(slope_rad) * (aim_m - runway.DistancePast(position));
}

}  // namespace flight_host
