// Flies a scenario: loads the sound library and the vessel modules, creates
// the vessels and drives them in the host's order - class capabilities,
// post-creation, then per frame the pilots' actions and keys, the physics
// advance and clbkPostStep - and writes telemetry, plots and the replay.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "flight_host/scenario.h"

namespace flight_host {

struct FlightOptions {
  std::string module_dir;     // where modules named without a path are found
  std::string sound_library;  // loaded first; empty for none
  // Telemetry goes to <prefix>.csv and the plot to <prefix>.png; with
  // several vessels, to <prefix>-<vessel>.csv and .png.
  std::string output_prefix = "out/flight";
  bool plot = true;
  // The browser replay of every vessel's flight goes to <prefix>.html.
  bool replay = true;
  std::string trace_vessel;      // prints this vessel's host calls
  std::FILE* progress = stdout;  // progress and summary; null for none
};

struct VesselSummary {
  std::string name;
  std::string module_path;
  int module_version = 0;
  std::optional<double> liftoff_time_s, liftoff_distance_m;
  double max_altitude_m = 0.0;
  double max_airspeed_mps = 0.0;
  std::optional<double> touchdown_time_s, touchdown_sink_mps,
      touchdown_speed_mps;
  std::optional<double> stop_time_s, stop_distance_m;
  double fuel_used_kg = 0.0;
  std::map<std::string, int> cues;  // sound played -> times
  std::string csv_path, plot_path;
  double end_time_s = 0.0;
};

struct FlightResult {
  std::vector<VesselSummary> vessels;
  double sim_time_s = 0.0;
  long frames = 0;
  std::string replay_path;  // empty without a replay
};

// Throws FlightError (bad module, unwritable output, non-finite state) or
// ScenarioError; a flight that throws leaves no output files behind.
FlightResult Fly(const Scenario& scenario, const FlightOptions& options);

// Where a vessel's module is: a path as given, or a name in `module_dir`.
std::string ResolveModulePath(const std::string& module,
                              const std::string& scenario_file,
                              const std::string& module_dir);

}  // namespace flight_host
