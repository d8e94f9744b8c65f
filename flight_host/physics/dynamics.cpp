/*
 * Advances a vessel through time. Advance sets main-group thrust from the throttle and splits dt
 * into equal substeps no longer than kMaxSubstep. Each substep sums the force sources from one
 * snapshot of inputs, integrates, burns propellant, updates grips and judges crashes. Afterwards,
 * the module's added forces are cleared and readings refreshed. The placing functions reset body
 * state and crash before refreshing readings.
 */
#include "flight_host/physics/dynamics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flight_host/physics/atmosphere.h"
#include "flight_host/physics/contact_points.h"
#include "flight_host/physics/crash.h"
#include "flight_host/physics/forces/airfoils.h"
#include "flight_host/physics/forces/control_surfaces.h"
#include "flight_host/physics/forces/dampers.h"
#include "flight_host/physics/forces/drag_elements.h"
#include "flight_host/physics/forces/force_source.h"
#include "flight_host/physics/forces/gravity.h"
#include "flight_host/physics/forces/module_forces.h"
#include "flight_host/physics/forces/propellant.h"
#include "flight_host/physics/forces/thrust.h"
#include "flight_host/physics/forces/touchdown.h"
#include "flight_host/physics/forces/weathervane.h"

namespace flight_host {
namespace {

// The force sources, summed in this order: the airfoils (wing and fins),
// the control surfaces, the variable drag elements, the weathervane
// moments, the thrusters, the touchdown points on the ground, the forces the
// module added, and gravity. Each reads the state at the start of the step.
constexpr ForceSource kForceSources[] = {
    AirfoilWrench, ControlSurfaceWrench, DragElementWrench, WeathervaneWrench,
    ThrustWrench,  TouchdownWrench,      AddedForceWrench,  GravityWrench};

// Applied in this order to the velocities the sum gave, before the move.
constexpr Damper kDampers[] = {AirframeDrag, RotationalDrag};

// Semi-implicit Euler: the wrench changes the velocities, the dampers slow
// them, and the new velocities move the body.
void Integrate(const ForceInputs& in, const Wrench& w, BodyState& b,
               double dt) {
  // The force is rotated by in.rotation into the world frame, where velocity and position are
  // kept. Torque and angular velocity stay in the vessel frame.
  b.velocity += in.rotation * (w.force / in.mass) * dt;
  const Vector3d inertia = in.vessel.Inertia();
  Vector3d& omega = b.angular_velocity;
  // Euler's equations for a diagonal inertia: ω × (Iω) couples the axes as the body spins.
  const Vector3d gyroscopic = omega.cross(inertia.cwiseProduct(omega));
  omega += (w.torque - gyroscopic).cwiseQuotient(inertia) * dt;

  // Dampers act on the new velocities, so the move below already uses the damped ones.
  for (const Damper damper : kDampers) damper(in, b, dt);

  // Position uses the updated velocity, which makes the scheme semi-implicit.
  b.position += b.velocity * dt;
  const double turn = omega.norm() * dt;
  // A zero turn is skipped, since a zero vector has no direction. Normalising keeps rounding from
  // drifting the quaternion off unit length.
  if (turn > 0.0) {
    b.orientation =
        (b.orientation * Eigen::AngleAxisd(turn, omega.normalized()))
            .normalized();
  }
}

// One step: the sources' sum moves the body; then the state the move leaves
// behind is brought up to date: the propellant burnt over the step, where
// the contact points grip the ground, and whether the ground wrecked it.
void Substep(SimulatedVessel& vessel, double dt) {
  // Taken once, so every source reads the state at the start of the step whatever the order of
  // summing.
  const ForceInputs in = InputsOf(vessel);
  Wrench sum;
  for (const ForceSource source : kForceSources) sum += source(in);
  Integrate(in, sum, vessel.body, dt);
  BurnPropellant(vessel, dt);
  // Taken after the move but before UpdateGroundGrips, so it holds the previous substep's grips.
  const Touching before = TouchingNow(vessel.body);
  UpdateGroundGrips(vessel);
  // Only the first crash is kept; later substeps do not overwrite it.
  if (!vessel.crash) vessel.crash = JudgeGroundContact(vessel, before);
}

}  // namespace

void Advance(SimulatedVessel& vessel, double dt) {
  // Zero, negative and NaN dt do nothing; NaN fails the comparison.
  if (!(dt > 0.0)) return;
  // For dt = 0.02 s: 0.02 × 240 = 4.8, so 5 substeps of 0.004 s each.
  const int substeps = static_cast<int>(std::ceil(dt / kMaxSubstep));
  const double h = dt / substeps;
  // Thrusters outside the main group keep the levels they had.
  for (Thruster& t : vessel.description.thrusters) {
    if (t.in_main_group)
      t.level = std::clamp(vessel.controls.throttle, 0.0, 1.0);
  }
  ShowControlSurfaces(vessel);
  for (int i = 0; i < substeps; ++i) Substep(vessel, h);
  // Added forces act in every substep of this advance, then are dropped, so the module must add
  // them again.
  vessel.added_forces.clear();
  UpdateReadings(vessel);
}

void UpdateReadings(SimulatedVessel& vessel) {
  const BodyState& b = vessel.body;
  Readings& out = vessel.readings;
  const Eigen::Matrix3d r = b.orientation.toRotationMatrix();
  const Vector3d right = r.col(0), up = r.col(1), forward = r.col(2);
  out.airspeed_mps = b.velocity.norm();
  out.altitude_m = b.position.y();
  out.vertical_speed_mps = b.velocity.y();
  out.ground_speed_mps = std::hypot(b.velocity.x(), b.velocity.z());
  // The clamp keeps rounding just past ±1 from making asin NaN.
  out.pitch_rad = std::asin(std::clamp(forward.y(), -1.0, 1.0));
  out.bank_rad = std::atan2(right.y(), up.y());
  double heading = std::atan2(forward.x(), forward.z());
  // Heading runs from +z toward +x and is kept in [0, 2π).
  if (heading < 0.0) heading += 2.0 * M_PI;
  out.heading_rad = heading;
  out.ground_contact = false;
  // Without touchdown points the gear height is the centre's height.
  out.gear_height_m = b.position.y();
  const Description& d = vessel.description;
  if (d.has_touchdown) {
    out.gear_height_m = std::numeric_limits<double>::infinity();
    for (const Vector3d& p : d.touchdown) {
      out.gear_height_m =
          std::min(out.gear_height_m, b.position.y() + (r * p).y());
    }
  }
  // The loop stops at once while the centre is higher than the contact reach.
  for (std::size_t i = 0;
       MayTouchGround(d, b.position.y()) && i < ContactSlotCount(d); ++i) {
    const ContactPoint c = ContactPointAt(d, i);
    // A point counts only below height 0; one exactly at 0 does not.
    if (c.kind != ContactPoint::kNone &&
        b.position.y() + (r * c.point).y() < 0.0)
      out.ground_contact = true;
  }
}

const char* NonFiniteQuantity(const SimulatedVessel& vessel) {
  const BodyState& b = vessel.body;
  if (!b.position.allFinite()) return "position";
  if (!b.velocity.allFinite()) return "velocity";
  if (!b.orientation.coeffs().allFinite()) return "orientation";
  if (!b.angular_velocity.allFinite()) return "angular velocity";
  // The checks' order decides which name is reported when several are non-finite.
  if (!std::isfinite(vessel.Mass())) return "mass";
  return nullptr;
}

Vector3d ControlAuthority(const SimulatedVessel& vessel) {
  const Air air = AirAt(vessel.body.position.y());
  const double speed = vessel.readings.airspeed_mps;
  // Dynamic pressure: at 1.225 kg/m³ and 50 m/s, q = 0.5 × 1.225 × 2500 ≈ 1531 Pa.
  const double q = 0.5 * air.density_kgpm3 * speed * speed;
  Vector3d authority = Vector3d::Zero();
  for (const ControlSurface& s : vessel.description.surfaces) {
    const Vector3d torque =
        s.reference.cross(SurfaceDirection(s)) * (q * s.area_m2 * s.dcl);
    // Magnitudes are summed per axis, so surfaces turning opposite ways do not cancel.
    if (s.type == AIRCTRL_ELEVATOR) authority.x() += std::fabs(torque.x());
    if (s.type == AIRCTRL_AILERON) authority.z() += std::fabs(torque.z());
    if (s.type == AIRCTRL_RUDDER) authority.y() += std::fabs(torque.y());
  }
  return authority;
}

void PlaceOnGround(SimulatedVessel& vessel, double heading_rad) {
  BodyState& b = vessel.body;
  const Description& d = vessel.description;
  const Eigen::Quaterniond yaw(
      Eigen::AngleAxisd(heading_rad, Vector3d::UnitY()));
  Eigen::Quaterniond level = Eigen::Quaterniond::Identity();
  if (d.has_touchdown) {
    // Rest the plane of the three points on the ground.
    Vector3d normal = (d.touchdown[1] - d.touchdown[0])
                          .cross(d.touchdown[2] - d.touchdown[0]);
    if (normal.y() < 0.0) normal = -normal;
    if (normal.norm() > 0.0) {
      level = Eigen::Quaterniond::FromTwoVectors(normal.normalized(),
                                                 Vector3d::UnitY());
    }
  }
  // Levelling applies in the vessel frame first, then the yaw about the world vertical.
  b.orientation = (yaw * level).normalized();
  b.velocity = Vector3d::Zero();
  b.angular_velocity = Vector3d::Zero();
  double lowest = 0.0;
  if (d.has_touchdown) {
    lowest = std::numeric_limits<double>::infinity();
    for (const Vector3d& p : d.touchdown) {
      lowest = std::min(lowest, (b.orientation * p).y());
    }
  }
  // Puts the lowest touchdown point kStaticSink below height 0. Without touchdown points, the
  // centre itself sits there.
  b.position = Vector3d(0.0, -lowest - kStaticSink, 0.0);
  vessel.crash.reset();
  // Grips are set after the pose is final, so they match where the points now stand.
  GripWhereTheyStand(vessel);
  UpdateReadings(vessel);
}

void PlaceInFlight(SimulatedVessel& vessel, double altitude_m,
                   double airspeed_mps, double heading_rad) {
  BodyState& b = vessel.body;
  b.orientation =
      Eigen::Quaterniond(Eigen::AngleAxisd(heading_rad, Vector3d::UnitY()));
  b.position = Vector3d(0.0, altitude_m, 0.0);
  // Level flight along the heading's forward axis.
  b.velocity = b.orientation * Vector3d(0.0, 0.0, airspeed_mps);
  b.angular_velocity = Vector3d::Zero();
  // Fresh grips: in the air nothing holds the ground.
  b.grips = GroundGrips();
  vessel.crash.reset();
  UpdateReadings(vessel);
}

}  // namespace flight_host
