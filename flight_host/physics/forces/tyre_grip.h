// Where each touchdown point's tyre grips the ground: the state behind
// static friction. It belongs to the body's state, kept from step to step.
#pragma once

#include <Eigen/Core>
#include <array>

namespace flight_host {

struct TyreGrip {
  bool held = false;  // false while the point is off the ground
  // The ground point (world frame, y = 0) the tyre's contact patch is
  // pulled back towards.
  Eigen::Vector3d anchor = Eigen::Vector3d::Zero();
};

// One per touchdown point, in their order.
using TyreGrips = std::array<TyreGrip, 3>;

}  // namespace flight_host
