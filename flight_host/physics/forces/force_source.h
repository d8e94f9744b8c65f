// A force source: one physical cause of force on the vessel, read from the
// state at the start of an integration step and given as a wrench about the
// centre of mass in the vessel frame. Sources only compute; the step in
// flight_host/dynamics.cpp sums them and integrates.
#pragma once

#include <Eigen/Geometry>

#include "flight_host/physics/atmosphere.h"
#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

struct Wrench {
  Vector3d force = Vector3d::Zero();   // vessel frame, N
  Vector3d torque = Vector3d::Zero();  // about the centre of mass, N m

  // A force `f` applied at `at`, both vessel frame.
  void Add(const Vector3d& f, const Vector3d& at) {
    force += f;
    torque += at.cross(f);
  }
  Wrench& operator+=(const Wrench& w) {
    force += w.force;
    torque += w.torque;
    return *this;
  }
};

// What every source reads, worked out once per step.
struct ForceInputs {
  const SimulatedVessel& vessel;
  Air air;
  Eigen::Matrix3d rotation;  // vessel to world
  Vector3d velocity_body;    // through still air, vessel frame, m/s
  double mass;               // kg
};

ForceInputs InputsOf(const SimulatedVessel& vessel);

using ForceSource = Wrench (*)(const ForceInputs&);

}  // namespace flight_host
