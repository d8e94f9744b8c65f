#include "flight_host/autopilot.h"

#include <algorithm>
#include <cmath>

#include "flight_host/dynamics.h"

namespace flight_host {
namespace {

constexpr double kDeg = M_PI / 180.0;

// Attitude loops: a second-order response of this natural frequency and
// damping, plus a slow integral that finds the trim.
constexpr double kAttitudeFrequency = 2.0;  // rad/s
constexpr double kAttitudeDamping = 0.9;
constexpr double kTrimRate = 0.4;  // control units per second per radian
constexpr double kMaxPitch = 25.0 * kDeg;
constexpr double kMinPitch = -20.0 * kDeg;
constexpr double kMaxBank = 30.0 * kDeg;
constexpr double kBankPerHeadingError = 1.5;  // rad of bank per rad
constexpr double kClimbGain = 0.01;           // rad of pitch per m/s
constexpr double kAltitudeGain = 0.15;        // m/s per m
constexpr double kMaxAltitudeRate = 15.0;     // m/s
constexpr double kThrottleGain = 0.05;        // per m/s
constexpr double kThrottleTrimRate = 0.02;    // per m/s per second
// On the ground, yaw acceleration asked per unit rudder, per m/s.
constexpr double kSteeringGain = 1.0;
constexpr double kAirborneSpeed = 20.0;  // m/s; below, no flight path
// The flare ends at this fraction of the approach's sink rate.
constexpr double kTouchdownSinkFraction = 0.1;

double WrapAngle(double a) {
  a = std::fmod(a + M_PI, 2.0 * M_PI);
  if (a < 0.0) a += 2.0 * M_PI;
  return a - M_PI;
}

// The control that gives angular acceleration `wanted` (rad/s²) on an axis
// of inertia `inertia` whose control authority is `authority` (N m per
// unit), plus the trim integral.
double ControlFor(double wanted, double inertia, double authority,
                  double trim) {
  if (authority <= 1e-9) return std::clamp(trim, -1.0, 1.0);
  return std::clamp(wanted * inertia / authority + trim, -1.0, 1.0);
}

double Attitude(double error, double rate) {
  return kAttitudeFrequency * kAttitudeFrequency * error -
         2.0 * kAttitudeDamping * kAttitudeFrequency * rate;
}

}  // namespace

void Autopilot::Apply(const AutopilotCommand& c) {
  if (c.off) {
    vertical_ = Vertical::kNone;
    lateral_ = Lateral::kNone;
    airspeed_.reset();
  }
  if (c.pitch_deg) {
    vertical_ = Vertical::kPitch;
    pitch_target_ = *c.pitch_deg * kDeg;
  }
  if (c.climb_rate_mps) {
    vertical_ = Vertical::kClimbRate;
    climb_target_ = *c.climb_rate_mps;
  }
  if (c.altitude_m) {
    vertical_ = Vertical::kAltitude;
    altitude_target_ = *c.altitude_m;
  }
  if (c.heading_deg) {
    lateral_ = Lateral::kHeading;
    heading_target_ = *c.heading_deg * kDeg;
  }
  if (c.bank_deg) {
    lateral_ = Lateral::kBank;
    bank_target_ = *c.bank_deg * kDeg;
  }
  if (c.airspeed_mps) airspeed_ = *c.airspeed_mps;
  if (c.approach) {
    vertical_ = Vertical::kApproach;
    approach_ = c;
    airspeed_ = c.approach_airspeed_mps;
    landed_ = false;
  }
}

void Autopilot::Fly(SimulatedVessel& vessel, double dt) {
  FlyVertical(vessel, dt);
  FlyLateral(vessel, dt);
  FlySpeed(vessel, dt);
}

void Autopilot::HoldPitch(SimulatedVessel& vessel, double pitch_rad,
                          double dt) {
  const Readings& r = vessel.readings;
  const double error =
      std::clamp(pitch_rad, kMinPitch, kMaxPitch) - r.pitch_rad;
  // Nose-up rate: rotation about -x in the vessel frame.
  const double rate = -vessel.body.angular_velocity.x();
  if (!r.ground_contact) {
    elevator_trim_ =
        std::clamp(elevator_trim_ + kTrimRate * error * dt, -1.0, 1.0);
  }
  vessel.controls.elevator =
      ControlFor(Attitude(error, rate), vessel.Inertia().x(),
                 ControlAuthority(vessel).x(), elevator_trim_);
}

void Autopilot::HoldClimbRate(SimulatedVessel& vessel, double rate_mps,
                              double dt) {
  const Readings& r = vessel.readings;
  const double speed = std::max(r.airspeed_mps, kAirborneSpeed);
  const double path =
      std::asin(std::clamp(r.vertical_speed_mps / speed, -1.0, 1.0));
  const double wanted_path = std::asin(std::clamp(rate_mps / speed, -0.9, 0.9));
  // The pitch that flies the wanted path at today's angle of attack, nudged
  // by the remaining error.
  const double pitch = r.pitch_rad - path + wanted_path +
                       kClimbGain * (rate_mps - r.vertical_speed_mps);
  HoldPitch(vessel, pitch, dt);
}

void Autopilot::FlyVertical(SimulatedVessel& vessel, double dt) {
  const Readings& r = vessel.readings;
  switch (vertical_) {
    case Vertical::kNone:
      return;
    case Vertical::kPitch:
      HoldPitch(vessel, pitch_target_, dt);
      return;
    case Vertical::kClimbRate:
      HoldClimbRate(vessel, climb_target_, dt);
      return;
    case Vertical::kAltitude:
      HoldClimbRate(
          vessel,
          std::clamp(kAltitudeGain * (altitude_target_ - r.altitude_m),
                     -kMaxAltitudeRate, kMaxAltitudeRate),
          dt);
      return;
    case Vertical::kApproach: {
      if (r.ground_contact) landed_ = true;
      if (landed_) {
        // Let the nose down and keep it there.
        vessel.controls.elevator = 0.0;
        elevator_trim_ = 0.0;
        airspeed_.reset();
        vessel.controls.throttle = 0.0;
        return;
      }
      const double flare = approach_.flare_height_m;
      double sink = approach_.descent_rate_mps;
      if (r.gear_height_m < flare && flare > 0.0) {
        // Round out: the sink rate falls with the height to a gentle
        // touchdown. The power stays on, holding the speed, until the
        // wheels are down: a heavy canard raises its nose only slowly.
        sink *= std::max(r.gear_height_m / flare, kTouchdownSinkFraction);
      }
      HoldClimbRate(vessel, -sink, dt);
      return;
    }
  }
}

void Autopilot::FlyLateral(SimulatedVessel& vessel, double dt) {
  if (lateral_ == Lateral::kNone) return;
  const Readings& r = vessel.readings;
  const Vector3d& omega = vessel.body.angular_velocity;
  const Vector3d inertia = vessel.Inertia();
  const Vector3d authority = ControlAuthority(vessel);
  const double heading_error = WrapAngle(heading_target_ - r.heading_rad);
  if (r.ground_contact) {
    // Steer with the rudder, gently, since on the ground its effect grows
    // with speed; keep the wings level.
    const double yaw_rate = omega.y();
    const double wanted = Attitude(heading_error, yaw_rate);
    vessel.controls.rudder = std::clamp(
        kSteeringGain * wanted / std::max(r.airspeed_mps, 5.0), -1.0, 1.0);
    vessel.controls.aileron = 0.0;
    aileron_trim_ = 0.0;
    return;
  }
  vessel.controls.rudder = 0.0;
  const double bank = lateral_ == Lateral::kHeading
                          ? std::clamp(kBankPerHeadingError * heading_error,
                                       -kMaxBank, kMaxBank)
                          : bank_target_;
  const double error = bank - r.bank_rad;
  // Rolling right: rotation about -z in the vessel frame.
  const double rate = -omega.z();
  aileron_trim_ = std::clamp(aileron_trim_ + kTrimRate * error * dt, -1.0, 1.0);
  vessel.controls.aileron = ControlFor(Attitude(error, rate), inertia.z(),
                                       authority.z(), aileron_trim_);
}

void Autopilot::FlySpeed(SimulatedVessel& vessel, double dt) {
  if (!airspeed_) return;
  const double error = *airspeed_ - vessel.readings.airspeed_mps;
  throttle_trim_ =
      std::clamp(throttle_trim_ + kThrottleTrimRate * error * dt, 0.0, 1.0);
  vessel.controls.throttle =
      std::clamp(throttle_trim_ + kThrottleGain * error, 0.0, 1.0);
}

}  // namespace flight_host
