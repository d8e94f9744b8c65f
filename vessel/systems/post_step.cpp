// The body of the host's step loop for one Zelvar.
//
// Every motion advances a fixed amount per call; the time arguments are not
// read. The airspeed is read once, at the start, and that one value decides
// the ground steering, start cue, wheels, nose-wheel centring and propeller
// mesh of this call; the envelope, propeller and instruments ask afresh.
#include "vessel/flight/flight_envelope.h"
#include "vessel/zelvar.h"

namespace {

constexpr double kGroundSteeringMaxSpeed = 65.0;  // m/s

}  // namespace

// clang-format off
void Zelvar::clbkPostStep(double /*simt*/, double /*simdt*/, double /*mjd*/) {
  CapTimeAcceleration();                                        //  1
  const double step_airspeed = GetAirspeed();                   //  2
  ApplyFlightEnvelope();                                        //  3
  if (GroundContact() && step_airspeed <= kGroundSteeringMaxSpeed) {
    ApplyGroundSteering();                                      //  4
  }
  PlaceTouchdownPoints();                                       //  5
  UpdateStartCue(step_airspeed);                                //  6
  SpinMainWheels(step_airspeed);                                //  7
  MoveNoseGear();                                               //  8
  SteerNoseWheel(step_airspeed);                                //  9
  MoveCanopy();                                                 // 10
  ShowPropellerMesh(step_airspeed);                             // 11
  SpinPropeller();                                              // 12
  HoldGroupScale();                                             // 13
  SetInstruments();                                             // 14
  CarryOutRefuel();                                             // 15
  SetAltimeter();                                               // 16
}
// clang-format on
