// Engine and drag inside and outside the flight envelope.
//
// Below 177 m/s and 7000 m the engine may give its full thrust and the drag
// is the aircraft's own; at or beyond either limit the engine gives nothing
// and the drag becomes prohibitive, which holds the aircraft inside.
#include "vessel/flight/flight_envelope.h"

#include "vessel/zelvar.h"

namespace {

constexpr double kAirspeedLimit = 177.0;   // m/s
constexpr double kAltitudeLimit = 7000.0;  // m
constexpr double kThrustInside = 300000.0;

}  // namespace

void CapTimeAcceleration() {
  if (oapiGetTimeAcceleration() > kTimeAccelerationLimit) {
    oapiSetTimeAcceleration(kTimeAccelerationLimit);
  }
}

// Three rules, each asking the host afresh. With both limits reached the
// outside setting is made twice; the rules never leave a call without one.
void Zelvar::ApplyFlightEnvelope() const {
  const auto hold_inside = [this] {
    SetCW(999.0, 999.0, 999.0, 999.0);
    SetThrusterMax0(th_main, 0.0);
  };
  if (GetAirspeed() >= kAirspeedLimit) hold_inside();
  if (GetAltitude() >= kAltitudeLimit) hold_inside();
  if (GetAirspeed() < kAirspeedLimit && GetAltitude() < kAltitudeLimit) {
    SetCW(0.3, 0.3, 0.67, 0.92);
    SetThrusterMax0(th_main, kThrustInside);
  }
}
