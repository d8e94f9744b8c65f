// Steering on the ground with the rudder, the nose wheel and the main
// wheels.
#include "vessel/flight/flight_envelope.h"
#include "vessel/zelvar.h"

namespace {

constexpr double kSteeringForcePerMps = 333000.0;  // per unit rudder level
constexpr double kSteeringLeverArm = 0.75;         // m, each side of centre
constexpr double kWheelSpeedClamp = 30.0;          // m/s
constexpr double kWheelRotationPerMps = 1.0 / 300.0;
constexpr double kGearDownBelow = 0.05;
constexpr double kNoseCentringAirspeed = 0.6;  // m/s, in flight

}  // namespace

// Two equal and opposite side forces 1.5 m apart: they yaw the aircraft
// without pushing it sideways. The host's time acceleration would turn the
// couple into a spin, so above the limit it is not applied.
void Zelvar::ApplyGroundSteering() const {
  const double rudder = GetControlSurfaceLevel(AIRCTRL_RUDDER);
  const double airspeed = GetAirspeed();
  const double force = airspeed * rudder * kSteeringForcePerMps;
  if (oapiGetTimeAcceleration() > kTimeAccelerationLimit) return;
  AddForce({force, 0.0, 0.0}, {0.0, 0.0, kSteeringLeverArm});
  AddForce({force * -1.0, 0.0, 0.0}, {0.0, 0.0, -kSteeringLeverArm});
}

// The wheels keep turning in flight but are drawn only while rolling with
// the gear down; the wrap drops the excess over one turn.
void Zelvar::SpinMainWheels(double step_airspeed) {
  if (wheel_rot > 1.0) wheel_rot = 0.0;
  if (step_airspeed > 0.0) {
    const double speed =
        step_airspeed > kWheelSpeedClamp ? kWheelSpeedClamp : step_airspeed;
    wheel_rot += speed * kWheelRotationPerMps;
    if (GroundContact() && gear_pos < kGearDownBelow) {
      SetAnimation(anim_wheels, wheel_rot);
    }
  }
}

// Steers with the rudder while the gear is down on the ground; centres the
// wheel when airborne at speed or on the ground with the gear moving.
void Zelvar::SteerNoseWheel(double step_airspeed) {
  if (!GroundContact() && gear_pos < 1.0 &&
      step_airspeed > kNoseCentringAirspeed) {
    nose_steer_state = 0.5;
    SetAnimation(anim_nose_steer, nose_steer_state);
  }
  if (GroundContact() && gear_pos < kGearDownBelow) {
    nose_steer_state = (GetControlSurfaceLevel(AIRCTRL_RUDDER) + 1.0) * 0.5;
    SetAnimation(anim_nose_steer, nose_steer_state);
  }
  if (GroundContact() && gear_pos > kGearDownBelow) {
    nose_steer_state = 0.5;
    SetAnimation(anim_nose_steer, nose_steer_state);
  }
}
