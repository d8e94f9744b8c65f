// Where each contact point grips the ground (a tyre's contact patch, or the
// airframe where it lies on the ground): the state behind static friction.
// It belongs to the body's state, kept from step to step.
#pragma once

#include <Eigen/Core>
#include <array>

namespace flight_host {

struct GroundGrip {
  bool held = false;  // false while the point is off the ground
  // The ground point (world frame, y = 0) the contact is pulled back
  // towards.
  Eigen::Vector3d anchor = Eigen::Vector3d::Zero();
};

// The three touchdown points, then the airframe's own points.
constexpr std::size_t kTouchdownSlots = 3;
constexpr std::size_t kAirframeSlots = 5;
constexpr std::size_t kContactSlots = kTouchdownSlots + kAirframeSlots;

// One per contact slot, in their order.
using GroundGrips = std::array<GroundGrip, kContactSlots>;

}  // namespace flight_host
