/*
 * Judges an event's `when` table against the vessel's readings and ground position; each set
 * condition can veto, and the first that fails ends the check.
 */
#include "flight_host/scenario/triggers.h"

#include <cmath>

#include "flight_host/scenario/ground_geometry.h"

namespace flight_host {
namespace {

constexpr double kDeg = M_PI / 180.0;

// Target and tolerance arrive in degrees and are scaled by kDeg, so the comparison runs in radians
// like the angle.
bool Near(double angle_rad, double target_deg, double tolerance_deg) {
  return std::fabs(WrapAngle(angle_rad - target_deg * kDeg)) <=
         tolerance_deg * kDeg;
}

}  // namespace

bool Stopped(const Readings& r) {
  return r.ground_contact && r.airspeed_mps < kStoppedSpeedMps;
}

bool ConditionsHold(const Conditions& w, const SimulatedVessel& vessel) {
  const Readings& r = vessel.readings;
  // Bounds are strict and written as negations, so a NaN reading fails any bound that is set.
  if (w.airspeed_above && !(r.airspeed_mps > *w.airspeed_above)) return false;
  if (w.airspeed_below && !(r.airspeed_mps < *w.airspeed_below)) return false;
  if (w.altitude_above && !(r.altitude_m > *w.altitude_above)) return false;
  if (w.altitude_below && !(r.altitude_m < *w.altitude_below)) return false;
  if (w.on_ground && r.ground_contact != *w.on_ground) return false;
  if (w.stopped && Stopped(r) != *w.stopped) return false;
  if (w.heading_deg && !Near(r.heading_rad, *w.heading_deg, w.tolerance_deg)) {
    return false;
  }
  if (w.track_deg && !Near(Track(vessel), *w.track_deg, w.tolerance_deg)) {
    return false;
  }
  // The distance is measured only when distance_from is set; within_m or beyond_m alone are
  // ignored, and both limits are inclusive.
  if (w.distance_from) {
    const double d = GroundDistance(vessel.body.position, *w.distance_from);
    if (w.within_m && !(d <= *w.within_m)) return false;
    if (w.beyond_m && !(d >= *w.beyond_m)) return false;
  }
  return true;
}

}  // namespace flight_host
