// Distances and bearings over the flat ground, read by the scenario's
// triggers and by the pilot's navigation alike. Angles are radians,
// clockwise from north; the world frame is x east, y up, z north.
#pragma once

#include "flight_host/physics/simulated_vessel.h"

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

}  // namespace flight_host
