// The cockpit instruments: each maps one host value to its needle's
// animation state. Only the altimeter remembers anything between steps.
#include "vessel/zelvar.h"

namespace {

// Clamps to 0..1, testing the upper bound first.
double ClampHighFirst(double s) {
  if (s > 1.0) return 1.0;
  if (s < 0.0) return 0.0;
  return s;
}

// Clamps to 0..1, testing the lower bound first.
double ClampLowFirst(double s) {
  if (s < 0.0) return 0.0;
  if (s > 1.0) return 1.0;
  return s;
}

constexpr double kSixth = 0.16666666666666666;
constexpr double kAirspeedFullScale = 220.0;  // m/s, one needle turn
constexpr double kInverseAirspeedFullScale = 0.004545454545454545;

// The needle state for one altimeter hand, which makes one turn per
// `metres_per_turn`, and the counter of whole turns it has been set back.
// The counter follows by at most one turn per step, so after a large jump
// in altitude the state lies outside 0..1 for a few steps.
double AltimeterHand(double altitude, double turns_per_metre, double& turns) {
  const double state = altitude * turns_per_metre - turns;
  if (state >= 1.0) turns += 1.0;
  if (state <= 0.0) {
    turns -= 1.0;
    if (turns < 0.0) turns = 0.0;
  }
  return state;
}

}  // namespace

void Zelvar::SetInstruments() {
  SetAnimation(anim_pitch_gauge, ClampHighFirst((GetPitch() + 1.0) * 0.5));

  oapiGetFocusHeading(&focus_heading);
  // Not wrapped: the card's animation repeats beyond one turn.
  SetAnimation(anim_compass, focus_heading * 0.16 + 0.001);

  SetAnimation(anim_horizon_bank, ClampLowFirst((GetBank() + 3.0) * kSixth));
  SetAnimation(anim_horizon_pitch, ClampLowFirst((GetPitch() + 3.0) * kSixth));

  SetAnimation(anim_throttle, GetThrusterLevel(th_main));

  double airspeed = GetAirspeed();
  if (airspeed > kAirspeedFullScale) {
    airspeed = kAirspeedFullScale;
  } else if (airspeed < 0.0) {
    airspeed = 0.0;
  }
  SetAnimation(anim_airspeed, ClampLowFirst((kAirspeedFullScale - airspeed) *
                                            kInverseAirspeedFullScale));
}

void Zelvar::SetAltimeter() {
  const double altitude = GetAltitude();
  const double hundreds = AltimeterHand(altitude, 0.01, alt_hundreds_turns);
  const double thousands = AltimeterHand(altitude, 0.001, alt_thousands_turns);
  SetAnimation(anim_alt_hundreds, hundreds);
  SetAnimation(anim_alt_thousands, thousands);
}
