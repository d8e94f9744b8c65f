// A flight scenario: how the host steps, which vessels fly, and what each
// pilot does when. Read from TOML; docs/flight-host.md describes the format.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "flight_host/scenario/keyboard.h"
#include "flight_host/scenario/runway.h"
#include "orbiter/orbiter_api.h"

namespace flight_host {

// A scenario that cannot be flown; what() reads "file:line: problem".
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What must hold for an event to fire; unset conditions always hold.
struct Conditions {
  std::optional<double> airspeed_above, airspeed_below;  // m/s
  std::optional<double> altitude_above, altitude_below;  // m
  std::optional<bool> on_ground;
  std::optional<bool> stopped;  // on the ground and below 0.1 m/s
  // Heading or track over the ground within `tolerance_deg` of these.
  std::optional<double> heading_deg, track_deg;
  double tolerance_deg = 5.0;
  // Horizontal distance from a point on the ground (world frame, y = 0)
  // within or beyond these.
  std::optional<Vector3d> distance_from;
  std::optional<double> within_m, beyond_m;
};

// Landing on a runway: onto its extended centreline, down a glide path to
// an aim point, flare, touchdown, braking to a stop on the centreline.
struct Landing {
  Runway runway;
  double glide_slope_deg = 3.0;
  double aim_m = 300.0;  // past the threshold, where the glide path meets it
};

// Autopilot settings an event changes; channels it leaves unset keep what
// they were doing.
struct AutopilotCommand {
  bool off = false;  // everything off first
  std::optional<double> pitch_deg, climb_rate_mps, altitude_m;
  // Bank counts the pilot's way: positive with the right wing down.
  std::optional<double> heading_deg, bank_deg, track_deg;
  std::optional<Vector3d> fly_to;  // a point on the ground, world frame
  std::optional<double> airspeed_mps;
  // Approach and flare: holds `approach_airspeed` descending at
  // `descent_rate`, then flares from `flare_height` above the gear.
  bool approach = false;
  double approach_airspeed_mps = 60.0;
  double descent_rate_mps = 3.0;
  double flare_height_m = 12.0;
  // Lands on a runway at `approach_airspeed`, flaring from `flare_height`.
  std::optional<Landing> land;
};

struct Event {
  int line = 0;  // in the scenario file
  // Fires when every trigger set holds, after the event before it fired.
  std::optional<double> at_s;     // simulation time
  std::optional<double> after_s;  // since the previous event fired
  Conditions when;
  // Actions, in this order.
  std::string phase;  // names the flight phase from here on
  std::vector<DWORD> keys;
  std::optional<double> throttle, elevator, aileron, rudder, elevator_trim,
      brakes, time_acceleration;
  bool cockpit = false;  // enters the virtual cockpit view
  std::optional<AutopilotCommand> autopilot;
  bool end = false;  // ends this vessel's flight
};

struct VesselPlan {
  int line = 0;  // of its [[vessel]] in the scenario file
  std::string name;
  std::string module;  // a path, or the name of a module in the module folder
  bool in_flight = false;  // else at rest on its touchdown points
  // Where it starts, as the scenario named it ("runway Home 09"), and the
  // point that resolves to: metres east and north of the origin.
  std::string place;
  double east_m = 0.0, north_m = 0.0;
  double altitude_m = 0.0;
  double airspeed_mps = 0.0;
  double heading_deg = 90.0;
  int flight_model = 1;
  // Names for animation numbers, for the progress lines and the plot.
  std::map<std::string, int> animation_names;
  // What the module's keys do, for the progress lines: 0x22 -> "gear".
  std::map<DWORD, std::string> key_names;
  std::vector<Event> timeline;
};

struct Scenario {
  std::string file;  // where it was read from, for messages
  std::string title;
  double frame_rate_hz = 60.0;
  double time_acceleration = 1.0;
  double duration_s = 1800.0;
  double telemetry_rate_hz = 10.0;
  double progress_interval_s = 30.0;
  World world;  // DefaultWorld() when the scenario declares no airfield
  std::vector<VesselPlan> vessels;
};

// Reads a scenario from text; `file` names it in error messages.
Scenario ParseScenario(const std::string& text, const std::string& file);
Scenario LoadScenarioFile(const std::string& path);

}  // namespace flight_host
