/*
 * Loads a vessel module's shared library, accepts it only if all three entry points resolve, and
 * turns what ovcInit returns into the host's VESSEL2 view of a new vessel.
 */
#include "host/hosting/vessel_module.h"

#include "host/hosting/load_error.h"

namespace hosting {

VesselModule::VesselModule(const std::string& path)
    : library_(path, "vessel module"),
      init_(library_.Function<VESSEL*(OBJHANDLE, int)>("ovcInit")),
      exit_(library_.Function<void(VESSEL*)>("ovcExit")),
      version_(library_.Function<int()>("GetModuleVersion")) {
  // The checks run in this order, so the message names only the first missing entry point: a
  // module lacking both ovcExit and GetModuleVersion is reported as lacking ovcExit.
  const char* missing = init_ == nullptr      ? "ovcInit"
                        : exit_ == nullptr    ? "ovcExit"
                        : version_ == nullptr ? "GetModuleVersion"
                                              : nullptr;
  if (missing != nullptr) {
    throw LoadError(path + ": not a vessel module: it does not export '" +
                    missing + "'");
  }
}

VESSEL2* VesselModule::Create(OBJHANDLE vessel, int flight_model) const {
  VESSEL* created = init_(vessel, flight_model);
  if (created == nullptr) {
    throw LoadError(path() + ": ovcInit created no vessel");
  }
  // The host's view of every vessel object is its VESSEL2 interface.
  return static_cast<VESSEL2*>(created);
}

}  // namespace hosting
