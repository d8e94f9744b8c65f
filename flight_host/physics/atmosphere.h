// The International Standard Atmosphere over a flat world whose ground lies
// at altitude 0.
#pragma once

namespace flight_host {

struct Air {
  double temperature_k;
  double pressure_pa;
  double density_kgpm3;
  double speed_of_sound_mps;
};

constexpr double kGravity = 9.80665;            // m/s²
constexpr double kSeaLevelDensity = 1.225;      // kg/m³
constexpr double kSeaLevelPressure = 101325.0;  // Pa

// Troposphere to 11 km, then the isothermal layer; altitudes below the
// ground are extrapolated with the tropospheric lapse rate.
Air AirAt(double altitude_m);

}  // namespace flight_host
