// Which sound a vessel's module played: the sound library reports the waves
// a module loads and the ones it plays; a cue is named after its wave file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace flight_host {

class SoundCues {
 public:
  // Reads one call the sound library received from this vessel's module;
  // a play of a wave returns the cue's name ("Zelvar-Start.wav"), or "wave
  // <n>" for a wave it never saw loaded.
  std::optional<std::string> Read(const std::string& call);

 private:
  std::map<std::pair<int, int>, std::string> wave_files_;  // (id, wave)
};

}  // namespace flight_host
