// Host values for the checks: ordinary ones at random from a seed, and the
// hostile ones a careless host might hand over, as tables the checks walk.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "validator/probe_backend.h"

namespace validator {

// A value no sound host hands over, named for messages.
struct HostileValue {
  const char* name;
  double value;
};
// Tables without heap blocks, so that walking them allocates nothing.
const std::array<HostileValue, 9>& HostileValues();

// A quantity the host answers with, its ordinary range, and where the
// probe host keeps it for the vessel in a slot.
struct HostQuantity {
  const char* name;
  double low, high;
  double& (*in)(ProbeBackend& probe, int slot);
  bool per_vessel;  // one of a vessel's answers, else host-wide
};
const std::array<HostQuantity, 8>& HostQuantities();

class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : random_(seed) {}
  // An ordinary value in [low, high], or with probability `hostile` a
  // hostile one.
  double Value(double low, double high, double hostile);
  // Every answer of the vessel in `slot`, at random.
  void Fill(ProbeBackend& probe, int slot, double hostile);
  int Int(int low, int high);
  // One of `keys`, at random.
  DWORD Pick(const std::vector<DWORD>& keys);
  bool Chance(double p);
  std::mt19937_64& random() { return random_; }

 private:
  std::mt19937_64 random_;
};

// Seed of chunk `index` of a run seeded `seed`.
std::uint64_t ChunkSeed(std::uint64_t seed, long index);

}  // namespace validator
