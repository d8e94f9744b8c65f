// A vessel module loaded as a host loads it: through its three exported
// entry points, every vessel object seen through its VESSEL2 interface.
#pragma once

#include <string>

#include "host/hosting/loaded_library.h"
#include "orbiter/vessel_api.h"

namespace hosting {

class VesselModule {
 public:
  // Loads the module at `path` and resolves ovcInit, ovcExit and
  // GetModuleVersion. Throws LoadError naming the file and the missing
  // entry point.
  explicit VesselModule(const std::string& path);

  const std::string& path() const { return library_.path(); }
  void* handle() const { return library_.handle(); }
  LoadedLibrary& library() { return library_; }
  // GetModuleVersion, as the module returns it.
  int version() const { return version_(); }

  // The entry points as exported.
  VESSEL* Init(OBJHANDLE vessel, int flight_model) const {
    return init_(vessel, flight_model);
  }
  void Exit(VESSEL* vessel) const { exit_(vessel); }

  // A new vessel object; throws LoadError if ovcInit created none.
  VESSEL2* Create(OBJHANDLE vessel, int flight_model) const;
  void Destroy(VESSEL2* vessel) const { exit_(vessel); }

 private:
  LoadedLibrary library_;
  VESSEL* (*init_)(OBJHANDLE, int) = nullptr;
  void (*exit_)(VESSEL*) = nullptr;
  int (*version_)() = nullptr;
};

}  // namespace hosting
