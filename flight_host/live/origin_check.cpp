#include "flight_host/live/origin_check.h"

#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <charconv>
#include <string>

namespace flight_host::live {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(c));
  return out;
}

}  // namespace

bool OriginAllowed(std::string_view origin, std::string_view host,
                   unsigned short port) {
  const std::string lower_host = Lower(host);
  if (Lower(origin) != "http://" + lower_host) return false;
  // host is name[:port] or [v6 address][:port].
  std::string_view name = lower_host;
  std::string_view port_text;
  if (!name.empty() && name.front() == '[') {
    const std::size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    port_text = name.substr(close + 1);
    name = name.substr(1, close - 1);
    // Anything after "]" other than a port, as in "[::1]x", is refused.
    if (!port_text.empty() && port_text.front() != ':') return false;
  } else {
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
      port_text = name.substr(colon);
      name = name.substr(0, colon);
    }
  }
  unsigned value = 80;
  if (!port_text.empty()) {
    // Drops the ':' so that only digits reach from_chars, and any trailing text fails the end
    // check.
    port_text.remove_prefix(1);
    const auto [end, error] = std::from_chars(
        port_text.data(), port_text.data() + port_text.size(), value);
    if (error != std::errc() || end != port_text.data() + port_text.size()) {
      return false;
    }
  }
  if (value != port) return false;
  if (name == "localhost") return true;
  boost::system::error_code ec;
  boost::asio::ip::make_address(std::string(name), ec);
  return !ec;
}

}  // namespace flight_host::live
