// Flies a scenario: loads the sound library and the vessel modules, creates
// the vessels and drives them in the host's order - class capabilities,
// post-creation, then frame by frame - and writes telemetry, plots and the
// replay.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "flight_host/scenario.h"
#include "flight_host/summary.h"

namespace flight_host {

struct FlightOptions {
  std::string module_dir;     // where modules named without a path are found
  std::string sound_library;  // loaded first; empty for none
  // Telemetry goes to <prefix>.csv and the plot to <prefix>.png; with
  // several vessels, to <prefix>-<vessel>.csv and .png. A prefix naming a
  // folder ("out/" or an existing folder) means <folder>/flight.
  std::string output_prefix = "out/flight";
  bool telemetry = true;
  bool plot = true;  // needs the telemetry
  // The browser replay of every vessel's flight goes to <prefix>.html.
  bool replay = true;
  std::string trace_vessel;      // prints this vessel's host calls
  double trace_from_s = 0.0;     // ... made at or after this time
  double trace_until_s = 1e300;  // ... and at or before this one
  std::FILE* progress = stdout;  // progress and summary; null for none
};

struct FlightResult {
  std::vector<VesselSummary> vessels;
  double sim_time_s = 0.0;
  long frames = 0;
  std::string replay_path;  // empty without a replay
};

// Throws FlightError (non-finite state, bad output), hosting::LoadError
// (bad module), hosting::OutputError or ScenarioError; a flight that throws
// leaves no output files behind, and one that ends writes all its outputs
// or none.
FlightResult Fly(const Scenario& scenario, const FlightOptions& options);

// Where a vessel's module is: a path as given, or a name in `module_dir`.
std::string ResolveModulePath(const std::string& module,
                              const std::string& scenario_file,
                              const std::string& module_dir);

// The output prefix a user's --out means: a folder means <folder>/flight.
std::string OutputPrefix(const std::string& out);

}  // namespace flight_host
