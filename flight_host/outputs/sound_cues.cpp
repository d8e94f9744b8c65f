/*
 * Turns a module's sound-library calls into cue names for plays, and counts every other call by
 * function until TakeSetup reports and clears the counts.
 */
#include "flight_host/outputs/sound_cues.h"

namespace flight_host {

std::optional<std::string> SoundCues::Read(const SoundStandInCall& call) {
  if (call.function == SOUND_STANDIN_PLAY_WAVE ||
      call.function == SOUND_STANDIN_PLAY_EXCLUSIVE_WAVE) {
    if (call.has_file == 0) return "wave " + std::to_string(call.wave);
    const std::string path = call.file;
    // Keeps the file name after the last slash or backslash. With neither, npos + 1 wraps to 0 and
    // the whole path is kept.
    return path.substr(path.find_last_of("\\/") + 1);
  }
  ++setup_[call.function_name];
  return std::nullopt;
}

std::string SoundCues::TakeSetup() {
  std::string text;
  for (const auto& [function, count] : setup_) {
    text +=
        (text.empty() ? "" : ", ") + function + " x" + std::to_string(count);
  }
  setup_.clear();
  return text;
}

}  // namespace flight_host
