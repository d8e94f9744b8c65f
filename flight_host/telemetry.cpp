#include "flight_host/telemetry.h"

#include <charconv>
#include <cmath>

namespace flight_host {
namespace {

constexpr double kDeg = 180.0 / M_PI;

}  // namespace

TelemetryWriter::TelemetryWriter(const std::string& path,
                                 std::size_t animation_count)
    : file_(path), animations_(animation_count) {
  std::string header =
      "t_s,airspeed_mps,altitude_m,pitch_deg,bank_deg,heading_deg,"
      "ground_contact,thrust_level,thrust_max_n,fuel_kg,vertical_speed_mps,"
      "distance_m,elevator,aileron,rudder,brakes";
  for (std::size_t i = 0; i < animations_; ++i) {
    header += ",anim_" + std::to_string(i);
  }
  header += '\n';
  std::fputs(header.c_str(), file_.stream());
}

// Nine significant digits: millimetres at 100 km, far below what the
// physics resolves, and a file a third the size of exact round-trip text.
void TelemetryWriter::Number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value,
                                    std::chars_format::general, 9);
  row_.append(text, result.ptr);
  row_ += ',';
}

void TelemetryWriter::Write(double t_s, const SimulatedVessel& v,
                            double distance_m) {
  const Readings& r = v.readings;
  row_.clear();
  Number(t_s);
  Number(r.airspeed_mps);
  Number(r.altitude_m);
  Number(r.pitch_rad * kDeg);
  Number(r.bank_rad * kDeg);
  Number(r.heading_rad * kDeg);
  Number(r.ground_contact ? 1 : 0);
  Number(v.ThrustLevel());
  Number(v.MaxThrust());
  Number(v.FuelMass());
  Number(r.vertical_speed_mps);
  Number(distance_m);
  Number(v.controls.elevator);
  Number(v.controls.aileron);
  Number(v.controls.rudder);
  Number(v.controls.brakes);
  const std::vector<double>& states = v.description.animations;
  for (std::size_t i = 0; i < animations_; ++i) {
    Number(i < states.size() ? states[i] : 0.0);
  }
  row_.back() = '\n';
  std::fwrite(row_.data(), 1, row_.size(), file_.stream());
}

}  // namespace flight_host
