// What a run of the validator checks against: the module, the seed, the
// sizes of the checks, and what is the module's own (its command keys, its
// bounded animations, its sound log), with the Zelvar's as defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbiter/orbiter_api.h"

namespace validator {

// The sound log a module keeps when it cannot play sound.
struct SoundLogTexts {
  std::string file = "OrbiterSound_Log.txt";
  std::string header = "Orbiter Sound Log Started";  // its first line
  std::string separator = "--------------------------------------";
  std::string no_library = "Unable to connect to OrbiterSound 3.5";
  std::string missing_export = "ERR02=";
  std::string missing_sound_id = "ERR03=";  // GetVesselSoundID3 absent
  int cap = 101;  // entries one load of the module writes at most
};

struct Options {
  std::string module_path;  // absolute
  std::string sound_dir;    // the stand-in sound library and its variants
  std::string self_path;    // this program, for checks in fresh processes
  std::uint64_t seed = 0;
  std::vector<DWORD> command_keys = {0x0B, 0x22, 0x24};
  std::vector<unsigned> bounded_animations = {1, 16};
  SoundLogTexts sound_log;
  int cycles = 200;
  long soak_steps = 1000000;
  long soak_chunk_steps = 10000;
  int timeout_s = 300;
};

// The command line of this program that checks the same module with the
// same options: for a check or a session in a process of its own.
std::vector<std::string> OptionArguments(const Options& options);

// "0x0B 0x22 0x24": key codes as a user gives them.
std::string KeyList(const std::vector<DWORD>& keys);

}  // namespace validator
