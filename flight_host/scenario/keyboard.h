// The keys of a PC keyboard as the host numbers them (scan codes), with the
// names a scenario gives them and the names a browser gives them: the one
// table both the scenario reader and the live page go by.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbiter/orbiter_api.h"

namespace flight_host {

struct KeyboardKey {
  std::string_view browser_code;   // KeyboardEvent.code: "KeyG", "Digit0"
  std::string_view scenario_name;  // "G", "0"; empty for keys no scenario names
  DWORD scan_code;
};

const std::vector<KeyboardKey>& KeyboardKeys();

// The key code of a key name ("G", "0", "J") or number ("0x22", "34").
std::optional<DWORD> KeyCode(const std::string& name);
// The name a pilot knows a key by ("G", "0", "SPACE"), or its scan code.
std::string KeyName(DWORD code);

}  // namespace flight_host
