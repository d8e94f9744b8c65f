// Navigation over the flat ground: tracks, bearings and the guidance laws
// the autopilot flies by - to a point, onto a runway's extended centreline
// and down its glide path. Angles are radians, clockwise from north; the
// world frame is x east, y up, z north.
#pragma once

#include "flight_host/runway.h"
#include "flight_host/simulated_vessel.h"

namespace flight_host {

// The angle wrapped into [-pi, pi).
double WrapAngle(double a);

// The direction the vessel moves over the ground; its heading when it
// stands still.
double Track(const SimulatedVessel& vessel);

// The direction from one ground point to another.
double Bearing(const Vector3d& from, const Vector3d& to);

// The distance between two points, measured on the ground.
double GroundDistance(const Vector3d& a, const Vector3d& b);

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
