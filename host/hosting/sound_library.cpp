#include "host/hosting/sound_library.h"

namespace hosting {

SoundLibrary::SoundLibrary(const std::string& path)
    : library_(path, "sound library"),
      count_(library_.Function<int()>("SoundStandInCallCount")),
      describe_(
          library_.Function<int(int, char*, int)>("SoundStandInDescribeCall")),
      reset_(library_.Function<void(int)>("SoundStandInReset")) {
  if (count_ != nullptr) seen_ = count_();
}

std::vector<std::string> SoundLibrary::NewCalls() {
  std::vector<std::string> calls;
  if (count_ == nullptr || describe_ == nullptr) return calls;
  const int count = count_();
  for (; seen_ < count; ++seen_) calls.push_back(Call(seen_));
  return calls;
}

std::vector<std::string> SoundLibrary::Calls() const {
  std::vector<std::string> calls;
  if (count_ == nullptr || describe_ == nullptr) return calls;
  for (int i = 0; i < count_(); ++i) calls.push_back(Call(i));
  return calls;
}

void SoundLibrary::Reset(int first_sound_id) {
  if (reset_ == nullptr) return;
  reset_(first_sound_id);
  seen_ = 0;
}

std::string SoundLibrary::Call(int index) const {
  char line[320];
  describe_(index, line, sizeof line);
  return line[0] != '\0' ? line : "(a call beyond the record)";
}

}  // namespace hosting
