/*
 * Computes the ground's push on each touchdown point that has sunk below height zero, as a
 * spring-damper normal force with rolling, brake and side friction, and sums them into one
 * body-frame wrench.
 */
#include "flight_host/forces/touchdown.h"

#include <algorithm>
#include <cmath>

namespace flight_host {
namespace {

constexpr double kContactDamping = 0.7;
constexpr double kRollingFriction = 0.02;
constexpr double kBrakeFriction = 0.7;
constexpr double kSideFriction = 0.8;
constexpr double kFrictionSlip = 0.2;  // m/s

double Saturate(double x) { return std::clamp(x, -1.0, 1.0); }

}  // namespace

Wrench TouchdownWrench(const ForceInputs& in) {
  Wrench w;
  const SimulatedVessel& vessel = in.vessel;
  const Description& d = vessel.description;
  if (!d.has_touchdown) return w;
  const BodyState& b = vessel.body;
  const Eigen::Matrix3d& r = in.rotation;
  // Each point carries a third of the mass, so stiffness is set so that at rest each sinks
  // kStaticSink; damping is 0.7 of critical.
  const double share = in.mass / 3.0;
  const double stiffness = share * kGravity / kStaticSink;
  const double damping = 2.0 * kContactDamping * std::sqrt(stiffness * share);
  // Friction directions are the nose projected flat; a vertical nose falls back to world z.
  Vector3d forward = r.col(2);
  forward.y() = 0.0;
  if (forward.norm() < 1e-9) forward = Vector3d::UnitZ();
  forward.normalize();
  const Vector3d right(forward.z(), 0.0, -forward.x());
  for (std::size_t i = 0; i < d.touchdown.size(); ++i) {
    const Vector3d arm = r * d.touchdown[i];
    const double depth = -(b.position.y() + arm.y());
    if (depth <= 0.0) continue;
    const Vector3d v =
        b.velocity + r * b.angular_velocity.cross(d.touchdown[i]);
    // Clamped at zero so the ground pushes but never pulls.
    const double normal = std::max(0.0, stiffness * depth - damping * v.y());
    // Brakes act on every point but the first.
    const double rolling =
        kRollingFriction +
        (i > 0 ? kBrakeFriction * vessel.controls.brakes : 0.0);
    // Friction grows linearly with slip up to 0.2 m/s, then saturates: 0.1 m/s forward gives half
    // the rolling force.
    const Vector3d f =
        Vector3d::UnitY() * normal -
        forward *
            (rolling * normal * Saturate(v.dot(forward) / kFrictionSlip)) -
        right *
            (kSideFriction * normal * Saturate(v.dot(right) / kFrictionSlip));
    w.Add(r.transpose() * f, d.touchdown[i]);
  }
  return w;
}

}  // namespace flight_host
