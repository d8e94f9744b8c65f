/*
 * Supplies hostile and ordinary-range host values as static tables, and draws from one seeded
 * mt19937_64 to fill a probe slot's answers. Every draw goes through the same engine in a fixed
 * order, so one seed replays the same values; ChunkSeed derives a separate seed for each chunk of
 * a long run.
 */
#include "validator/value_source.h"

#include <limits>

namespace validator {

const std::array<HostileValue, 9>& HostileValues() {
  using limits = std::numeric_limits<double>;
  static const std::array<HostileValue, 9> values = {
      {{"0", 0.0},
       {"-0", -0.0},
       {"the smallest subnormal", limits::denorm_min()},
       {"minus the smallest subnormal", -limits::denorm_min()},
       {"1e300", 1e300},
       {"-1e300", -1e300},
       {"infinity", limits::infinity()},
       {"-infinity", -limits::infinity()},
       {"NaN", limits::quiet_NaN()}}};
  return values;
}

const std::array<HostQuantity, 8>& HostQuantities() {
  // The first six are per-vessel answers; time acceleration and focus heading are host-wide, and
  // Fill leaves them alone.
  static const std::array<HostQuantity, 8> quantities = {{
      {"airspeed", 0.0, 250.0,
       [](ProbeBackend& p, int s) -> double& {
         return p.Watch(s).answers.airspeed;
       },
       true},
      {"altitude", -10.0, 9000.0,
       [](ProbeBackend& p, int s) -> double& {
         return p.Watch(s).answers.altitude;
       },
       true},
      {"pitch", -1.6, 1.6,
       [](ProbeBackend& p, int s) -> double& {
         return p.Watch(s).answers.pitch;
       },
       true},
      {"bank", -3.2, 3.2,
       [](ProbeBackend& p, int s) -> double& {
         return p.Watch(s).answers.bank;
       },
       true},
      {"control surface level", -1.0, 1.0,
       [](ProbeBackend& p, int s) -> double& {
         return p.Watch(s).answers.control_level;
       },
       true},
      {"thruster level", 0.0, 1.0,
       [](ProbeBackend& p, int s) -> double& {
         return p.Watch(s).answers.thruster_level;
       },
       true},
      {"time acceleration", 0.1, 20.0,
       [](ProbeBackend& p, int) -> double& { return p.time_acceleration; },
       false},
      {"focus heading", 0.0, 6.3,
       [](ProbeBackend& p, int) -> double& { return p.focus_heading; }, false},
  }};
  return quantities;
}

double ValueSource::Value(double low, double high, double hostile) {
  // Chance always takes one draw first; one more draw then either picks the hostile entry or gives
  // the ordinary value.
  if (Chance(hostile)) {
    const auto& values = HostileValues();
    // Int yields 1001 values, so with nine entries indices 0 and 1 come up 112 times in 1001 and
    // the rest 111.
    return values[static_cast<std::size_t>(Int(0, 1000)) % values.size()].value;
  }
  return std::uniform_real_distribution<double>(low, high)(random_);
}

void ValueSource::Fill(ProbeBackend& probe, int slot, double hostile) {
  for (const HostQuantity& q : HostQuantities()) {
    if (q.per_vessel) q.in(probe, slot) = Value(q.low, q.high, hostile);
  }
  probe.Watch(slot).answers.ground_contact = Chance(0.5);
}

int ValueSource::Int(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random_);
}

DWORD ValueSource::Pick(const std::vector<DWORD>& keys) {
  // keys must not be empty.
  return keys[static_cast<std::size_t>(
      Int(0, static_cast<int>(keys.size()) - 1))];
}

bool ValueSource::Chance(double p) {
  // Draws lie in [0, 1), so a p of 0 or less never succeeds and a p of 1 or more always does.
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p;
}

// The index + 1 keeps chunk 0 from mixing the bare seed; each mixing step is invertible, so
// different indices under one seed give different chunk seeds.
std::uint64_t ChunkSeed(std::uint64_t seed, long index) {
  // splitmix64 of the pair: well spread, and the same on every machine.
  std::uint64_t z =
      seed + 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace validator
