/*
 * One table of sampled columns serves both the telemetry CSV and the replay. Each entry holds a
 * name with its unit, the decimals for each output, which outputs take it, and a function reading
 * the value from a SampleSource. Angles kept in radians are turned into degrees here, and only the
 * replay takes the height column.
 */
#include "flight_host/outputs/columns.h"

#include <cmath>

namespace flight_host {
namespace {

// The factor from radians to degrees: 0.5 rad × kDeg ≈ 28.65°.
constexpr double kDeg = 180.0 / M_PI;

const Readings& R(const SampleSource& s) { return s.vessel.readings; }

}  // namespace

const std::vector<Column>& SampleColumns() {
  // Built once on the first call; this order is the CSV's column order. ground_contact has 0
  // decimals and so always reads 0 or 1. up_m is kReplay only, so the CSV lacks it.
  static const std::vector<Column> kColumns = {
      {"airspeed_mps", 3, 3, Column::kBoth,
       [](const SampleSource& s) { return R(s).airspeed_mps; }},
      {"altitude_m", 3, 3, Column::kBoth,
       [](const SampleSource& s) { return R(s).altitude_m; }},
      {"pitch_deg", 3, 2, Column::kBoth,
       [](const SampleSource& s) { return R(s).pitch_rad * kDeg; }},
      {"bank_deg", 3, 2, Column::kBoth,
       [](const SampleSource& s) { return R(s).bank_rad * kDeg; }},
      {"heading_deg", 3, 2, Column::kBoth,
       [](const SampleSource& s) { return R(s).heading_rad * kDeg; }},
      {"ground_contact", 0, 0, Column::kBoth,
       [](const SampleSource& s) { return R(s).ground_contact ? 1.0 : 0.0; }},
      {"thrust_level", 4, 3, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.ThrustLevel(); }},
      {"thrust_max_n", 1, 0, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.MaxThrust(); }},
      {"fuel_kg", 3, 1, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.FuelMass(); }},
      {"vertical_speed_mps", 3, 2, Column::kBoth,
       [](const SampleSource& s) { return R(s).vertical_speed_mps; }},
      {"distance_m", 2, 1, Column::kBoth,
       [](const SampleSource& s) { return s.distance_m; }},
      {"elevator", 4, 3, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.controls.elevator; }},
      {"aileron", 4, 3, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.controls.aileron; }},
      {"rudder", 4, 3, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.controls.rudder; }},
      {"brakes", 4, 3, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.controls.brakes; }},
      {"east_m", 2, 2, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.body.position.x(); }},
      {"north_m", 2, 2, Column::kBoth,
       [](const SampleSource& s) { return s.vessel.body.position.z(); }},
      // The height of the centre of mass, which the 3D view places.
      {"up_m", 2, 2, Column::kReplay,
       [](const SampleSource& s) { return s.vessel.body.position.y(); }},
  };
  return kColumns;
}

}  // namespace flight_host
