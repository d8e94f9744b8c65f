// A vessel's timeline: the scenario's events in order, each firing when its
// triggers hold, after the one before it fired.
#pragma once

#include <string>
#include <vector>

#include "flight_host/physics/simulated_vessel.h"
#include "flight_host/scenario/scenario.h"

namespace flight_host {

// What an event's triggers are judged by.
struct TriggerState {
  double t_s = 0.0;
  double last_event_s = 0.0;  // when the event before fired
  const SimulatedVessel* vessel = nullptr;
};

// True when every trigger `event` sets holds.
bool EventDue(const Event& event, const TriggerState& state);

class Timeline {
 public:
  explicit Timeline(const std::vector<Event>& events) : events_(events) {}

  // The events due at `t_s`, in order; they count as fired. None once the
  // timeline has ended.
  std::vector<const Event*> TakeDue(double t_s, const SimulatedVessel& vessel);
  // No event fires after this: the pilot has the controls, or an `end`.
  void End() { ended_ = true; }
  bool ended() const { return ended_; }
  // The phase the last event that named one set, or "".
  const std::string& phase() const { return phase_; }

 private:
  const std::vector<Event>& events_;
  std::size_t next_ = 0;
  double last_event_s_ = 0.0;
  bool ended_ = false;
  std::string phase_;
};

}  // namespace flight_host
