// Telemetry of one vessel as CSV: one row per sample, the flight state the
// host computed and the state of every animation the module set.
#pragma once

#include <string>
#include <vector>

#include "flight_host/output_file.h"
#include "flight_host/simulated_vessel.h"

namespace flight_host {

class TelemetryWriter {
 public:
  // The animation count fixes the columns: call after class capabilities.
  TelemetryWriter(const std::string& path, std::size_t animation_count);

  void Write(double t_s, const SimulatedVessel& vessel, double distance_m);
  void Commit() { file_.Commit(); }
  const std::string& path() const { return file_.path(); }

 private:
  void Number(double value);

  OutputFile file_;
  std::size_t animations_;
  std::vector<char> row_;  // one row's text, reused
  char* end_ = nullptr;
};

}  // namespace flight_host
