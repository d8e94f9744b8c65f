// The host's autopilot: flies a vessel through its control surfaces and
// throttle the way a pilot would, by holding what the scenario asks for.
// It knows the vessel only through what the module declared to the host
// (surfaces, inertia), so it flies any vessel module, if not equally well.
#pragma once

#include <optional>

#include "flight_host/physics/simulated_vessel.h"
#include "flight_host/scenario/scenario.h"

namespace flight_host {

class Autopilot {
 public:
  // Changes the channels the command sets; the others keep their mode.
  void Apply(const AutopilotCommand& command);
  // Manual control of a channel ends its hold.
  void ReleaseVertical() { vertical_ = Vertical::kNone; }
  void ReleaseLateral() { lateral_ = Lateral::kNone; }
  void ReleaseSpeed() { airspeed_.reset(); }

  // Sets the vessel's controls for the next `dt` seconds.
  void Fly(SimulatedVessel& vessel, double dt);

  // In approach or landing mode, once the wheels are down.
  bool landed() const { return landed_; }

 private:
  enum class Vertical {
    kNone,
    kPitch,
    kClimbRate,
    kAltitude,
    kApproach,
    kLand
  };
  enum class Lateral { kNone, kHeading, kBank, kTrack, kFlyTo, kLand };

  void FlyVertical(SimulatedVessel& vessel, double dt);
  void FlyLanding(SimulatedVessel& vessel, double dt);
  void FlyLateral(SimulatedVessel& vessel, double dt);
  void FlySpeed(SimulatedVessel& vessel, double dt);
  void HoldPitch(SimulatedVessel& vessel, double pitch_rad, double dt);
  void HoldClimbRate(SimulatedVessel& vessel, double rate_mps, double dt);
  // The heading (on the ground) or track (in the air) the lateral mode
  // wants now, and whether it is a track.
  double LateralTarget(const SimulatedVessel& vessel, bool* is_track);
  void HoldBank(SimulatedVessel& vessel, double right_bank_rad, double dt);
  void CoordinateTurn(SimulatedVessel& vessel, double dt);

  Vertical vertical_ = Vertical::kNone;
  Lateral lateral_ = Lateral::kNone;
  double pitch_target_ = 0.0;  // rad
  double climb_target_ = 0.0;  // m/s
  double altitude_target_ = 0.0;
  double heading_target_ = 0.0;  // rad
  double bank_target_ = 0.0;     // rad, positive with the right wing down
  double track_target_ = 0.0;    // rad
  Vector3d fly_to_ = Vector3d::Zero();
  bool fly_to_ahead_ = false;  // the point has been ahead since it was set
  std::optional<double> airspeed_;
  AutopilotCommand approach_;
  AutopilotCommand land_;  // its runway and settings
  bool landed_ = false;
  double landed_s_ = 0.0;  // time on the ground since touchdown

  double elevator_trim_ = 0.0;  // the integral part of the elevator
  double aileron_trim_ = 0.0;
  double rudder_trim_ = 0.0;
  double throttle_trim_ = 0.0;
};

}  // namespace flight_host
