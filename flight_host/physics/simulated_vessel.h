// One vessel as the flight host simulates it: what the module declared
// through the host interface, the rigid body's state, and the pilot's
// controls. The physics back end owns these; the vessel's OBJHANDLE is the
// address of its SimulatedVessel.
#pragma once

#include <Eigen/Geometry>
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "flight_host/physics/forces/ground_grip.h"
#include "orbiter/vessel_api.h"

namespace flight_host {

using Eigen::Quaterniond;
using Eigen::Vector3d;

inline Vector3d ToEigen(const VECTOR3& v) { return {v.x, v.y, v.z}; }

struct Airfoil {
  AIRFOIL_ORIENTATION orientation;
  Vector3d reference;
  AirfoilCoeffFunc coefficients;
  double chord_m;
  double area_m2;
  double aspect_ratio;
};

struct ControlSurface {
  AIRCTRL_TYPE type;
  double area_m2;
  double dcl;
  Vector3d reference;
  int axis;
  UINT animation;
};

struct DragElement {
  const double* factor_source;  // the module's double, read at every use
  double factor_m2;
  Vector3d reference;
};

struct Tank {
  double max_mass_kg;
  double mass_kg;
  double efficiency;
};

struct Thruster {
  Vector3d position;
  Vector3d direction;
  double max_thrust0_n;
  Tank* tank;  // may be null: a thruster without propellant gives nothing
  double isp0;
  double isp_ref;
  double p_ref;
  double level = 0.0;
  bool in_main_group = false;
};

// How far full elevator trim turns the elevators, as a share of their
// travel: the trim sets where they rest with the pilot's hands off, as a
// trim tab does, besides the trim surface's own small force.
constexpr double kTrimTravel = 0.5;

// What the pilot (a scenario's timeline or its autopilot) commands.
struct Controls {
  double throttle = 0.0;       // main thruster group, 0..1
  double elevator = 0.0;       // -1..1, positive noses up
  double aileron = 0.0;        // -1..1, positive rolls right
  double rudder = 0.0;         // -1..1, positive yaws right
  double elevator_trim = 0.0;  // -1..1, positive noses up
  double brakes = 0.0;         // 0..1, on every touchdown point but the first

