// Numbers as text for the host's outputs: fixed decimals with trailing
// zeros dropped, the shortest text that keeps what the output needs.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace flight_host {

// Room one number may take.
constexpr int kMaxNumberText = 32;

// Writes `value` at `out` with at most `decimals` (0..9) decimals and
// returns the end. Telemetry writes millions of these: values that fit are
// formatted as scaled integers, several times faster than a general float
// conversion; others (huge, non-finite) fall back to the shortest exact
// text ("inf" and "nan" included). `out` must have kMaxNumberText bytes.
inline char* WriteNumber(char* out, double value, int decimals) {
  static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                      1e5, 1e6, 1e7, 1e8, 1e9};
  const double scaled = value * kScale[decimals];
  if (!(std::fabs(scaled) < 9e15)) {
    return std::to_chars(out, out + kMaxNumberText, value).ptr;
  }
  std::int64_t units = std::llround(scaled);
  if (units < 0) {
    *out++ = '-';
    units = -units;
  }
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  while (n <= decimals) digits[n++] = '0';
  // Trailing zeros of the fraction are dropped.
  int last = 0;
  while (last < decimals && digits[last] == '0') ++last;
  for (int i = n - 1; i >= decimals; --i) *out++ = digits[i];
  if (last < decimals) {
    *out++ = '.';
    for (int i = decimals - 1; i >= last; --i) *out++ = digits[i];
  }
  return out;
}

}  // namespace flight_host
