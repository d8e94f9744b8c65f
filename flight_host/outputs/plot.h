// A picture of a flight, drawn by gnuplot from the telemetry CSV.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "flight_host/outputs/summary.h"
#include "flight_host/scenario/runway.h"
#include "host/hosting/output_file.h"

namespace flight_host {

struct PlotRequest {
  std::string csv_path;
  std::string image_path;  // .png or .svg
  std::string title;
  // Animations to draw by name ("gear" -> 1), states 0..1.
  std::map<std::string, int> animations;
  double thrust_scale_n = 1.0;  // the thrust ceiling is drawn divided by it
  World world;  // the runways, drawn on the map of the ground track
  // Marked on every time axis and on the map where the ground ended it.
  std::optional<CrashReport> crash;
};

// Draws the plot into a temporary file that is renamed into place when the
// caller commits it; throws FlightError if gnuplot is missing or fails.
// Every text goes into gnuplot's script as a quoted string with no way out
// of it: quotes are doubled and control characters become spaces.
std::unique_ptr<hosting::OutputFile> PlotFlight(const PlotRequest& request);

// For a signal handler ending the process: stops a gnuplot still drawing
// (it runs in a process group of its own, out of reach of the terminal's
// Ctrl-C) and waits for it, so that it writes nothing after the handler
// has removed the temporaries. Calls only what such handlers may.
void StopPlotting();

// A gnuplot string literal holding `text` and nothing else.
std::string GnuplotString(const std::string& text);

}  // namespace flight_host
