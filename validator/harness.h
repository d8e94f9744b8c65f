// The probe host installed, optionally with a recorder in front of it, and
// the module loaded: what every check that drives vessels starts from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/hosting/vessel_module.h"
#include "host/recorder/recording_backend.h"
#include "validator/options.h"
#include "validator/probe_backend.h"

namespace validator {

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

}  // namespace validator
