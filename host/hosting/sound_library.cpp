#include "host/hosting/sound_library.h"

#include <cstring>

namespace hosting {

// library_ is declared first, so the library is loaded before these lookups run.
SoundLibrary::SoundLibrary(const std::string& path)
    : library_(path, "sound library"),
      count_(library_.Function<int()>("SoundStandInCallCount")),
      describe_(
          library_.Function<int(int, char*, int)>("SoundStandInDescribeCall")),
      get_call_(library_.Function<int(int, SoundStandInCall*)>(
          "SoundStandInGetCall")),
      reset_(library_.Function<void(int)>("SoundStandInReset")) {
  // Calls already recorded at load count as seen, so NewCalls reports only later ones.
  if (count_ != nullptr) seen_ = count_();
}

std::vector<SoundCall> SoundLibrary::NewCalls() {
  std::vector<SoundCall> calls;
  if (count_ == nullptr || get_call_ == nullptr || describe_ == nullptr) {
    return calls;
  }
  for (const int count = count_(); seen_ < count; ++seen_) {
    SoundCall call;
    std::memset(&call.data, 0, sizeof call.data);
    if (get_call_(seen_, &call.data) == 0) continue;  // beyond the record
    call.text = Text(seen_);
    calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<std::string> SoundLibrary::Calls() const {
  std::vector<std::string> calls;
  if (count_ == nullptr || describe_ == nullptr) return calls;
  for (int i = 0; i < count_(); ++i) calls.push_back(Text(i));
  return calls;
}

void SoundLibrary::Reset(int first_sound_id) {
  if (reset_ == nullptr) return;
  reset_(first_sound_id);
  // seen_ restarts at 0 so that NewCalls reports from the first call after the reset.
  seen_ = 0;
}

std::string SoundLibrary::Text(int index) const {
  char line[320];
  describe_(index, line, sizeof line);
  // An empty description is shown as a call beyond the record.
  return line[0] != '\0' ? line : "(a call beyond the record)";
}

}  // namespace hosting
