#include "flight_host/live/pilot_inputs.h"

#include <cmath>
#include <variant>

namespace flight_host::live {
namespace {

// A controls message that moves a control by more than this takes the
// vessel from its timeline and autopilot; a smaller difference is the page
// rounding what the host flies with, not a pilot's hand.
constexpr double kTakeOverMargin = 0.02;

}  // namespace

void PilotInputHandler::Apply(std::deque<PilotInput>& inputs) {
  while (!inputs.empty() && !end_ && !restart_) {
    const PilotInput input = std::move(inputs.front());
    inputs.pop_front();
    std::visit(*this, input);
  }
}

void PilotInputHandler::operator()(const KeyInput& key) {
  run_.Key(0, static_cast<DWORD>(key.code), key.down);
}

void PilotInputHandler::operator()(const ControlsInput& in) {
  Controls& c = run_.controls(0);
  const auto moves = [](const std::optional<double>& wanted, double now) {
    return wanted && std::fabs(*wanted - now) > kTakeOverMargin;
  };
  const bool taking =
      moves(in.elevator, c.elevator) || moves(in.aileron, c.aileron) ||
      moves(in.rudder, c.rudder) || moves(in.throttle, c.throttle) ||
      moves(in.brakes, c.brakes) || moves(in.elevator_trim, c.elevator_trim);
  const bool pilot_has_taken_over = run_.vessel(0).timeline.ended();
  if (!pilot_has_taken_over && !taking) return;
  if (!pilot_has_taken_over) run_.TakeControls(0);
  if (in.elevator) c.elevator = *in.elevator;
  if (in.aileron) c.aileron = *in.aileron;
  if (in.rudder) c.rudder = *in.rudder;
  if (in.throttle) c.throttle = *in.throttle;
  if (in.brakes) c.brakes = *in.brakes;
  if (in.elevator_trim) c.elevator_trim = *in.elevator_trim;
}

// A request is the pilot's wish, made once: asked again while a module's
// cap holds it down, it would fly a frame at the asked rate before every
// cap. It goes to the host when it changes, or when something other than
// the module (the timeline) has set the acceleration since.
void PilotInputHandler::operator()(const TimeAccelerationInput& in) {
  using SetBy = FlightRun::TimeAccelerationSetBy;
  const bool changed = requested_time_acceleration_ != in.value;
  requested_time_acceleration_ = in.value;
  if (changed || run_.time_acceleration_set_by() != SetBy::kModule) {
    run_.RequestTimeAcceleration(in.value);
  }
}

}  // namespace flight_host::live
