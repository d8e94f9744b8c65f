/*
 * Fires a vessel's scenario events in order: time triggers are checked here, and the `when` table
 * is left to ConditionsHold.
 */
#include "flight_host/scenario/timeline.h"

#include "flight_host/scenario/triggers.h"

namespace flight_host {

bool EventDue(const Event& e, const TriggerState& s) {
  if (e.at_s && s.t_s < *e.at_s) return false;
  if (e.after_s && s.t_s < s.last_event_s + *e.after_s) return false;
  return ConditionsHold(e.when, *s.vessel);
}

std::vector<const Event*> Timeline::TakeDue(double t_s,
                                            const SimulatedVessel& vessel) {
  std::vector<const Event*> due;
  while (!ended_ && next_ < events_.size() &&
         EventDue(events_[next_], {t_s, last_event_s_, &vessel})) {
    const Event& e = events_[next_++];
    // Later events in this same call measure after_s from this time, so one with after_s 0 can
    // fire in the same step.
    last_event_s_ = t_s;
    if (!e.phase.empty()) phase_ = e.phase;
    if (e.end) ended_ = true;
    due.push_back(&e);
  }
  return due;
}

}  // namespace flight_host
