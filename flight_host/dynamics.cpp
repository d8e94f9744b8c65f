#include "flight_host/dynamics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flight_host/atmosphere.h"

namespace flight_host {
namespace {

// Touchdown points: a spring and damper each, stiff enough that the vessel
// sinks kStaticSink on its points at rest, damped to kContactDamping of
// critical.
constexpr double kStaticSink = 0.04;  // m
constexpr double kContactDamping = 0.7;
constexpr double kRollingFriction = 0.02;
constexpr double kBrakeFriction = 0.7;
constexpr double kSideFriction = 0.8;
// Below this speed at a point, friction fades linearly to zero, so that a
// vessel comes to rest instead of chattering.
constexpr double kFrictionSlip = 0.2;  // m/s

double Saturate(double x) { return std::clamp(x, -1.0, 1.0); }

struct Wrench {
  Vector3d force = Vector3d::Zero();   // vessel frame, N
  Vector3d torque = Vector3d::Zero();  // vessel frame, N m

  void Add(const Vector3d& f, const Vector3d& at) {
    force += f;
    torque += at.cross(f);
  }
};

// Direction of a control surface's force for a positive level. A surface
// hinged about x pushes along y, one hinged about y along x; the sign makes
// positive elevator nose up, positive aileron roll right and positive rudder
// yaw right for surfaces behind the centre of mass.
Vector3d SurfaceDirection(const ControlSurface& s) {
  int axis = s.axis;
  if (axis == AIRCTRL_AXIS_AUTO) {
    if (s.type == AIRCTRL_RUDDER || s.type == AIRCTRL_RUDDERTRIM) {
      axis = AIRCTRL_AXIS_YPOS;
    } else if (s.type == AIRCTRL_AILERON) {
      axis = s.reference.x() >= 0.0 ? AIRCTRL_AXIS_XPOS : AIRCTRL_AXIS_XNEG;
    } else {
      axis = AIRCTRL_AXIS_XPOS;
    }
  }
  switch (axis) {
    case AIRCTRL_AXIS_XPOS:
      return -Vector3d::UnitY();
    case AIRCTRL_AXIS_XNEG:
      return Vector3d::UnitY();
    case AIRCTRL_AXIS_YPOS:
      return -Vector3d::UnitX();
    case AIRCTRL_AXIS_YNEG:
      return Vector3d::UnitX();
    default:
      return Vector3d::Zero();
  }
}

// Lift, drag and moment of one airfoil. `v` is the velocity of its
// reference point through the air, vessel frame.
void AddAirfoil(const Airfoil& a, const Vector3d& v, double density,
                double mach, Wrench& w) {
  const bool vertical = a.orientation == LIFT_VERTICAL;
  // The lift axis (y for the wing, x for the fins) and the plane it spans
  // with z.
  const double normal = vertical ? v.y() : v.x();
  const double in_plane = std::hypot(normal, v.z());
  const double speed = v.norm();
  if (speed <= 0.0) return;
  const double angle = std::atan2(-normal, v.z());
  double cl = 0.0, cm = 0.0, cd = 0.0;
  a.coefficients(angle, mach, 0.0, &cl, &cm, &cd);
  const double q = 0.5 * density * speed * speed;
  if (in_plane > 0.0) {
    const Vector3d lift_direction =
        vertical ? Vector3d(0.0, v.z(), -v.y()) / in_plane
                 : Vector3d(v.z(), 0.0, -v.x()) / in_plane;
    const double q_plane = 0.5 * density * in_plane * in_plane;
    w.Add(lift_direction * (q_plane * a.area_m2 * cl), a.reference);
  }
  w.Add(-v / speed * (q * a.area_m2 * cd), a.reference);
  // Positive cm noses up (wing) or right (fins).
  const double moment = q * a.area_m2 * a.chord_m * cm;
  if (vertical) {
    w.torque.x() -= moment;
  } else {
    w.torque.y() += moment;
  }
}

Wrench AerodynamicWrench(const SimulatedVessel& vessel,
                         const Vector3d& velocity_body, const Air& air) {
  Wrench w;
  const Description& d = vessel.description;
  const Vector3d& omega = vessel.body.angular_velocity;
  const double speed = velocity_body.norm();
  const double mach = speed / air.speed_of_sound_mps;
  for (const Airfoil& a : d.airfoils) {
    AddAirfoil(a, velocity_body + omega.cross(a.reference), air.density_kgpm3,
               mach, w);
  }
  if (speed <= 0.0) return w;
  const double q = 0.5 * air.density_kgpm3 * speed * speed;
  const Vector3d along = velocity_body / speed;
  for (const ControlSurface& s : d.surfaces) {
    w.Add(SurfaceDirection(s) *
              (q * s.area_m2 * s.dcl * vessel.controls.Level(s.type)),
          s.reference);
  }
  for (const DragElement& e : d.drag_elements) {
    const double factor = *e.factor_source;
    w.Add(-along * (q * e.factor_m2 * factor), e.reference);
  }
  // Weathervane moments, scaled by the moment scales: they turn the nose
  // into the airflow.
  w.torque.x() -= d.pitch_moment_scale * q *
                  std::atan2(velocity_body.y(), velocity_body.z());
  w.torque.z() += d.bank_moment_scale * q *
                  std::atan2(velocity_body.x(), velocity_body.z());
  return w;
}

Wrench ThrustWrench(SimulatedVessel& vessel, const Air& air, double dt) {
  Wrench w;
  for (Thruster& t : vessel.description.thrusters) {
    if (t.tank == nullptr || t.tank->mass_kg <= 0.0 || t.level <= 0.0) {
      continue;
    }
    double thrust = t.level * t.max_thrust0_n;
    // With a reference specific impulse, thrust falls linearly with ambient
    // pressure from its vacuum value to the reference value.
    if (t.isp_ref > 0.0 && t.p_ref > 0.0 && t.isp0 > 0.0) {
      const double isp =
          t.isp0 - (t.isp0 - t.isp_ref) * air.pressure_pa / t.p_ref;
      thrust *= std::max(isp, 0.0) / t.isp0;
    }
    if (t.isp0 > 0.0) {
      const double efficiency =
          t.tank->efficiency > 0.0 ? t.tank->efficiency : 1.0;
      const double used =
          std::min(t.level * t.max_thrust0_n / (t.isp0 * efficiency) * dt,
                   t.tank->mass_kg);
      t.tank->mass_kg -= used;
      vessel.propellant_used_kg += used;
    }
    w.Add(t.direction * thrust, t.position);
  }
  return w;
}

// Forces of the touchdown points on the ground, in the world frame, with
// their torque about the centre of mass in the vessel frame.
Wrench GroundWrench(const SimulatedVessel& vessel, Vector3d* world_force) {
  Wrench w;
  *world_force = Vector3d::Zero();
  const Description& d = vessel.description;
  if (!d.has_touchdown) return w;
  const BodyState& b = vessel.body;
  const Eigen::Matrix3d r = b.orientation.toRotationMatrix();
  const double mass = vessel.Mass();
  const double share = mass / 3.0;
  const double stiffness = share * kGravity / kStaticSink;
  const double damping = 2.0 * kContactDamping * std::sqrt(stiffness * share);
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
    const double normal = std::max(0.0, stiffness * depth - damping * v.y());
    const double rolling =
        kRollingFriction +
        (i > 0 ? kBrakeFriction * vessel.controls.brakes : 0.0);
    const Vector3d f =
        Vector3d::UnitY() * normal -
        forward *
            (rolling * normal * Saturate(v.dot(forward) / kFrictionSlip)) -
        right *
            (kSideFriction * normal * Saturate(v.dot(right) / kFrictionSlip));
    *world_force += f;
    w.torque += r.transpose() * arm.cross(f);
  }
  return w;
}

// Quadratic drag along one axis over a step, solved exactly: the speed
// shrinks towards zero but never changes sign, however large the
// coefficient.
double DragDecay(double v, double k, double dt, double mass) {
  return v / (1.0 + k * std::fabs(v) * dt / mass);
}

void Substep(SimulatedVessel& vessel, double dt) {
  BodyState& b = vessel.body;
  const Description& d = vessel.description;
  const Air air = AirAt(b.position.y());
  const Eigen::Matrix3d r = b.orientation.toRotationMatrix();
  const Vector3d velocity_body = r.transpose() * b.velocity;

  Wrench w = AerodynamicWrench(vessel, velocity_body, air);
  const Wrench thrust = ThrustWrench(vessel, air, dt);
  w.force += thrust.force;
  w.torque += thrust.torque;
  for (const auto& [force, point] : vessel.added_forces) w.Add(force, point);
  Vector3d ground_force;
  const Wrench ground = GroundWrench(vessel, &ground_force);
  w.torque += ground.torque;

  const double mass = vessel.Mass();
  const Vector3d acceleration =
      (r * w.force + ground_force) / mass - Vector3d::UnitY() * kGravity;
  b.velocity += acceleration * dt;

  // The airframe's own drag, along each vessel axis.
  Vector3d v = r.transpose() * b.velocity;
  const double half_rho = 0.5 * air.density_kgpm3;
  const double cw_z = v.z() >= 0.0 ? d.cw[0] : d.cw[1];
  v.x() =
      DragDecay(v.x(), half_rho * d.cw[2] * d.cross_sections_m2.x(), dt, mass);
  v.y() =
      DragDecay(v.y(), half_rho * d.cw[3] * d.cross_sections_m2.y(), dt, mass);
  v.z() = DragDecay(v.z(), half_rho * cw_z * d.cross_sections_m2.z(), dt, mass);
  b.velocity = r * v;
  b.position += b.velocity * dt;

  const Vector3d inertia = vessel.Inertia();
  Vector3d& omega = b.angular_velocity;
  const Vector3d gyroscopic = omega.cross(inertia.cwiseProduct(omega));
  omega += (w.torque - gyroscopic).cwiseQuotient(inertia) * dt;
  // Rotational drag: each axis' rate decays at rot_drag per second in
  // sea-level air, in proportion to the density.
  const double thickness = air.density_kgpm3 / kSeaLevelDensity;
  for (int i = 0; i < 3; ++i) {
    omega[i] /= 1.0 + std::max(d.rot_drag[i], 0.0) * thickness * dt;
  }
  const double turn = omega.norm() * dt;
  if (turn > 0.0) {
    b.orientation =
        (b.orientation * Eigen::AngleAxisd(turn, omega.normalized()))
            .normalized();
  }
}

}  // namespace

