// The host's autopilot: flies a vessel through its control surfaces and
// throttle the way a pilot would, by holding what the scenario asks for.
// It knows the vessel only through what the module declared to the host
// (surfaces, inertia), so it flies any vessel module, if not equally well.
#pragma once

#include <optional>

#include "flight_host/scenario.h"
#include "flight_host/simulated_vessel.h"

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

  // In approach mode, once the wheels are down and the flare is done.
  bool landed() const { return landed_; }

 private:
  enum class Vertical { kNone, kPitch, kClimbRate, kAltitude, kApproach };
  enum class Lateral { kNone, kHeading, kBank };

  void FlyVertical(SimulatedVessel& vessel, double dt);
  void FlyLateral(SimulatedVessel& vessel, double dt);
  void FlySpeed(SimulatedVessel& vessel, double dt);
  void HoldPitch(SimulatedVessel& vessel, double pitch_rad, double dt);
  void HoldClimbRate(SimulatedVessel& vessel, double rate_mps, double dt);

  Vertical vertical_ = Vertical::kNone;
  Lateral lateral_ = Lateral::kNone;
  double pitch_target_ = 0.0;  // rad
  double climb_target_ = 0.0;  // m/s
  double altitude_target_ = 0.0;
  double heading_target_ = 0.0;  // rad
  double bank_target_ = 0.0;     // rad
  std::optional<double> airspeed_;
  AutopilotCommand approach_;
  bool landed_ = false;

  double elevator_trim_ = 0.0;  // the integral part of the elevator
  double aileron_trim_ = 0.0;
  double throttle_trim_ = 0.0;
};

}  // namespace flight_host
