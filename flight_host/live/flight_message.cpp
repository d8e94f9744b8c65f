/*
 * Builds the live page's JSON: the flight message is the replay's flight data plus a type, sample
 * step and browser-to-scan-code table; the module key list pairs codes with names.
 */
#include "flight_host/live/flight_message.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "flight_host/outputs/replay.h"
#include "flight_host/scenario/keyboard.h"

namespace flight_host::live {

std::string FlightMessage(
    const std::string& title, const World& world,
    const std::function<void(std::string&)>& write_vessels) {
  // Keyed by browser code so the page can turn its key events into scan codes.
  nlohmann::json scan_codes = nlohmann::json::object();
  for (const KeyboardKey& key : KeyboardKeys()) {
    scan_codes[std::string(key.browser_code)] = key.scan_code;
  }
  // A live track keeps samples at the replay's rate.
  const std::string more = ",\"type\":\"flight\",\"sample_step_s\":" +
                           nlohmann::json(1.0 / kReplayRateHz).dump() +
                           ",\"scan_codes\":" + scan_codes.dump();
  std::string text;
  // The vessels are written straight into the same text between the data's other parts.
  WriteFlightData([&text](std::string_view part) { text += part; }, title,
                  [&] { write_vessels(text); }, world, more);
  return text;
}

std::string ModuleKeysJson(const std::map<DWORD, std::string>& key_names) {
  nlohmann::json keys = nlohmann::json::array();
  for (const auto& [code, what] : key_names) {
    keys.push_back({{"code", code}, {"label", KeyName(code)}, {"what", what}});
  }
  // Invalid UTF-8 in module-given labels is replaced rather than throwing.
  return keys.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace flight_host::live
