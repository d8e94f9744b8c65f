/*
 * Fires a vessel's events in order, judging time triggers and the airspeed, altitude,
 * ground-contact and stopped conditions from its readings; TakeDue keeps its place between calls.
 */
#include "flight_host/timeline.h"

namespace flight_host {
namespace {

constexpr double kStoppedSpeed = 0.1;  // m/s

}  // namespace

bool EventDue(const Event& e, const TriggerState& s) {
  const Readings& r = s.vessel->readings;
  const Conditions& w = e.when;
  if (e.at_s && s.t_s < *e.at_s) return false;
  // after_s counts from when the previous event fired, or from 0 before any has: with the last at
  // 40 s, after_s 10 waits until 50 s.
  if (e.after_s && s.t_s < s.last_event_s + *e.after_s) return false;
  if (w.airspeed_above && !(r.airspeed_mps > *w.airspeed_above)) return false;
  if (w.airspeed_below && !(r.airspeed_mps < *w.airspeed_below)) return false;
  if (w.altitude_above && !(r.altitude_m > *w.altitude_above)) return false;
  if (w.altitude_below && !(r.altitude_m < *w.altitude_below)) return false;
  if (w.on_ground && r.ground_contact != *w.on_ground) return false;
  if (w.stopped) {
    const bool stopped = r.ground_contact && r.airspeed_mps < kStoppedSpeed;
    if (stopped != *w.stopped) return false;
  }
  return true;
}

std::vector<const Event*> Timeline::TakeDue(double t_s,
                                            const SimulatedVessel& vessel) {
  std::vector<const Event*> due;
  while (!ended_ && next_ < events_.size() &&
         EventDue(events_[next_], {t_s, last_event_s_, &vessel})) {
    const Event& e = events_[next_++];
    last_event_s_ = t_s;
    if (!e.phase.empty()) phase_ = e.phase;
    if (e.end) ended_ = true;
    due.push_back(&e);
  }
  return due;
}

}  // namespace flight_host
