/*
 * Scans the recording host's call texts for those that begin with a prefix, then counts them or
 * parses the number that follows the prefix. Each prefix ends at a separator, so "SetAnimation(1,
 * " does not also match animation 10. strtod stops at the next comma or parenthesis, so
 * "SetAnimation(7, 0.5)" yields 0.5.
 */
#include "tests/support/recorded_states.h"

#include <cstdlib>

std::vector<double> AnimationStates(const orbiter_host::RecordingBackend& host,
                                    UINT anim) {
  const std::string prefix = "SetAnimation(" + std::to_string(anim) + ", ";
  std::vector<double> states;
  for (const auto& call : host.calls()) {
    if (call.text.rfind(prefix, 0) == 0) {
      states.push_back(std::strtod(call.text.c_str() + prefix.size(), nullptr));
    }
  }
  return states;
}

std::vector<double> NoseTouchdownHeights(
    const orbiter_host::RecordingBackend& host) {
  const std::string prefix = "SetTouchdownPoints((0, ";
  std::vector<double> heights;
  for (const auto& call : host.calls()) {
    if (call.text.rfind(prefix, 0) == 0) {
      heights.push_back(
          std::strtod(call.text.c_str() + prefix.size(), nullptr));
    }
  }
  return heights;
}

int CountCalls(const orbiter_host::RecordingBackend& host,
               const std::string& prefix) {
  int count = 0;
  for (const auto& call : host.calls()) {
    if (call.text.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// Uses the recorder's own number formatting, so an exact comparison with a recorded call can
// succeed.
std::string SetAnimationCall(UINT anim, double state) {
  return "SetAnimation(" + std::to_string(anim) + ", " +
         orbiter_host::FormatNumber(state) + ")";
}
