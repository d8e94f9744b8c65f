// The sound library, loaded before any vessel so that modules find it among
// the loaded modules. If it is the stand-in, the calls it received can be
// read back, as data and as text.
#pragma once

#include <string>
#include <vector>

#include "host/hosting/loaded_library.h"
#include "sound_standin/sound_call.h"

namespace hosting {

// One call the stand-in received: what it was, and how the stand-in writes
// it ("PlayVesselWaveOBSound3(0, 3, 0, 255, 0) = 7").
struct SoundCall {
  SoundStandInCall data;
  std::string text;
};

class SoundLibrary {
 public:
  // Throws LoadError naming `path` if it cannot be loaded.
  explicit SoundLibrary(const std::string& path);

  LoadedLibrary& library() { return library_; }
  // Calls received since the last call of this function; none from a
  // library that is not the stand-in.
  std::vector<SoundCall> NewCalls();
  // Every call the stand-in has kept since it was loaded or reset, as text.
  std::vector<std::string> Calls() const;
  // Forgets the calls and the sound IDs handed out (the stand-in only).
  void Reset(int first_sound_id);

 private:
  LoadedLibrary library_;
  int (*count_)() = nullptr;
  int (*describe_)(int, char*, int) = nullptr;
  int (*get_call_)(int, SoundStandInCall*) = nullptr;
  void (*reset_)(int) = nullptr;
  int seen_ = 0;

  std::string Text(int index) const;
};

}  // namespace hosting
