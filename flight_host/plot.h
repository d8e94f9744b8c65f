// A picture of a flight, drawn by gnuplot from the telemetry CSV.
#pragma once

#include <map>
#include <string>

namespace flight_host {

struct PlotRequest {
  std::string csv_path;
  std::string image_path;  // .png or .svg
  std::string title;
  // Animations to draw by name ("gear" -> 1), states 0..1.
  std::map<std::string, int> animations;
  double thrust_scale_n = 1.0;  // the thrust ceiling is drawn divided by it
};

// Draws the plot; throws FlightError if gnuplot is missing or fails. The
// image appears only when complete.
void PlotFlight(const PlotRequest& request);

}  // namespace flight_host
