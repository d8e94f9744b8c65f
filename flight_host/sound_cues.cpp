/*
 * Remembers each loaded wave's file by (id, wave), so a later play call can be named after it.
 */
#include "flight_host/sound_cues.h"

#include <cstdio>

namespace flight_host {

std::optional<std::string> SoundCues::Read(const std::string& call) {
  int id = 0, wave = 0;
  char file[256] = "";
  if (std::sscanf(call.c_str(), "LoadVesselWaveOBSound3(%d, %d, \"%255[^\"]\"",
                  &id, &wave, file) == 3) {
    const std::string path = file;
    // Keeps only the name after the last slash or backslash; with neither, npos + 1 wraps to 0 and
    // the whole path stays.
    wave_files_[{id, wave}] = path.substr(path.find_last_of("\\/") + 1);
    return std::nullopt;
  }
  if (std::sscanf(call.c_str(), "PlayVesselWaveOBSound3(%d, %d", &id, &wave) ==
      2) {
    const auto found = wave_files_.find({id, wave});
    return found != wave_files_.end() ? found->second
                                      : "wave " + std::to_string(wave);
  }
  return std::nullopt;
}

}  // namespace flight_host
