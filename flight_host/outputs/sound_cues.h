// What a vessel's module asked of the sound library: the cues it played,
// each named after its wave file, and its set-up, told in one line.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "host/hosting/sound_library.h"

namespace flight_host {

class SoundCues {
 public:
  // Reads one call this vessel's module made; a play of a wave returns the
  // cue's name ("Zelvar-Start.wav"), or "wave <n>" for a wave the library
  // had no file for.
  std::optional<std::string> Read(const SoundStandInCall& call);

  // The calls other than plays since the last Setup(), by function:
  // "GetVesselSoundID3 x1, LoadVesselWaveOBSound3 x3, ..."; "" for none.
  std::string TakeSetup();

 private:
  std::map<std::string, int> setup_;  // function -> calls
};

}  // namespace flight_host
