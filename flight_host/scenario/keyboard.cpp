/*
 * Keeps one table of keys, each with a browser code, a scenario name (empty for keys a scenario
 * cannot name) and a scan code, and reads it in both directions. KeyName turns a code into the
 * name a pilot knows, and KeyCode turns a scenario's name or number into a code. Both search the
 * table from the start.
 */
#include "flight_host/scenario/keyboard.h"

#include <cctype>
#include <cstdio>
#include <exception>

namespace flight_host {

const std::vector<KeyboardKey>& KeyboardKeys() {
  // This function-local static is built on the first call and shared by every caller. Its
  // string_view fields point into the string literals written here. Only entries with a scenario
  // name can be found by name; the rest are reached by number.
  static const std::vector<KeyboardKey> kKeys = {
      {"Escape", "", 0x01},
      {"Digit1", "1", 0x02},
      {"Digit2", "2", 0x03},
      {"Digit3", "3", 0x04},
      {"Digit4", "4", 0x05},
      {"Digit5", "5", 0x06},
      {"Digit6", "6", 0x07},
      {"Digit7", "7", 0x08},
      {"Digit8", "8", 0x09},
      {"Digit9", "9", 0x0A},
      {"Digit0", "0", 0x0B},
      {"Minus", "", 0x0C},
      {"Equal", "", 0x0D},
      {"Backspace", "", 0x0E},
      {"Tab", "", 0x0F},
      {"KeyQ", "Q", 0x10},
      {"KeyW", "W", 0x11},
      {"KeyE", "E", 0x12},
      {"KeyR", "R", 0x13},
      {"KeyT", "T", 0x14},
      {"KeyY", "Y", 0x15},
      {"KeyU", "U", 0x16},
      {"KeyI", "I", 0x17},
      {"KeyO", "O", 0x18},
      {"KeyP", "P", 0x19},
      {"BracketLeft", "", 0x1A},
      {"BracketRight", "", 0x1B},
      {"Enter", "", 0x1C},
      {"ControlLeft", "", 0x1D},
      {"KeyA", "A", 0x1E},
      {"KeyS", "S", 0x1F},
      {"KeyD", "D", 0x20},
      {"KeyF", "F", 0x21},
      {"KeyG", "G", 0x22},
      {"KeyH", "H", 0x23},
      {"KeyJ", "J", 0x24},
      {"KeyK", "K", 0x25},
      {"KeyL", "L", 0x26},
      {"Semicolon", "", 0x27},
      {"Quote", "", 0x28},
      {"Backquote", "", 0x29},
      {"ShiftLeft", "", 0x2A},
      {"Backslash", "", 0x2B},
      {"KeyZ", "Z", 0x2C},
      {"KeyX", "X", 0x2D},
      {"KeyC", "C", 0x2E},
      {"KeyV", "V", 0x2F},
      {"KeyB", "B", 0x30},
      {"KeyN", "N", 0x31},
      {"KeyM", "M", 0x32},
      {"Comma", "", 0x33},
      {"Period", "", 0x34},
      {"Slash", "", 0x35},
      {"ShiftRight", "", 0x36},
      {"NumpadMultiply", "", 0x37},
      {"AltLeft", "", 0x38},
      {"Space", "SPACE", 0x39},
      {"CapsLock", "", 0x3A},
      {"F1", "", 0x3B},
      {"F2", "", 0x3C},
      {"F3", "", 0x3D},
      {"F4", "", 0x3E},
      {"F5", "", 0x3F},
      {"F6", "", 0x40},
      {"F7", "", 0x41},
      {"F8", "", 0x42},
      {"F9", "", 0x43},
      {"F10", "", 0x44},
      {"NumLock", "", 0x45},
      {"ScrollLock", "", 0x46},
      {"Numpad7", "", 0x47},
      {"Numpad8", "", 0x48},
      {"Numpad9", "", 0x49},
      {"NumpadSubtract", "", 0x4A},
      {"Numpad4", "", 0x4B},
      {"Numpad5", "", 0x4C},
      {"Numpad6", "", 0x4D},
      {"NumpadAdd", "", 0x4E},
      {"Numpad1", "", 0x4F},
      {"Numpad2", "", 0x50},
      {"Numpad3", "", 0x51},
      {"Numpad0", "", 0x52},
      {"NumpadDecimal", "", 0x53},
      {"F11", "", 0x57},
      {"F12", "", 0x58},
      {"NumpadEnter", "", 0x9C},
      {"ControlRight", "", 0x9D},
      {"NumpadDivide", "", 0xB5},
      {"AltRight", "", 0xB8},
      {"Home", "", 0xC7},
      {"ArrowUp", "", 0xC8},
      {"PageUp", "", 0xC9},
      {"ArrowLeft", "", 0xCB},
      {"ArrowRight", "", 0xCD},
      {"End", "", 0xCF},
      {"ArrowDown", "", 0xD0},
      {"PageDown", "", 0xD1},
      {"Insert", "", 0xD2},
      {"Delete", "", 0xD3},
  };
  return kKeys;
}

std::string KeyName(DWORD code) {
  for (const KeyboardKey& key : KeyboardKeys()) {
    // The first entry with this code and a non-empty scenario name wins. A code that has only an
    // empty name, or is not in the table, falls through to the hex form.
    if (key.scan_code == code && !key.scenario_name.empty()) {
      return std::string(key.scenario_name);
    }
  }
  char text[16];
  // The hex form is uppercase with at least two digits: 0x1C prints as "0x1C" and 0x5 prints as
  // "0x05".
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code));
  return text;
}

std::optional<DWORD> KeyCode(const std::string& name) {
  std::string upper;
  // Names match without regard to case: "g" and "space" become "G" and "SPACE" before the search.
  for (char c : name) {
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (const KeyboardKey& key : KeyboardKeys()) {
    if (!key.scenario_name.empty() && key.scenario_name == upper) {
      return key.scan_code;
    }
  }
  // A name that matches no key is read as a number. Base 0 lets stoul read "0x22" as hex and "34"
  // as decimal, but a single digit such as "0" has already matched a key name above and never gets
  // here. The whole string must be used and the value must be at most 0xFF, so "34x" and "0x100"
  // give nothing. The exceptions stoul throws for non-numbers and overflow are swallowed here.
  try {
    std::size_t used = 0;
    const unsigned long code = std::stoul(name, &used, 0);
    if (used == name.size() && code <= 0xFF) return static_cast<DWORD>(code);
  } catch (const std::exception&) {
  }
  // The scenario reader treats nullopt as an unknown key name and reports it.
  return std::nullopt;
}

}  // namespace flight_host
