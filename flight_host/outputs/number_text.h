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
  // Rounded half away from zero, as llround does, without the call.
  const auto signed_units =
      static_cast<std::int64_t>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
  if (signed_units == 0) {
    *out++ = '0';
    return out;
  }
  if (signed_units < 0) *out++ = '-';
  auto units = static_cast<std::uint64_t>(signed_units < 0 ? -signed_units
                                                           : signed_units);
  // The fraction's trailing zeros are dropped before any digit is made.
  int fraction = decimals;
  while (fraction > 0 && units % 10 == 0) {
    units /= 10;
    --fraction;
  }
  // Digits two at a time, from the right.
  static constexpr char kPairs[] =
      "000102030405060708091011121314151617181920212223242526272829303132333435"
      "36"
      "373839404142434445464748495051525354555657585960616263646566676869707172"
      "73"
      "7475767778798081828384858687888990919293949596979899";
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  while (units >= 100) {
    const auto pair = static_cast<std::size_t>(units % 100) * 2;
    units /= 100;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  }
  if (units >= 10) {
    const auto pair = static_cast<std::size_t>(units) * 2;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  } else {
    *--p = static_cast<char>('0' + units);
  }
  const int count = static_cast<int>(end - p);
  if (fraction == 0) {
    std::memcpy(out, p, static_cast<std::size_t>(count));
    return out + count;
  }
  if (count <= fraction) {
    *out++ = '0';
    *out++ = '.';
    for (int i = count; i < fraction; ++i) *out++ = '0';
    std::memcpy(out, p, static_cast<std::size_t>(count));
    return out + count;
  }
  const int whole = count - fraction;
  std::memcpy(out, p, static_cast<std::size_t>(whole));
  out += whole;
  *out++ = '.';
  std::memcpy(out, p + whole, static_cast<std::size_t>(fraction));
  out += fraction;
  return out;
}

}  // namespace flight_host
