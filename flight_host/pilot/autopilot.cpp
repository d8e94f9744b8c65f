#include "flight_host/pilot/autopilot.h"

#include <algorithm>
#include <cmath>

#include "flight_host/physics/atmosphere.h"
#include "flight_host/physics/dynamics.h"
#include "flight_host/pilot/navigation.h"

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
// Turn coordination: the rudder drives the sideslip to zero with this
// second-order response, plus an integral that finds the rudder's trim.
constexpr double kSideslipFrequency = 1.5;  // rad/s
constexpr double kSideslipDamping = 0.9;
constexpr double kRudderTrimRate = 2.0;  // per radian of sideslip per second
// Fly-to: the point counts as reached this close, or when it lies abeam or
// behind within two turn diameters; the vessel then flies on along its track.
constexpr double kArrivalDistance = 200.0;  // m
constexpr double kHeadingOnPoint = 30.0 * kDeg;
// Landing: the glide path is captured with this gain, descending at most
// this much faster than the path; near the ground the bank is limited.
constexpr double kGlidePathGain = 0.15;  // m/s per m above the path
constexpr double kMaxExtraSink = 5.0;    // m/s
constexpr double kLowBankHeight = 30.0;  // m of gear height
constexpr double kLowMaxBank = 5.0 * kDeg;
constexpr double kFlareTouchdownFraction = 0.15;
constexpr double kBrakeDelay = 2.0;  // s after touchdown, the nose wheel down
// On the ground, back to the centreline in about this time.
constexpr double kCentrelineTime = 4.0;      // s
constexpr double kMaxCentrelineAngle = 0.1;  // rad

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
  if (c.track_deg) {
    lateral_ = Lateral::kTrack;
    track_target_ = *c.track_deg * kDeg;
  }
  if (c.fly_to) {
    lateral_ = Lateral::kFlyTo;
    fly_to_ = *c.fly_to;
    fly_to_ahead_ = false;
  }
  if (c.airspeed_mps) airspeed_ = *c.airspeed_mps;
  if (c.approach) {
    vertical_ = Vertical::kApproach;
    approach_ = c;
    airspeed_ = c.approach_airspeed_mps;
    landed_ = false;
  }
  if (c.land) {
    vertical_ = Vertical::kLand;
    lateral_ = Lateral::kLand;
    land_ = c;
    airspeed_ = c.approach_airspeed_mps;
    landed_ = false;
    landed_s_ = 0.0;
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
    case Vertical::kLand:
      FlyLanding(vessel, dt);
      return;
  }
}

void Autopilot::FlyLanding(SimulatedVessel& vessel, double dt) {
  const Readings& r = vessel.readings;
  const Landing& landing = *land_.land;
  if (r.ground_contact && !landed_) {
    landed_ = true;
    landed_s_ = 0.0;
  }
  if (landed_) {
    // Power off, the nose let down, then the brakes.
    landed_s_ += dt;
    vessel.controls.elevator = 0.0;
    elevator_trim_ = 0.0;
    airspeed_.reset();
    vessel.controls.throttle = 0.0;
    if (landed_s_ >= kBrakeDelay) vessel.controls.brakes = 1.0;
    return;
  }
  const double slope = landing.glide_slope_deg * kDeg;
  const double path_sink = r.ground_speed_mps * std::tan(slope);
  const double height = r.gear_height_m;
  const double flare = land_.flare_height_m;
  if (height < flare && flare > 0.0) {
    // The sink rate falls with the height, to a fraction of it at the
    // ground: a touchdown in a few seconds, firm but gentle, not a float.
    const double fraction = kFlareTouchdownFraction +
                            (1.0 - kFlareTouchdownFraction) * height / flare;
    HoldClimbRate(vessel, -path_sink * fraction, dt);
    return;
  }
  // Down the glide path, captured from below by holding the height until it
  // comes, from above by sinking faster.
  const double path_height = GlidePathHeight(
      landing.runway, slope, landing.aim_m, vessel.body.position);
  HoldClimbRate(vessel,
                std::clamp(-path_sink + kGlidePathGain * (path_height - height),
                           -(path_sink + kMaxExtraSink), 0.0),
                dt);
}

