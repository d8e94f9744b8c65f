/*
 * Maps contact slots to ground points. Slots below kTouchdownSlots are the module's touchdown
 * points, classed as wheels or, when raised more than kRetractedRise above their lowest, as
 * retracted airframe. Later slots index the derived airframe. ContactReach takes the largest
 * distance among filled slots.
 */
#include "flight_host/physics/contact_points.h"

#include <algorithm>

namespace flight_host {

std::size_t ContactSlotCount(const Description& d) {
  return kTouchdownSlots + d.airframe.size();
}

ContactPoint ContactPointAt(const Description& d, std::size_t slot) {
  ContactPoint c;
  if (slot >= kTouchdownSlots) {
    // at() throws for a slot past the airframe's size.
    const AirframePoint& a = d.airframe.at(slot - kTouchdownSlots);
    c.kind = ContactPoint::kAirframe;
    c.point = a.point;
    c.name = a.name;
    return c;
  }
  // Without touchdown points these slots stay kNone at the origin.
  if (!d.has_touchdown) return c;
  c.point = d.touchdown[slot];
  // x = 0 counts as right.
  const bool left = c.point.x() < 0.0;
  // With lowest y −1.5 and current y −1.3, the point is 0.2 m up, more than 0.1, so it is
  // retracted.
  if (c.point.y() > d.touchdown_lowest_y[slot] + kRetractedRise) {
    c.kind = ContactPoint::kAirframe;
    c.name = slot == 0 ? "retracted nose wheel"
             : left    ? "retracted left main wheel"
                       : "retracted right main wheel";
  } else {
    c.kind = slot == 0 ? ContactPoint::kNoseWheel : ContactPoint::kMainWheel;
    c.name = slot == 0 ? "nose wheel"
             : left    ? "left main wheel"
                       : "right main wheel";
  }
  return c;
}

double ContactReach(const Description& d) {
  double reach = 0.0;
  for (std::size_t i = 0; i < ContactSlotCount(d); ++i) {
    const ContactPoint c = ContactPointAt(d, i);
    // kNone slots are ignored, so a vessel with no points reaches 0.
    if (c.kind != ContactPoint::kNone) reach = std::max(reach, c.point.norm());
  }
  return reach;
}

}  // namespace flight_host
