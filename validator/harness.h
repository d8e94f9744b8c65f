// What the checks share: the validator's options, a host with the module
// loaded, vessels in slots, seeded random host values, and call digests.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/hosting/vessel_module.h"
#include "host/recorder/recording_backend.h"
#include "validator/check_runner.h"
#include "validator/probe_backend.h"

namespace validator {

struct Options {
  std::string module_path;  // absolute
  std::string sound_dir;    // the stand-in sound library and its variants
  std::string self_path;    // this program, for checks in fresh processes
  std::uint64_t seed = 0;
  std::vector<DWORD> command_keys = {0x0B, 0x22, 0x24};
  std::vector<unsigned> bounded_animations = {1, 16};
  int cycles = 200;
  long soak_steps = 1000000;
  long soak_chunk_steps = 10000;
  int timeout_s = 300;
};

#define EXPECT_OR_FAIL(condition, message)         \
  do {                                             \
    if (!(condition)) throw CheckFailure{message}; \
  } while (false)

// A fresh folder for the check's files (the sound log lands in the current
// folder), made current for the check's life and removed after it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// The probe host installed, optionally with a recorder in front of it, and
// the module loaded.
class Harness {
 public:
  Harness(const Options& options, bool record);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // A new vessel in `slot`: constructed, class capabilities, post-creation.
  VESSEL2* Create(int slot, int flight_model = 1);
  void Destroy(VESSEL2* vessel) { module_->Destroy(vessel); }

  ProbeBackend& probe() { return probe_; }
  orbiter_host::RecordingBackend* recorder() { return recorder_.get(); }
  const hosting::VesselModule& module() const { return *module_; }
  // The recorded calls of the vessel in `slot`, then forgets all calls.
  std::vector<std::string> TakeCalls(int slot);

 private:
  ProbeBackend probe_;
  std::unique_ptr<orbiter_host::RecordingBackend> recorder_;
  std::unique_ptr<hosting::VesselModule> module_;
};

// Host values: ordinary ones, and the classes a careless host might hand
// over (zeros, subnormals, huge, infinite, NaN).
class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : random_(seed) {}
  static const std::vector<double>& Hostile();
  double Hostile(std::size_t i) const {
    return Hostile()[i % Hostile().size()];
  }
  // An ordinary value in [low, high], or with probability `hostile` a
  // hostile one.
  double Value(double low, double high, double hostile);
  // Every answer of a vessel, at random.
  void Fill(Answers& answers, double hostile);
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

// FNV-1a over call texts.
std::uint64_t Digest(const std::vector<std::string>& texts,
                     std::uint64_t digest = 14695981039346656037ull);
std::string Hex(std::uint64_t value);

// A seeded session of host calls: vessels created, stepped, keyed and
// destroyed with random values. Returns the digest of every recorded call.
std::uint64_t RecordedSession(const Options& options, std::uint64_t seed);

}  // namespace validator
