// The sampled quantities of a vessel in flight: one table for the telemetry
// CSV and the replay's samples, so both name, order and read them alike.
// The world frame is X east, Y up, Z north.
#pragma once

#include <vector>

#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

// What a column is read from: the vessel, and the distance it has covered
// over the ground, which only the flight keeps.
struct SampleSource {
  const SimulatedVessel& vessel;
  double distance_m;
};

struct Column {
  enum Output { kCsv = 1, kReplay = 2, kBoth = 3 };
  const char* name;  // with its unit, as the CSV header and the page name it
  // Decimals kept: as fine as the physics resolves for the CSV, as a viewer
  // can see for the replay (which keeps the page small).
  int csv_decimals;
  int replay_decimals;
  Output output;
  double (*read)(const SampleSource&);
};

// Every column after `t_s`, in the CSV's order; the animations' states
// follow them as anim_<n>.
const std::vector<Column>& SampleColumns();

// Decimals of the time and of the animations' states.
constexpr int kCsvTimeDecimals = 4;
constexpr int kReplayTimeDecimals = 3;
constexpr int kCsvAnimationDecimals = 5;
constexpr int kReplayAnimationDecimals = 4;

}  // namespace flight_host
