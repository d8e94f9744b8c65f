/*
 * Turns a page's text into a checked PilotInput or a reason for refusing it. ParseClientMessage
 * caps the size and parses without exceptions. Read then dispatches on "type": each branch first
 * rejects unknown fields, then reads its own fields with range checks. Any failed check throws
 * Refusal, which ParseClientMessage catches and returns as the error text. RoleMessage and
 * ErrorMessage build the server's replies.
 */
#include "flight_host/live/messages.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace flight_host::live {
namespace {

using nlohmann::json;

// Thrown while reading a message; becomes the error reply.
struct Refusal {
  // The text the page gets back in the error reply.
  std::string why;
};

// A refused name as the error quotes it: its head only, every byte that is
// not printable ASCII as \xNN, so that a page cannot make the server repeat
// kilobytes of its own text, nor anything a terminal or page would act on.
std::string Quoted(std::string_view text) {
  // Keeps at most 24 bytes. A 30-byte name shows its first 24 followed by "'...".
  constexpr std::size_t kHead = 24;
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < kHead; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Backslash and quote are escaped as well, so the quoted head stays unambiguous. A newline,
    // for example, shows as \x0A.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + (text.size() > kHead ? "'..." : "'");
}

// "type" is always allowed. The first other key not in `known` throws. An empty list means the
// message may carry nothing but its type.
void OnlyFields(const json& message, std::initializer_list<const char*> known) {
  for (const auto& [key, value] : message.items()) {
    bool found = key == "type";
    for (const char* name : known) found = found || key == name;
    if (!found) throw Refusal{"unknown field " + Quoted(key)};
  }
}

const json& Field(const json& message, const char* name) {
  const auto found = message.find(name);
  if (found == message.end()) {
    throw Refusal{std::string("missing field '") + name + "'"};
  }
  return *found;
}

bool Bool(const json& message, const char* name) {
  const json& value = Field(message, name);
  if (!value.is_boolean()) {
    throw Refusal{std::string("'") + name + "' must be true or false"};
  }
  return value.get<bool>();
}

// Accepts integers and floats within the inclusive range, so 1000 passes for time acceleration and
// 1000.5 is refused. The error prints the bounds with %g, for example "from 0.1 to 1000".
double Number(const json& value, const char* name, double low, double high) {
  const auto range = [&] {
    char text[96];
    std::snprintf(text, sizeof text, "'%s' must be a number from %g to %g",
                  name, low, high);
    return std::string(text);
  };
  if (!value.is_number()) throw Refusal{range()};
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < low || number > high) {
    throw Refusal{range()};
  }
  return number;
}

PilotInput Read(const json& message) {
  if (!message.is_object()) throw Refusal{"a message is a JSON object"};
  const auto type_field = message.find("type");
  if (type_field == message.end() || !type_field->is_string()) {
    throw Refusal{"a message needs a \"type\" string"};
  }
  const std::string type = type_field->get<std::string>();
  if (type == "key") {
    OnlyFields(message, {"code", "down"});
    const json& code = Field(message, "code");
    // The range is checked as long long before the value is narrowed to int.
    if (!code.is_number_integer() || code.get<long long>() < 1 ||
        code.get<long long>() > 255) {
      throw Refusal{"'code' must be a key code from 1 to 255"};
    }
    return KeyInput{code.get<int>(), Bool(message, "down")};
  }
  if (type == "controls") {
    OnlyFields(message, {"elevator", "aileron", "rudder", "throttle", "brakes",
                         "elevator_trim"});
    ControlsInput controls;
    const auto read = [&message](const char* name, double low, double high,
                                 std::optional<double>& into) {
      const auto found = message.find(name);
      if (found != message.end()) into = Number(*found, name, low, high);
    };
    read("elevator", -1.0, 1.0, controls.elevator);
    read("aileron", -1.0, 1.0, controls.aileron);
    read("rudder", -1.0, 1.0, controls.rudder);
    read("throttle", 0.0, 1.0, controls.throttle);
    read("brakes", 0.0, 1.0, controls.brakes);
    read("elevator_trim", -1.0, 1.0, controls.elevator_trim);
    // OnlyFields has already refused every other key, so a size of 1 means only "type" is present.
    // {"type":"controls"} is therefore refused.
    if (message.size() == 1) throw Refusal{"'controls' sets no control"};
    return controls;
  }
  if (type == "time_acceleration") {
    OnlyFields(message, {"value"});
    return TimeAccelerationInput{Number(Field(message, "value"), "value",
                                        kMinTimeAcceleration,
                                        kMaxTimeAcceleration)};
  }
  if (type == "pause") {
    OnlyFields(message, {"paused"});
    return PauseInput{Bool(message, "paused")};
  }
  // Fields are checked before the type is known to be valid, so {"type":"x","a":1} reports the
  // unknown field, not the unknown type.
  OnlyFields(message, {});
  if (type == "end") return EndFlightInput{};
  if (type == "restart") return RestartInput{};
  if (type == "take_over") return TakeOverInput{};
  throw Refusal{"unknown message type " + Quoted(type)};
}

}  // namespace

ParsedMessage ParseClientMessage(std::string_view text) {
  // Oversized text is refused before any parsing work.
  if (text.size() > kMaxMessageBytes) {
    return {std::nullopt, "message longer than " +
                              std::to_string(kMaxMessageBytes) + " bytes"};
  }
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  const json message = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return {std::nullopt, "not JSON"};
  try {
    return {Read(message), ""};
  } catch (const Refusal& refusal) {
    return {std::nullopt, refusal.why};
  }
}

std::string RoleMessage(bool pilot, bool flight_has_pilot) {
  return json{{"type", "role"},
              {"role", pilot ? "pilot" : "watcher"},
              {"pilot", flight_has_pilot}}
      .dump();
}

std::string ErrorMessage(std::string_view message) {
  // Replaces bytes that are not UTF-8 rather than throwing on them.
  return json{{"type", "error"}, {"message", std::string(message)}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

}  // namespace flight_host::live
