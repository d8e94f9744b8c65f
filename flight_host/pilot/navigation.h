// The guidance laws the autopilot flies by - to a point (with the ground
// geometry beside the runway), onto a runway's extended centreline and down
// its glide path. Angles are radians, clockwise from north; the
// world frame is x east, y up, z north.
#pragma once

#include "flight_host/physics/simulated_vessel.h"
#include "flight_host/scenario/ground_geometry.h"
#include "flight_host/scenario/runway.h"

namespace flight_host {

// The bank the pilot sees: positive with the right wing down. The host's
// bank reading (what GetBank answers) counts the other way.
double RightBank(const Readings& readings);

// The track that brings a vessel at `position` onto the runway's extended
// centreline and along it: the runway's heading, turned towards the line by
// an intercept angle that grows with the distance from it to at most 45°.
double CentrelineTrack(const Runway& runway, const Vector3d& position);

// The height above the ground of a glide path of `slope_rad` that meets the
// runway `aim_m` past its threshold, over the point `position`.
double GlidePathHeight(const Runway& runway, double slope_rad, double aim_m,
                       const Vector3d& position);

}  // namespace flight_host
