/*
 * Finds a flight's milestones by comparing each frame with what the detector kept from the frame
 * before: ground contact, airspeed, vertical speed and gear state. Liftoff, touchdown, stop and
 * the envelope are each recorded once in findings_. Gear up and gear down are reported at every
 * crossing. Observe returns only what the current frame reached, each with a detail text for the
 * progress line.
 */
#include "flight_host/outputs/milestones.h"

#include <algorithm>
#include <cstdio>

#include "flight_host/scenario/triggers.h"

namespace flight_host {
namespace {

// Ground contact above 1 m/s airspeed marks the vessel as having rolled. A liftoff must then stay
// airborne at least 2 s before it is reported.
constexpr double kRollingSpeed = 1.0;    // m/s
constexpr double kLiftoffConfirm = 2.0;  // s airborne before it counts

// b is always passed, even to a format that reads only one value; snprintf ignores the extra
// argument. The text is cut at 95 characters.
std::string Format(const char* format, double a, double b = 0.0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

std::vector<Milestone> MilestoneDetector::Observe(const FlightState& now) {
  std::vector<Milestone> reached;
  Findings& f = findings_;
  const double t = now.t_s;
  // The first frame seeds on_ground_ from itself, so a vessel that starts airborne does not see a
  // leaving of the ground on that frame.
  if (!started_) {
    started_ = true;
    on_ground_ = now.ground_contact;
  }
  max_ceiling_n_ = std::max(max_ceiling_n_, now.max_thrust_n);
  if (now.ground_contact && now.airspeed_mps > kRollingSpeed) rolled_ = true;

  // Each leaving of the ground restarts the airborne clock. The liftoff time is that leaving, not
  // the confirmation: wheels off at 30.0 s and still airborne at 32.0 s gives a liftoff at 30.0 s.
  if (!now.ground_contact && on_ground_) {
    airborne_since_s_ = t;
    airborne_distance_m_ = now.distance_m;
  }
  // A bounce is not a liftoff: it must stay airborne a while.
  if (!now.ground_contact && airborne_since_s_ && rolled_ &&
      !f.liftoff_time_s && t - *airborne_since_s_ >= kLiftoffConfirm) {
    f.liftoff_time_s = *airborne_since_s_;
    f.liftoff_distance_m = airborne_distance_m_;
    reached.push_back({*f.liftoff_time_s, "liftoff",
                       Format(" after %.0f m", *f.liftoff_distance_m)});
  }
  const bool flew = f.liftoff_time_s.has_value() || starts_in_flight_;
  if (now.ground_contact && !on_ground_ && flew && !f.touchdown_time_s) {
    f.touchdown_time_s = t;
    // Sink rate and speed come from the previous frame, before contact. The vertical speed is
    // negated so sinking reads positive, e.g. -1.8 m/s gives 1.8.
    f.touchdown_sink_mps = -last_vertical_speed_;
    f.touchdown_speed_mps = last_airspeed_;
    f.touchdown_position = now.position;
    touchdown_distance_m_ = now.distance_m;
    reached.push_back({t, "touchdown",
                       Format(" at %.1f m/s, sinking %.2f m/s",
                              *f.touchdown_speed_mps, *f.touchdown_sink_mps)});
  }
  // Stop counts only after a touchdown, and its distance is measured from the touchdown's
  // distance, not from the start.
  if (f.touchdown_time_s && !f.stop_time_s && now.ground_contact &&
      now.airspeed_mps < kStoppedSpeedMps) {
    f.stop_time_s = t;
    f.stop_distance_m = now.distance_m - touchdown_distance_m_;
    f.stop_position = now.position;
    reached.push_back(
        {t, "stop", Format(", %.0f m after touchdown", *f.stop_distance_m)});
  }
  if (now.gear_state) {
    // A gear event needs a known earlier state, so the first reported gear state sets no event.
    // Moving from 0.4 to 1.0 reports gear up; moving from 0.4 to 0.0 reports gear down.
    if (gear_state_ && *gear_state_ < 1.0 && *now.gear_state >= 1.0) {
      reached.push_back({t, "gear up", ""});
    } else if (gear_state_ && *gear_state_ > 0.0 && *now.gear_state <= 0.0) {
      reached.push_back({t, "gear down", ""});
    }
    gear_state_ = now.gear_state;
  }
  // The envelope closes when the module takes the thrust ceiling away in
  // flight.
  if (!f.envelope_reached && max_ceiling_n_ > 0.0 && now.max_thrust_n == 0.0 &&
      !now.ground_contact) {
    f.envelope_reached = true;
    reached.push_back(
        {t, "envelope reached",
         Format(" at %.1f m/s, %.0f m", now.airspeed_mps, now.altitude_m)});
  }
  // These are updated last so that every test above compares against the previous frame.
  on_ground_ = now.ground_contact;
  last_vertical_speed_ = now.vertical_speed_mps;
  last_airspeed_ = now.airspeed_mps;
  return reached;
}

}  // namespace flight_host
