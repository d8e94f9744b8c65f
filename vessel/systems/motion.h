#pragma once

#include <cstdint>

// A two-way motion between 0.0 and 1.0, as the nose gear and the canopy
// make it: status 0 idle, 1 towards 1.0, 2 (or anything else) towards 0.0.
// Moves `pos` one `increment`; a step past either end stops there and
// makes the motion idle.
inline void AdvanceMotion(std::int32_t& status, double& pos, double increment) {
  if (status == 1) {
    pos += increment;
    if (pos > 1.0) {
      pos = 1.0;
      status = 0;
    }
  } else {
    pos -= increment;
    if (pos < 0.0) {
      pos = 0.0;
      status = 0;
    }
  }
}

// The direction a key press gives a motion: from the position alone, so a
// press during the first half of a travel keeps it going and past the
// middle reverses it.
inline std::int32_t DirectionFromPosition(double pos) {
  return pos > 0.5 ? 2 : 1;
}
