#include "validator/harness.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "validator/allocation_counter.h"

namespace validator {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::random_device random;
  for (int attempt = 0; path_.empty(); ++attempt) {
    const fs::path path = fs::temp_directory_path() /
                          ("vessel-validator-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(path, error)) path_ = path.string();
    if (attempt > 100) throw CheckFailure{"cannot make a scratch folder"};
  }
  previous_ = fs::current_path().string();
  fs::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

Harness::Harness(const Options& options, bool record)
    : probe_(options.bounded_animations) {
  if (record) {
    recorder_ = std::make_unique<orbiter_host::RecordingBackend>(&probe_);
    orbiter_host::InstallHostBackend(recorder_.get());
  } else {
    orbiter_host::InstallHostBackend(&probe_);
  }
  module_ = std::make_unique<hosting::VesselModule>(options.module_path);
  allocation_counter::WatchModule(module_->handle());
}

Harness::~Harness() {
  module_.reset();
  orbiter_host::InstallHostBackend(nullptr);
}

VESSEL2* Harness::Create(int slot, int flight_model) {
  probe_.Reset(slot);
  VESSEL2* vessel = module_->Create(probe_.Handle(slot), flight_model);
  vessel->clbkSetClassCaps(nullptr);
  vessel->clbkPostCreation();
  return vessel;
}

std::vector<std::string> Harness::TakeCalls(int slot) {
  std::vector<std::string> texts;
  if (recorder_ == nullptr) return texts;
  texts = recorder_->Texts(probe_.Handle(slot));
  recorder_->Clear();
  return texts;
}

const std::vector<double>& ValueSource::Hostile() {
  static const std::vector<double> values = {
      0.0,
      -0.0,
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      1e300,
      -1e300,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN()};
  return values;
}

double ValueSource::Value(double low, double high, double hostile) {
  if (Chance(hostile)) {
    return Hostile(static_cast<std::size_t>(Int(0, 1000)));
  }
  return std::uniform_real_distribution<double>(low, high)(random_);
}

void ValueSource::Fill(Answers& a, double hostile) {
  a.airspeed = Value(0.0, 250.0, hostile);
  a.altitude = Value(-10.0, 9000.0, hostile);
  a.pitch = Value(-1.6, 1.6, hostile);
  a.bank = Value(-3.2, 3.2, hostile);
  a.control_level = Value(-1.0, 1.0, hostile);
  a.thruster_level = Value(0.0, 1.0, hostile);
  a.ground_contact = Chance(0.5);
}

int ValueSource::Int(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random_);
}

DWORD ValueSource::Pick(const std::vector<DWORD>& keys) {
  return keys[static_cast<std::size_t>(
      Int(0, static_cast<int>(keys.size()) - 1))];
}

bool ValueSource::Chance(double p) {
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p;
}

std::uint64_t ChunkSeed(std::uint64_t seed, long index) {
  // splitmix64 of the pair: well spread, and the same on every machine.
  std::uint64_t z =
      seed + 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(index + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t Digest(const std::vector<std::string>& texts,
                     std::uint64_t digest) {
  for (const std::string& text : texts) {
    for (unsigned char c : text) {
      digest = (digest ^ c) * 1099511628211ull;
    }
    digest = (digest ^ '\n') * 1099511628211ull;
  }
  return digest;
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(value));
  return text;
}

std::uint64_t RecordedSession(const Options& options, std::uint64_t seed) {
  Harness harness(options, true);
  ValueSource values(seed);
  std::vector<VESSEL2*> vessels(4, nullptr);
  char keys[256] = {};
  std::uint64_t digest = Digest(harness.recorder()->Texts());
  harness.recorder()->Clear();
  for (int step = 0; step < 2000; ++step) {
    const int slot = values.Int(0, 3);
    if (vessels[slot] == nullptr) {
      vessels[slot] = harness.Create(slot);
    } else if (values.Chance(0.01)) {
      harness.Destroy(vessels[slot]);
      vessels[slot] = nullptr;
    } else {
      values.Fill(harness.probe().Watch(slot).answers, 0.0);
      if (values.Chance(0.05)) {
        vessels[slot]->clbkConsumeBufferedKey(values.Pick(options.command_keys),
                                              true, keys);
      }
      vessels[slot]->clbkPostStep(step * 0.02, 0.02, 51544.0);
    }
    digest = Digest(harness.recorder()->Texts(), digest);
    harness.recorder()->Clear();
  }
  for (VESSEL2* v : vessels) {
    if (v != nullptr) harness.Destroy(v);
  }
  return Digest(harness.recorder()->Texts(), digest);
}

}  // namespace validator
