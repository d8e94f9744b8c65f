/*
 * Folds call texts into a 64-bit FNV-1a value, which can be chained by passing an earlier digest,
 * and prints digests as 16 hex digits.
 */
#include "validator/digest.h"

#include <cstdio>

namespace validator {

std::uint64_t Digest(const std::vector<std::string>& texts,
                     std::uint64_t digest) {
  for (const std::string& text : texts) {
    for (unsigned char c : text) {
      digest = (digest ^ c) * 1099511628211ull;
    }
    // The byte after each text keeps {"ab","c"} apart from {"a","bc"}.
    digest = (digest ^ '\n') * 1099511628211ull;
  }
  return digest;
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(value));
  return text;
}

}  // namespace validator
