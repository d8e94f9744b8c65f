#include "flight_host/pilot/navigation.h"

#include <algorithm>
#include <cmath>

namespace flight_host {
namespace {

constexpr double kMaxIntercept = M_PI / 4.0;
// The intercept angle is half its maximum this far from the centreline.
constexpr double kInterceptDistance = 500.0;  // m

}  // namespace

double RightBank(const Readings& readings) { return -readings.bank_rad; }

double CentrelineTrack(const Runway& runway, const Vector3d& position) {
  const double right = runway.OffsetRight(position);
  return runway.heading_rad -
         kMaxIntercept * (2.0 / M_PI) * std::atan(right / kInterceptDistance);
}

double GlidePathHeight(const Runway& runway, double slope_rad, double aim_m,
                       const Vector3d& position) {
  return std::tan(slope_rad) * (aim_m - runway.DistancePast(position));
}

}  // namespace flight_host