void Advance(SimulatedVessel& vessel, double dt) {
  if (!(dt > 0.0)) return;
  const int substeps = static_cast<int>(std::ceil(dt / kMaxSubstep));
  const double h = dt / substeps;
  for (Thruster& t : vessel.description.thrusters) {
    if (t.in_main_group)
      t.level = std::clamp(vessel.controls.throttle, 0.0, 1.0);
  }
  for (int i = 0; i < substeps; ++i) Substep(vessel, h);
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
  out.pitch_rad = std::asin(std::clamp(forward.y(), -1.0, 1.0));
  out.bank_rad = std::atan2(right.y(), up.y());
  double heading = std::atan2(forward.x(), forward.z());
  if (heading < 0.0) heading += 2.0 * M_PI;
  out.heading_rad = heading;
  out.ground_contact = false;
  out.gear_height_m = b.position.y();
  const Description& d = vessel.description;
  if (d.has_touchdown) {
    out.gear_height_m = std::numeric_limits<double>::infinity();
    for (const Vector3d& p : d.touchdown) {
      const double height = b.position.y() + (r * p).y();
      out.gear_height_m = std::min(out.gear_height_m, height);
      if (height < 0.0) out.ground_contact = true;
    }
  }
}

const char* NonFiniteQuantity(const SimulatedVessel& vessel) {
  const BodyState& b = vessel.body;
  if (!b.position.allFinite()) return "position";
  if (!b.velocity.allFinite()) return "velocity";
  if (!b.orientation.coeffs().allFinite()) return "orientation";
  if (!b.angular_velocity.allFinite()) return "angular velocity";
  if (!std::isfinite(vessel.Mass())) return "mass";
  return nullptr;
}

Vector3d ControlAuthority(const SimulatedVessel& vessel) {
  const Air air = AirAt(vessel.body.position.y());
  const double speed = vessel.readings.airspeed_mps;
  const double q = 0.5 * air.density_kgpm3 * speed * speed;
  Vector3d authority = Vector3d::Zero();
  for (const ControlSurface& s : vessel.description.surfaces) {
    const Vector3d torque =
        s.reference.cross(SurfaceDirection(s)) * (q * s.area_m2 * s.dcl);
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
  b.position = Vector3d(0.0, -lowest - kStaticSink, 0.0);
  UpdateReadings(vessel);
}

void PlaceInFlight(SimulatedVessel& vessel, double altitude_m,
                   double airspeed_mps, double heading_rad) {
  BodyState& b = vessel.body;
  b.orientation =
      Eigen::Quaterniond(Eigen::AngleAxisd(heading_rad, Vector3d::UnitY()));
  b.position = Vector3d(0.0, altitude_m, 0.0);
  b.velocity = b.orientation * Vector3d(0.0, 0.0, airspeed_mps);
  b.angular_velocity = Vector3d::Zero();
  UpdateReadings(vessel);
}

}  // namespace flight_host
