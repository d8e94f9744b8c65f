// SHA-256, for the hashes a Content-Security-Policy names its scripts by.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace flight_host::live {

std::array<std::uint8_t, 32> Sha256(std::string_view data);

// The digest as base64, as a policy's 'sha256-...' source writes it.
std::string Sha256Base64(std::string_view data);

}  // namespace flight_host::live
