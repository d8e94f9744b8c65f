// Where the flight host finds what it was built with: the modules and the
// sound library sit beside the executable, so a copied build folder still
// finds its own.
#pragma once

#include <string>

namespace flight_host {

struct Installation {
  std::string module_dir;  // <dir of flight-host>/modules
  std::string
      sound_library;  // <dir of flight-host>/sound_standin/OrbiterSound.so
};

// `argv0` serves where the system cannot say where the executable is.
Installation FindInstallation(const std::string& argv0);

}  // namespace flight_host
