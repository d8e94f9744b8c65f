// A digest of the host calls a module made, to compare runs by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace validator {

// FNV-1a over call texts.
std::uint64_t Digest(const std::vector<std::string>& texts,
                     std::uint64_t digest = 14695981039346656037ull);
std::string Hex(std::uint64_t value);

}  // namespace validator
