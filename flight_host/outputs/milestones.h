// What a vessel's flight reached and when: liftoff, gear travel, the flight
// envelope, touchdown and stop. A pure detector: it sees the state frame by
// frame and says what the frame reached, nothing else.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

// A vessel's state at the end of a frame, as the detector needs it.
struct FlightState {
  double t_s = 0.0;
  bool ground_contact = false;
  double airspeed_mps = 0.0;
  double vertical_speed_mps = 0.0;
  double altitude_m = 0.0;
  double distance_m = 0.0;    // covered over the ground since the start
  double max_thrust_n = 0.0;  // the main engines' ceiling now
  Vector3d position = Vector3d::Zero();  // world
  std::optional<double> gear_state;      // the gear animation, if named
};

struct Milestone {
  double t_s;           // when it happened (liftoff: when the wheels left)
  std::string label;    // "liftoff", "gear up", "touchdown", ...
  std::string details;  // " after 290 m", for the progress line
};

// What the detector has found so far.
struct Findings {
  std::optional<double> liftoff_time_s, liftoff_distance_m;
  std::optional<double> touchdown_time_s, touchdown_sink_mps,
      touchdown_speed_mps;
  std::optional<Vector3d> touchdown_position;
  std::optional<double> stop_time_s, stop_distance_m;
  std::optional<Vector3d> stop_position;
  bool envelope_reached = false;
};

class MilestoneDetector {
 public:
  // Airborne at the start counts as having flown: its first touchdown is
  // a landing.
  explicit MilestoneDetector(bool starts_in_flight)
      : starts_in_flight_(starts_in_flight) {}

  // What this frame reached, in the order it happened.
  std::vector<Milestone> Observe(const FlightState& now);
  const Findings& findings() const { return findings_; }

 private:
  bool starts_in_flight_;
  Findings findings_;
  bool started_ = false;
  bool on_ground_ = false;
  bool rolled_ = false;  // has been on the ground and moving
  std::optional<double> airborne_since_s_;
  double airborne_distance_m_ = 0.0;
  double last_vertical_speed_ = 0.0;
  double last_airspeed_ = 0.0;
  double touchdown_distance_m_ = 0.0;
  double max_ceiling_n_ = 0.0;
  std::optional<double> gear_state_;
};

}  // namespace flight_host