  // The level of the control surfaces of `type`: what the pilot commands.
  double Level(AIRCTRL_TYPE type) const;
  // How far the surfaces of `type` turn, -1..1: their level, and for the
  // elevators the trim's share of their travel besides.
  double Deflection(AIRCTRL_TYPE type) const;
};

// One animation component as the module defined it, copied from the
// transform record it handed over: what a viewer needs to move the parts.
struct AnimationComponent {
  enum Kind { kNone = 0, kRotation = 1, kTranslation = 2, kScaling = 3 };
  UINT animation = 0;
  double first_state = 0.0, last_state = 1.0;
  Kind kind = kNone;  // kNone: the module passed no transform
  UINT mesh = 0;
  std::vector<UINT> groups;
  Vector3d reference = Vector3d::Zero();  // pivot of a rotation or scaling
  // The rotation axis (as given, not normalised), the shift or the factors.
  Vector3d vector = Vector3d::Zero();
  double angle_rad = 0.0;  // rotations only
  int parent = -1;         // index of the parent component, -1 for none
};

// A point where the airframe itself meets the ground, beyond the wheels:
// the host derives these (flight_host/physics/airframe.h).
struct AirframePoint {
  Vector3d point;    // vessel frame, m
  const char* name;  // "nose", "left wing tip", ...
};

// The physical description, as the module set it. Host defaults where the
// module sets nothing.
struct Description {
  double size_m = 1.0;
  double empty_mass_kg = 1000.0;
  // Drag coefficients for motion along +z, -z, x and y.
  std::array<double, 4> cw = {0.0, 0.0, 0.0, 0.0};
  double wing_aspect = 1.0;
  double wing_effectiveness = 1.0;
  Vector3d cross_sections_m2 = Vector3d::Zero();
  Vector3d rot_drag = Vector3d::Zero();
  double pitch_moment_scale = 0.0;
  double bank_moment_scale = 0.0;
  Vector3d pmi_m2 = Vector3d::Ones();
  double trim_scale = 0.0;
  std::array<Vector3d, 3> touchdown = {Vector3d::Zero(), Vector3d::Zero(),
                                       Vector3d::Zero()};
  bool has_touchdown = false;
  // The lowest height the module has given each touchdown point: one it
  // has raised well above that is a wheel retracted.
  std::array<double, 3> touchdown_lowest_y = {
      std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::infinity()};
  // The airframe's own contact points, at most kAirframeSlots, derived from
  // the rest of the description.
  std::vector<AirframePoint> airframe;
  // The farthest any contact point lies from the centre of mass: higher
  // than that, nothing of the vessel touches the ground.
  double contact_reach_m = 0.0;
  // Stable addresses: handles point into these.
  std::deque<Airfoil> airfoils;
  std::deque<ControlSurface> surfaces;
  std::deque<DragElement> drag_elements;
  std::deque<Tank> tanks;
  std::deque<Thruster> thrusters;
  std::deque<std::vector<Thruster*>> thruster_groups;
  std::vector<MESHHANDLE> meshes;
  std::vector<WORD> mesh_visibility;
  // Where each mesh is attached in the vessel frame (zero if none given).
  std::vector<Vector3d> mesh_offsets;
  std::vector<double> animations;          // state of each animation, by number
  std::vector<double> initial_animations;  // as created
  std::vector<AnimationComponent> components;
  std::vector<std::uintptr_t> component_handles;  // one per component
  Vector3d camera_offset = Vector3d::Zero();
  Vector3d camera_direction = Vector3d::UnitZ();
  std::array<double, 4> camera_range = {0.0, 0.0, 0.0, 0.0};
};

// The rigid body. World frame: X east, Y up, Z north, origin on the ground;
// vessel frame: x right, y up, z forward, origin at the centre of mass. Both
// are left-handed; every formula below is written in components, so the
// ordinary cross product serves both consistently.
struct BodyState {
  Vector3d position = Vector3d::Zero();               // world, m
  Vector3d velocity = Vector3d::Zero();               // world, m/s
  Quaterniond orientation = Quaterniond::Identity();  // vessel to world
  Vector3d angular_velocity = Vector3d::Zero();       // vessel frame, rad/s
  GroundGrips grips;  // where the contact points hold the ground
};

// What the host answers the module, refreshed after every advance.
struct Readings {
  double airspeed_mps = 0.0;
  double altitude_m = 0.0;
  double pitch_rad = 0.0;
  double bank_rad = 0.0;
  double heading_rad = 0.0;
  double vertical_speed_mps = 0.0;
  double ground_speed_mps = 0.0;
  double gear_height_m = 0.0;   // lowest touchdown point above the ground
  bool ground_contact = false;  // any contact point, wheel or airframe
};

// How the ground wrecked a vessel, as the host judged it at the step it
// struck (flight_host/physics/crash.h).
struct Crash {
  enum Cause { kSinkRate, kAirframeAtSpeed, kUpsideDown };
  Cause cause = kSinkRate;
  double speed_mps = 0.0;  // the vessel's speed as it struck
  double sink_mps = 0.0;   // how fast it was coming down
  std::string touched;     // the points on the ground: "nose, left wing tip"
  BodyState body;          // the vessel as it struck
};

struct SimulatedVessel {
  std::string name;
  int flight_model = 1;
  Description description;
  BodyState body;
  Controls controls;
  Readings readings;
  // Forces the module added in its last post-step, applied through the next
  // advance: (force, point), vessel frame.
  std::vector<std::pair<Vector3d, Vector3d>> added_forces;
  double propellant_used_kg = 0.0;
  // Set at the first step the ground wrecked it; the physics goes on, and
  // the flight decides what a wreck does.
  std::optional<Crash> crash;

  double Mass() const;
  double FuelMass() const;   // the first tank, the one SetFuelMass sets
  Vector3d Inertia() const;  // principal moments, kg m²
  double MaxThrust() const;  // sum of the main group's ceilings
  double ThrustLevel() const;
};

}  // namespace flight_host
