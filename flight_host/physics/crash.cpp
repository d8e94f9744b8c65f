/*
 * Judges whether ground contact wrecks a vessel after a step. TouchingNow records which grips are
 * held; the caller takes it before the grips are updated, so JudgeGroundContact can tell a new
 * touch from a lasting one. CauseText turns a cause into the sentence used in summaries.
 */
#include "flight_host/physics/crash.h"

#include <cstdio>

#include "flight_host/physics/contact_points.h"

namespace flight_host {

Touching TouchingNow(const BodyState& body) {
  Touching touching{};
  for (std::size_t i = 0; i < touching.size(); ++i) {
    touching[i] = body.grips[i].held;
  }
  return touching;
}

std::optional<Crash> JudgeGroundContact(const SimulatedVessel& vessel,
                                        const Touching& before) {
  const BodyState& b = vessel.body;
  const Description& d = vessel.description;
  const double speed = b.velocity.norm();
  const double sink = -b.velocity.y();
  // Upside down when the vessel's up axis points below the world horizontal.
  const bool upside_down = (b.orientation * Vector3d::UnitY()).y() < 0.0;
  std::optional<Crash::Cause> cause;
  // Bounded by kContactSlots as well, the size of Touching and of the grips read here.
  for (std::size_t i = 0; i < ContactSlotCount(d) && i < kContactSlots; ++i) {
    if (!b.grips[i].held) continue;
    // Upside down is checked first, then sink rate for a newly touching point only, then a
    // non-wheel point at speed. The first held slot with a cause ends the search. A main wheel
    // first touching at 5 m/s sink gives kSinkRate; the same wheel already held gives none.
    if (upside_down) {
      cause = Crash::kUpsideDown;
    } else if (!before[i] && sink > kCrashSinkRate) {
      cause = Crash::kSinkRate;
    } else if (speed > kScrapeSpeed && !ContactPointAt(d, i).wheel()) {
      cause = Crash::kAirframeAtSpeed;
    }
    if (cause) break;
  }
  if (!cause) return std::nullopt;
  Crash crash;
  crash.cause = *cause;
  crash.speed_mps = speed;
  crash.sink_mps = sink;
  // Lists every held slot, not only the one that gave the cause, e.g. "nose wheel, left main
  // wheel".
  for (std::size_t i = 0; i < ContactSlotCount(d) && i < kContactSlots; ++i) {
    if (!b.grips[i].held) continue;
    if (!crash.touched.empty()) crash.touched += ", ";
    crash.touched += ContactPointAt(d, i).name;
  }
  crash.body = b;
  return crash;
}

std::string CauseText(Crash::Cause cause) {
  char text[64];
  switch (cause) {
    case Crash::kSinkRate:
      std::snprintf(text, sizeof text, "struck sinking faster than %g m/s",
                    kCrashSinkRate);
      return text;
    case Crash::kAirframeAtSpeed:
      std::snprintf(text, sizeof text,
                    "the airframe touched faster than %g m/s", kScrapeSpeed);
      return text;
    case Crash::kUpsideDown:
      return "upside down on the ground";
  }
  // Reached only for a value outside the three causes.
  return "";
}

}  // namespace flight_host