double Autopilot::LateralTarget(const SimulatedVessel& vessel, bool* is_track) {
  const Readings& r = vessel.readings;
  const Vector3d& position = vessel.body.position;
  *is_track = true;
  switch (lateral_) {
    case Lateral::kNone:
    case Lateral::kBank:
    case Lateral::kHeading:
      *is_track = false;
      return heading_target_;
    case Lateral::kTrack:
      return track_target_;
    case Lateral::kFlyTo: {
      const double distance = GroundDistance(position, fly_to_);
      const double bearing = Bearing(position, fly_to_);
      const double turn_radius = r.ground_speed_mps * r.ground_speed_mps /
                                 (kGravity * std::tan(kMaxBank));
      const double off = std::fabs(WrapAngle(bearing - Track(vessel)));
      if (off < kHeadingOnPoint) fly_to_ahead_ = true;
      // Once it has been ahead, a point abeam or behind within a few turn
      // radii would only be circled.
      const bool passed =
          fly_to_ahead_ && off > M_PI / 2.0 && distance < 4.0 * turn_radius;
      if (distance < kArrivalDistance || passed) {
        lateral_ = Lateral::kTrack;
        track_target_ = Track(vessel);
        return track_target_;
      }
      return bearing;
    }
    case Lateral::kLand: {
      const Runway& runway = land_.land->runway;
      if (!r.ground_contact) return CentrelineTrack(runway, position);
      // Rolling: back to the centreline in a few seconds.
      const double gain =
          1.0 / (kCentrelineTime * std::max(r.ground_speed_mps, 5.0));
      *is_track = false;
      return runway.heading_rad -
             std::clamp(gain * runway.OffsetRight(position),
                        -kMaxCentrelineAngle, kMaxCentrelineAngle);
    }
  }
  return heading_target_;
}

void Autopilot::FlyLateral(SimulatedVessel& vessel, double dt) {
  if (lateral_ == Lateral::kNone) return;
  const Readings& r = vessel.readings;
  bool is_track = false;
  const double target = LateralTarget(vessel, &is_track);
  if (r.ground_contact) {
    // Steer with the rudder, gently, since on the ground its effect grows
    // with speed; keep the wings level.
    vessel.controls.aileron = 0.0;
    aileron_trim_ = 0.0;
    rudder_trim_ = 0.0;
    if (lateral_ == Lateral::kBank) {
      vessel.controls.rudder = 0.0;
      return;
    }
    const double yaw_rate = vessel.body.angular_velocity.y();
    const double wanted = Attitude(WrapAngle(target - r.heading_rad), yaw_rate);
    vessel.controls.rudder = std::clamp(
        kSteeringGain * wanted / std::max(r.airspeed_mps, 5.0), -1.0, 1.0);
    return;
  }
  double bank = bank_target_;
  if (lateral_ != Lateral::kBank) {
    const double now = is_track ? Track(vessel) : r.heading_rad;
    bank = std::clamp(kBankPerHeadingError * WrapAngle(target - now), -kMaxBank,
                      kMaxBank);
  }
  if (lateral_ == Lateral::kLand && r.gear_height_m < kLowBankHeight) {
    bank = std::clamp(bank, -kLowMaxBank, kLowMaxBank);
  }
  HoldBank(vessel, bank, dt);
  CoordinateTurn(vessel, dt);
}

void Autopilot::HoldBank(SimulatedVessel& vessel, double right_bank_rad,
                         double dt) {
  const double error = right_bank_rad - RightBank(vessel.readings);
  // Rolling right: rotation about -z in the vessel frame.
  const double rate = -vessel.body.angular_velocity.z();
  aileron_trim_ = std::clamp(aileron_trim_ + kTrimRate * error * dt, -1.0, 1.0);
  vessel.controls.aileron =
      ControlFor(Attitude(error, rate), vessel.Inertia().z(),
                 ControlAuthority(vessel).z(), aileron_trim_);
}

// A turn coordinator: the rudder turns the nose into the airflow, so that
// the vessel flies without sideslip and a banked turn turns at
// g tan(bank) / V.
void Autopilot::CoordinateTurn(SimulatedVessel& vessel, double dt) {
  const BodyState& b = vessel.body;
  const Vector3d air = b.orientation.inverse() * b.velocity;
  if (air.z() < kAirborneSpeed) {
    vessel.controls.rudder = 0.0;
    return;
  }
  // Positive when the airflow comes from the left: yaw right to meet it.
  const double sideslip = std::atan2(air.x(), air.z());
  // The yaw rate (about the vessel's y) of a level turn at this bank.
  const double turn_rate =
      kGravity * std::sin(RightBank(vessel.readings)) / air.norm();
  rudder_trim_ =
      std::clamp(rudder_trim_ + kRudderTrimRate * sideslip * dt, -1.0, 1.0);
  // What holds that rate against the rotational drag the module declared,
  // plus the response that turns the nose into the airflow.
  const double thickness =
      AirAt(b.position.y()).density_kgpm3 / kSeaLevelDensity;
  const double wanted =
      vessel.description.rot_drag.y() * thickness * turn_rate +
      kSideslipFrequency * kSideslipFrequency * sideslip -
      2.0 * kSideslipDamping * kSideslipFrequency *
          (b.angular_velocity.y() - turn_rate);
  vessel.controls.rudder = ControlFor(
      wanted, vessel.Inertia().y(), ControlAuthority(vessel).y(), rudder_trim_);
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
