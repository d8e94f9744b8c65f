// Shared libraries the flight host loads: vessel modules through their
// exported entry points, and the optional sound library.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "orbiter/vessel_api.h"

namespace flight_host {

// A flight that cannot go on; the message says what and where.
class FlightError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VesselModule {
 public:
  // Loads the module at `path` with every symbol bound at once, and
  // resolves its three entry points. Throws FlightError naming the file and
  // the missing entry point.
  explicit VesselModule(const std::string& path);
  ~VesselModule();
  VesselModule(const VesselModule&) = delete;
  VesselModule& operator=(const VesselModule&) = delete;

  const std::string& path() const { return path_; }
  void* handle() const { return handle_; }
  int version() const { return version_(); }
  VESSEL2* Create(OBJHANDLE vessel, int flight_model) const;
  void Destroy(VESSEL2* vessel) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  VESSEL* (*init_)(OBJHANDLE, int) = nullptr;
  void (*exit_)(VESSEL*) = nullptr;
  int (*version_)() = nullptr;
};

// The sound library, loaded before any vessel so that modules find it among
// the loaded modules. If it is the stand-in, the calls it received can be
// read back.
class SoundLibrary {
 public:
  explicit SoundLibrary(const std::string& path);
  ~SoundLibrary();
  SoundLibrary(const SoundLibrary&) = delete;
  SoundLibrary& operator=(const SoundLibrary&) = delete;

  // Calls received since the last call of this function, one line each.
  std::vector<std::string> NewCalls();

 private:
  void* handle_ = nullptr;
  int (*count_)() = nullptr;
  int (*describe_)(int, char*, int) = nullptr;
  int seen_ = 0;
};

}  // namespace flight_host
