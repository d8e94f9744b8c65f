/*
 * Installs the probe backend, or a recorder in front of it, before loading the module, and removes
 * the backend only after the module is unloaded.
 */
#include "validator/harness.h"

#include "host/process_wide/allocation_counter.h"

namespace validator {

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
  // The module is reset first so that it is unloaded while its backend is still installed.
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
  // Clears the calls of every slot, not only this one.
  recorder_->Clear();
  return texts;
}

}  // namespace validator
