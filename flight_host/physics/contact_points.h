// Every point where a vessel can meet the ground, by slot: the module's
// three touchdown points first (its wheels: the first the nose wheel, the
// others the main wheels), then the airframe's own points. A touchdown point
// the module has raised well above the lowest it gave it is a wheel
// retracted: the airframe where the wheel went, no longer rolling.
#pragma once

#include <cstddef>

#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

// How far above its lowest a touchdown point has to be raised to count as
// retracted: more than a tyre gives under load.
constexpr double kRetractedRise = 0.1;  // m

struct ContactPoint {
  enum Kind { kNone, kNoseWheel, kMainWheel, kAirframe };
  Kind kind = kNone;                  // kNone: a slot the vessel does not fill
  Vector3d point = Vector3d::Zero();  // vessel frame, m
  const char* name = "";
  bool wheel() const { return kind == kNoseWheel || kind == kMainWheel; }
};

// The slots in use run from 0 to ContactSlotCount() - 1; a vessel without
// touchdown points leaves the first three empty.
std::size_t ContactSlotCount(const Description& description);
ContactPoint ContactPointAt(const Description& description, std::size_t slot);

// The farthest of the contact points from the centre of mass, m.
double ContactReach(const Description& description);

// Whether a vessel this high (its centre of mass above the ground) may
// touch it at all.
inline bool MayTouchGround(const Description& description, double height_m) {
  return height_m <= description.contact_reach_m;
}

}  // namespace flight_host
