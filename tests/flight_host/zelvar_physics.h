// The built Zelvar module flown by the physics back end: the module declares
// itself through the host interface and its post-step runs every frame, as
// in a flight.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "flight_host/physics/atmosphere.h"
#include "flight_host/physics/dynamics.h"
#include "flight_host/physics/physics_backend.h"
#include "host/hosting/vessel_module.h"

namespace flight_host {

constexpr double kDeg = M_PI / 180.0;

// Attitudes, vessel to world, heading north. In these left-handed frames a
// positive rotation about x lowers the nose and one about z raises the right
// wing.
inline Quaterniond Attitude(double pitch_up_deg, double bank_right_deg) {
  return Quaterniond(
      Eigen::AngleAxisd(-pitch_up_deg * kDeg, Vector3d::UnitX()) *
      Eigen::AngleAxisd(-bank_right_deg * kDeg, Vector3d::UnitZ()));
}

// Installs a back end for the life of a test, before any module loads.
class InstalledBackend {
 public:
  explicit InstalledBackend(orbiter_host::HostBackend& backend) {
    orbiter_host::InstallHostBackend(&backend);
  }
  ~InstalledBackend() { orbiter_host::InstallHostBackend(nullptr); }
};

class ZelvarPhysicsTest : public ::testing::Test {
 protected:
  ZelvarPhysicsTest()
      : installed_(host_),
        module_(ZELVAR_MODULE_DIR "/Zelvar.so"),
        body_(host_.AddVessel("Zelvar")),
        vessel_(module_.Create(PhysicsBackend::HandleOf(body_), 1)) {
    vessel_->clbkSetClassCaps(nullptr);
  }
  ~ZelvarPhysicsTest() override { module_.Destroy(vessel_); }

  // Frames of `dt` seconds, each an advance and the module's post-step, as
  // the host flies; `t_` keeps the simulated time.
  void Fly(double seconds, double dt = 1.0 / 60.0) {
    for (long i = 0; i < std::lround(seconds / dt); ++i) {
      Advance(body_, dt);
      t_ += dt;
      vessel_->clbkPostStep(t_, dt, 51000.0 + t_ / 86400.0);
    }
  }
  double Weight() const { return body_.Mass() * kGravity; }

  PhysicsBackend host_;
  InstalledBackend installed_;
  hosting::VesselModule module_;
  SimulatedVessel& body_;
  VESSEL2* vessel_;
  double t_ = 0.0;
};

}  // namespace flight_host
