// What a live flight does with its pilot's inputs: each applied to the run
// in the order it came, on the simulation thread, between frames.
#pragma once

#include <deque>
#include <optional>

#include "flight_host/flight_run.h"
#include "flight_host/live/messages.h"

namespace flight_host::live {

class PilotInputHandler {
 public:
  explicit PilotInputHandler(FlightRun& run) : run_(run) {}

  // Applies inputs from the front of `inputs` until one ends or restarts
  // the flight; those after it stay in `inputs`, for the flight after a
  // restart.
  void Apply(std::deque<PilotInput>& inputs);

  bool paused() const { return paused_; }
  bool end() const { return end_; }
  bool restart() const { return restart_; }
  // The pilot's last wish for time acceleration; what is flown may be less.
  double requested_time_acceleration() const {
    return requested_time_acceleration_.value_or(run_.time_acceleration());
  }

  void operator()(const KeyInput& key);
  void operator()(const ControlsInput& in);
  void operator()(const TimeAccelerationInput& in);
  void operator()(const PauseInput& in) { paused_ = in.paused; }
  void operator()(const EndFlightInput&) { end_ = true; }
  void operator()(const RestartInput&) { restart_ = true; }
  void operator()(const TakeOverInput&) {}

 private:
  FlightRun& run_;
  bool paused_ = false;
  bool end_ = false;
  bool restart_ = false;
  std::optional<double> requested_time_acceleration_;
};

}  // namespace flight_host::live
