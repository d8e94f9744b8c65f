/*
 * Computes standard-atmosphere temperature, pressure, density and speed of sound at an altitude.
 * Below the tropopause, temperature falls linearly and pressure follows a power law. Above it,
 * temperature holds and pressure decays exponentially. Altitude is capped at 80 km.
 */
#include "flight_host/physics/atmosphere.h"

#include <algorithm>
#include <cmath>

namespace flight_host {
namespace {

constexpr double kGasConstant = 287.053;  // J/(kg K), dry air
constexpr double kHeatRatio = 1.4;
constexpr double kSeaLevelTemperature = 288.15;  // K
constexpr double kLapseRate = 0.0065;            // K/m
constexpr double kTropopause = 11000.0;          // m
// g / (R L): the pressure exponent of the troposphere.
constexpr double kTroposphereExponent = kGravity / (kGasConstant * kLapseRate);

}  // namespace

Air AirAt(double altitude_m) {
  // Above 80 km the 80 km values hold. Negative altitudes take the first branch, so temperature
  // rises past 288.15 K.
  const double h = std::min(altitude_m, 80000.0);
  Air air{};
  if (h <= kTropopause) {
    air.temperature_k = kSeaLevelTemperature - kLapseRate * h;
    air.pressure_pa =
        kSeaLevelPressure * std::pow(air.temperature_k / kSeaLevelTemperature,
                                     kTroposphereExponent);
  } else {
    // Recurses one level only: 11000 m takes the first branch.
    const Air tropopause = AirAt(kTropopause);
    air.temperature_k = tropopause.temperature_k;
    air.pressure_pa = tropopause.pressure_pa *
                      std::exp(-kGravity * (h - kTropopause) /
                               (kGasConstant * tropopause.temperature_k));
  }
  // Ideal gas. At 0 m: 101325 / (287.053 × 288.15) ≈ 1.225 kg/m³, and the speed of sound is about
  // 340.3 m/s.
  air.density_kgpm3 = air.pressure_pa / (kGasConstant * air.temperature_k);
  air.speed_of_sound_mps =
      std::sqrt(kHeatRatio * kGasConstant * air.temperature_k);
  return air;
}

}  // namespace flight_host
