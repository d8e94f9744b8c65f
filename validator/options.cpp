/*
 * Rebuilds the command line that gives a child run of this program the same Options, and formats
 * lists of key codes for help text.
 */
#include "validator/options.h"

#include <cstdio>

namespace validator {

std::vector<std::string> OptionArguments(const Options& o) {
  // The executable comes first as the program to start, then the module as the positional
  // argument; the seed is always passed, so a child run reuses it rather than drawing a new one.
  std::vector<std::string> arguments = {o.self_path,
                                        o.module_path,
                                        "--seed",
                                        std::to_string(o.seed),
                                        "--sound-dir",
                                        o.sound_dir,
                                        "--cycles",
                                        std::to_string(o.cycles),
                                        "--soak-steps",
                                        std::to_string(o.soak_steps),
                                        "--sound-log",
                                        o.sound_log.file,
                                        "--sound-log-header",
                                        o.sound_log.header,
                                        "--sound-log-separator",
                                        o.sound_log.separator,
                                        "--sound-log-no-library",
                                        o.sound_log.no_library,
                                        "--sound-log-missing-export",
                                        o.sound_log.missing_export,
                                        "--sound-log-missing-id",
                                        o.sound_log.missing_sound_id,
                                        "--sound-log-cap",
                                        std::to_string(o.sound_log.cap),
                                        "--command-keys"};
  // Keys and animations are written as one number per argument after their option, which CLI11
  // collects into the vectors that main reads.
  for (DWORD key : o.command_keys) arguments.push_back(std::to_string(key));
  arguments.push_back("--bounded-animations");
  for (unsigned a : o.bounded_animations) {
    arguments.push_back(std::to_string(a));
  }
  return arguments;
}

std::string KeyList(const std::vector<DWORD>& keys) {
  std::string list;
  for (DWORD key : keys) {
    char text[16];
    // Two-digit uppercase hex joined by spaces, so keys 1 and 42 give "0x01 0x2A".
    std::snprintf(text, sizeof text, "%s0x%02X", list.empty() ? "" : " ",
                  static_cast<unsigned>(key));
    list += text;
  }
  return list;
}

}  // namespace validator
