// Text from a scenario or a module on its way to the terminal: control
// characters are shown, not obeyed, so a name cannot forge a progress line
// or send escape sequences.
#pragma once

#include <string>

namespace flight_host {

// `text` with every control character written as \xNN: the C0 controls,
// DEL, and the C1 controls as UTF-8 encodes them (which some terminals obey
// like escape sequences).
inline std::string VisibleText(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c1) {
      const auto next = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace flight_host
