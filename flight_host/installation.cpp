/*
 * Finds the modules folder and sound library beside the running executable, read from
 * /proc/self/exe, or from argv0 made absolute when that fails.
 */
#include "flight_host/installation.h"

#include <filesystem>

namespace flight_host {

Installation FindInstallation(const std::string& argv0) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) executable = fs::absolute(argv0, error);
  const fs::path dir = executable.parent_path();
  return {(dir / "modules").string(),
          (dir / "sound_standin" / "OrbiterSound.so").string()};
}

}  // namespace flight_host
