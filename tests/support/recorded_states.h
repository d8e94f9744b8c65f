// Reads values back out of recorded host calls.
#pragma once

#include <string>
#include <vector>

#include "host/recorder/recording_backend.h"

// Animation numbers in the order a Zelvar creates its animations.
enum ZelvarAnimation : UINT {
  kWheels = 0,
  kNoseGear = 1,
  kProp = 6,
  kGroupScale = 7,
  kPitchGauge = 8,
  kCompass = 9,
  kThrottle = 10,
  kAirspeed = 11,
  kAltHundreds = 12,
  kAltThousands = 13,
  kHorizonPitch = 14,
  kHorizonBank = 15,
  kCanopy = 16,
  kNoseSteer = 17,
};

// The states `anim` was set to, in order.
std::vector<double> AnimationStates(const orbiter_host::RecordingBackend& host,
                                    UINT anim);
// The nose touchdown point's height in each SetTouchdownPoints call.
std::vector<double> NoseTouchdownHeights(
    const orbiter_host::RecordingBackend& host);
// How many recorded calls begin with `prefix`.
int CountCalls(const orbiter_host::RecordingBackend& host,
               const std::string& prefix);
// Text of "SetAnimation(anim, state)" as the recorder writes it.
std::string SetAnimationCall(UINT anim, double state);
