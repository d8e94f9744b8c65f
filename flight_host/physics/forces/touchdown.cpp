#include "flight_host/physics/forces/touchdown.h"

#include <algorithm>
#include <cmath>

#include "flight_host/physics/contact_points.h"

namespace flight_host {
namespace {

// The grip's damper per newton of load, kContactDamping of critical for
// the mass that load stands for with the grip's spring of 1 / kGripGive per
// newton.
const double kGripDamping =
    2.0 * kContactDamping / std::sqrt(kGravity * kGripGive);  // s/m

// The ground's axes at the vessel: along its heading and across it.
struct GroundAxes {
  Vector3d forward;
  Vector3d right;
};

GroundAxes AxesOf(const Eigen::Matrix3d& rotation) {
  Vector3d forward = rotation.col(2);
  forward.y() = 0.0;
  if (forward.norm() < 1e-9) forward = Vector3d::UnitZ();
  forward.normalize();
  return {forward, Vector3d(forward.z(), 0.0, -forward.x())};
}

// One contact point as the ground sees it.
struct Contact {
  Vector3d point;                        // world, m
  double depth;                          // below the ground, m; <= 0 off it
  Vector3d velocity = Vector3d::Zero();  // world, m/s
  double normal = 0.0;                   // N
  // Friction coefficients along the heading and across it.
  double mu_along = 0.0, mu_across = 0.0;
};

// Each point's spring and damper carry a third of the vessel's mass. A
// retracted wheel keeps its touchdown point's spring: only its friction
// changes as the wheel goes up. A point off the ground has its place and
// depth only.
Contact ContactOf(const ForceInputs& in, std::size_t slot,
                  const ContactPoint& point) {
  const BodyState& b = in.vessel.body;
  const Vector3d& p = point.point;
  Contact c;
  c.point = b.position + in.rotation * p;
  c.depth = -c.point.y();
  if (c.depth <= 0.0) return c;
  const double share = in.mass / 3.0;
  const double sink = slot < kTouchdownSlots ? kStaticSink : kAirframeSink;
  const double stiffness = share * kGravity / sink;
  const double damping = 2.0 * kContactDamping * std::sqrt(stiffness * share);
  c.velocity = b.velocity + in.rotation * b.angular_velocity.cross(p);
  c.normal = std::max(0.0, stiffness * c.depth - damping * c.velocity.y());
  if (!point.wheel()) {
    c.mu_along = c.mu_across = kAirframeFriction;
    return c;
  }
  const double brakes = point.kind == ContactPoint::kMainWheel
                            ? kBrakeFriction * in.vessel.controls.brakes
                            : 0.0;
  c.mu_along = kRollingFriction + brakes;
  c.mu_across = kSideFriction;
  return c;
}

// The contact's stretch from its anchor, in the ground plane.
Vector3d Stretch(const Contact& c, const GroundGrip& grip) {
  if (!grip.held) return Vector3d::Zero();
  Vector3d stretch = c.point - grip.anchor;
  stretch.y() = 0.0;
  return stretch;
}

}  // namespace

Wrench TouchdownWrench(const ForceInputs& in) {
  Wrench w;
  const Description& d = in.vessel.description;
  if (!MayTouchGround(d, in.vessel.body.position.y())) return w;
  const GroundAxes axes = AxesOf(in.rotation);
  for (std::size_t i = 0; i < ContactSlotCount(d); ++i) {
    const ContactPoint point = ContactPointAt(d, i);
    if (point.kind == ContactPoint::kNone) continue;
    const Contact c = ContactOf(in, i, point);
    if (c.depth <= 0.0) continue;
    // The friction coefficient it would take to hold the contact at its
    // anchor, limited to its own: within it the contact holds, beyond it
    // it slides at its limit.
    const Vector3d stretch = Stretch(c, in.vessel.body.grips[i]);
    const auto friction = [&](const Vector3d& axis, double mu) {
      const double needed =
          -stretch.dot(axis) / kGripGive - kGripDamping * c.velocity.dot(axis);
      return c.normal * std::clamp(needed, -mu, mu);
    };
    const Vector3d f = Vector3d::UnitY() * c.normal +
                       axes.forward * friction(axes.forward, c.mu_along) +
                       axes.right * friction(axes.right, c.mu_across);
    w.Add(in.rotation.transpose() * f, point.point);
  }
  return w;
}

void UpdateGroundGrips(SimulatedVessel& vessel) {
  const Description& d = vessel.description;
  if (!MayTouchGround(d, vessel.body.position.y())) {
    for (GroundGrip& grip : vessel.body.grips) grip.held = false;
    return;
  }
  const ForceInputs in = InputsOf(vessel);
  const GroundAxes axes = AxesOf(in.rotation);
  for (std::size_t i = 0; i < vessel.body.grips.size(); ++i) {
    GroundGrip& grip = vessel.body.grips[i];
    const ContactPoint point =
        i < ContactSlotCount(d) ? ContactPointAt(d, i) : ContactPoint();
    if (point.kind == ContactPoint::kNone) {
      grip.held = false;
      continue;
    }
    const Contact c = ContactOf(in, i, point);
    if (c.depth <= 0.0) {
      grip.held = false;
      continue;
    }
    // The spring holds at most mu × its load, which it reaches at a
    // stretch of mu × kGripGive, whatever the load.
    const Vector3d stretch = Stretch(c, grip);
    const auto held = [&](const Vector3d& axis, double mu) {
      return std::clamp(stretch.dot(axis), -mu * kGripGive, mu * kGripGive);
    };
    Vector3d ground_point = c.point;
    ground_point.y() = 0.0;
    grip.anchor = ground_point - axes.forward * held(axes.forward, c.mu_along) -
                  axes.right * held(axes.right, c.mu_across);
    grip.held = true;
  }
}

void GripWhereTheyStand(SimulatedVessel& vessel) {
  for (GroundGrip& grip : vessel.body.grips) grip.held = false;
  UpdateGroundGrips(vessel);
}

}  // namespace flight_host
