// The live flight's messages: what a page may send (parsed and checked here,
// so that nothing unchecked reaches the simulation) and the server's own
// replies. Every message is one JSON object in one WebSocket text frame,
// with a "type".
//
// Page to server:
//   {"type":"key","code":34,"down":true}
//       a key pressed (down) or released; code is the host's key code, a PC
//       scan code 1..255. The page sends one "down" per press: the browser's
//       auto-repeats of a held key are not sent.
//   {"type":"controls","elevator":0.2,"aileron":0,"rudder":0,
//    "throttle":0.8,"brakes":0,"elevator_trim":0.3}
//       any non-empty subset; elevator, aileron, rudder and elevator_trim
//       -1..1 (positive noses up, rolls right, yaws right, noses up),
//       throttle and brakes 0..1.
//   {"type":"time_acceleration","value":10}    0.1..1000; the module may cap it
//   {"type":"pause","paused":true}
//   {"type":"end"}        ends the flight: the host writes its outputs
//   {"type":"restart"}    flies the scenario again from its start
//   {"type":"take_over"}  a watcher becomes the pilot
// Server to page:
//   {"type":"role","role":"pilot"|"watcher","pilot":true|false}
//       this page's role, and whether the flight has a pilot at all
//   {"type":"flight","title":..,"vessels":[..]}
//       each vessel as in the replay page's data without samples, marks and
//       meshes: name, module, module_version, animations
//   {"type":"state","t":..,"paused":..,"time_acceleration":..,
//    "requested_time_acceleration":..,"time_acceleration_set_by":..,
//    "vessels":[{"name":..,"sample":{..},"animations":[..],"meshes":[..]}]}
//       time_acceleration_set_by: who set the acceleration flown, "scenario",
//       "pilot", "timeline" or "module" (a module's cap); sample: t_s and the
//       replay's sample columns (east_m, north_m, up_m, altitude_m, pitch_deg,
//       ...) and the controls the host flies with (throttle, elevator, aileron,
//       rudder, brakes, elevator_trim); animations: each animation's state;
//       meshes: the template name in each mesh slot. The pilot's controls act
//       on the first vessel.
//   {"type":"mark","vessel":..,"t":..,"kind":..,"label":..}
//       vessel: its index or name; kind and label as the replay's marks
//       ("sound" marks name the wave file; a "crash" mark, the figures of
//       the strike that ended the vessel's flight)
//   {"type":"ended","outputs":[paths]}
//   {"type":"error","message":".."}  to the one page whose message it refuses
// Unknown types and fields, wrong types, values out of range and text that
// is not JSON are refused with an error and change nothing; the error
// quotes at most a short, escaped head of a name it refuses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace flight_host::live {

// The largest message a page may send; longer ones are refused.
constexpr std::size_t kMaxMessageBytes = 4096;
constexpr double kMinTimeAcceleration = 0.1;
constexpr double kMaxTimeAcceleration = 1000.0;

struct KeyInput {
  int code = 0;  // the host's key code, 1..255
  bool down = false;
};
// The controls the page holds; unset ones keep their value.
struct ControlsInput {
  std::optional<double> elevator, aileron, rudder, elevator_trim;  // -1..1
  std::optional<double> throttle, brakes;                          // 0..1
};
struct TimeAccelerationInput {
  double value = 1.0;
};
struct PauseInput {
  bool paused = false;
};
struct EndFlightInput {};
struct RestartInput {};
// Handled by the server itself (roles); never reaches the simulation.
struct TakeOverInput {};

// One checked message from a page. The simulation receives all but
// TakeOverInput, and only from the pilot.
using PilotInput =
    std::variant<KeyInput, ControlsInput, TimeAccelerationInput, PauseInput,
                 EndFlightInput, RestartInput, TakeOverInput>;

// A page's message checked: the input, or why it is refused.
struct ParsedMessage {
  std::optional<PilotInput> input;
  std::string error;  // empty when `input` is set
};
ParsedMessage ParseClientMessage(std::string_view text);

// The server's own messages, as JSON text.
std::string RoleMessage(bool pilot, bool flight_has_pilot);
std::string ErrorMessage(std::string_view message);

}  // namespace flight_host::live
