#include "flight_host/telemetry.h"

#include <charconv>
#include <cmath>

namespace flight_host {
namespace {

constexpr double kDeg = 180.0 / M_PI;
constexpr std::size_t kFixedColumns = 16;

}  // namespace

TelemetryWriter::TelemetryWriter(const std::string& path,
                                 std::size_t animation_count)
    : file_(path),
      animations_(animation_count),
      // The longest float text is 15 characters; one more for the comma.
      row_((kFixedColumns + animation_count) * 16) {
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

// Single precision, shortest form: seven significant digits, far finer
// than the physics resolves, at a fraction of the size and time of exact
// double text.
void TelemetryWriter::Number(double value) {
  const auto result =
      std::to_chars(end_, row_.data() + row_.size(), static_cast<float>(value));
  end_ = result.ptr;
  *end_++ = ',';
}

void TelemetryWriter::Write(double t_s, const SimulatedVessel& v,
                            double distance_m) {
  const Readings& r = v.readings;
  end_ = row_.data();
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
  end_[-1] = '\n';
  std::fwrite(row_.data(), 1, static_cast<std::size_t>(end_ - row_.data()),
              file_.stream());
}

}  // namespace flight_host
