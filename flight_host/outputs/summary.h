// What a vessel's flight came to, printed after the flight.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "flight_host/outputs/milestones.h"
#include "flight_host/scenario/runway.h"

namespace flight_host {

// How a vessel's flight ended on the ground, with what the host saw as it
// struck.
struct CrashReport {
  double t_s = 0.0;
  double speed_mps = 0.0;
  double sink_mps = 0.0;
  std::string touched;  // the points on the ground: "nose, left wing tip"
  std::string cause;    // "upside down on the ground", ...
  Vector3d position = Vector3d::Zero();  // world
};

// "117.0 m/s, sinking 79.8 m/s; touched nose; struck sinking faster than
// 4 m/s": the crash in one line, for the progress, the marks and the CSV.
std::string CrashFigures(const CrashReport& crash);

struct VesselSummary {
  std::string name;
  std::string module_path;
  int module_version = 0;
  Findings milestones;
  double max_altitude_m = 0.0;
  double max_airspeed_mps = 0.0;
  double fuel_used_kg = 0.0;
  double max_thrust_n = 0.0;        // the highest thrust ceiling
  std::map<std::string, int> cues;  // sound played -> times
  std::string csv_path, plot_path;  // empty when not written
  double end_time_s = 0.0;
  std::optional<CrashReport> crash;  // set when the ground ended the flight
};

// Where a point lies in terms of the runways: "412 m past the threshold of
// Home 09, 1.2 m right of the centreline, on the runway"; judged against
// the runway it is nearest to along its centreline. Empty without runways.
std::string RunwayPosition(const World& world, const Vector3d& position);

void PrintSummary(std::FILE* out, const VesselSummary& summary,
                  const World& world);

}  // namespace flight_host
