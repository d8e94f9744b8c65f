// The validator's host: answers every query from values a check sets (the
// hostile ones included), hands out handles, keeps the coefficient
// functions, and watches what the module does with the answers. It never
// allocates after a vessel's class capabilities, so a check can count the
// module's own allocations.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "orbiter/host_backend.h"

namespace validator {

constexpr int kMaxVessels = 256;

// The answers the host gives one vessel.
struct Answers {
  double airspeed = 0.0;
  double altitude = 0.0;
  double pitch = 0.0;
  double bank = 0.0;
  double control_level = 0.0;  // every control surface type
  double thruster_level = 0.0;
  bool ground_contact = true;
};

struct VesselWatch {
  Answers answers;
  AirfoilCoeffFunc coefficients[2] = {nullptr, nullptr};
  std::vector<double> animations;  // last state set, by number
  int animations_created = 0;
  int meshes = 0;
  long bounded_violations = 0;  // positions set outside 0..1
  UINT first_violation_animation = 0;
  double first_violation_position = 0.0;
  long non_finite_touchdown = 0;
};

class ProbeBackend final : public orbiter_host::HostBackend {
 public:
  // Animation numbers whose states are positions that must stay in 0..1.
  explicit ProbeBackend(std::vector<unsigned> bounded_animations);

  // Handle of vessel slot `i` (0..kMaxVessels-1); slots are reused.
  OBJHANDLE Handle(int slot) const;
  VesselWatch& Watch(int slot) { return watches_[slot]; }
  // Forgets what slot `slot` recorded, for a new vessel in it.
  void Reset(int slot);

  double time_acceleration = 1.0;
  double focus_heading = 0.0;
  bool honour_time_acceleration = true;  // else requests are ignored

  // ---- HostBackend ----
  int Date2Int(const char* date) override;
  AIRFOILHANDLE CreateAirfoil(OBJHANDLE, AIRFOIL_ORIENTATION, const VECTOR3&,
                              AirfoilCoeffFunc, double, double,
                              double) override;
  CTRLSURFHANDLE CreateControlSurface(OBJHANDLE, AIRCTRL_TYPE, double, double,
                                      const VECTOR3&, int, UINT) override;
  PROPELLANT_HANDLE CreatePropellantResource(OBJHANDLE, double, double,
                                             double) override;
  THRUSTER_HANDLE CreateThruster(OBJHANDLE, const VECTOR3&, const VECTOR3&,
                                 double, PROPELLANT_HANDLE, double, double,
                                 double) override;
  THGROUP_HANDLE CreateThrusterGroup(OBJHANDLE, const THRUSTER_HANDLE*, int,
                                     THGROUP_TYPE) override;
  void SetTouchdownPoints(OBJHANDLE, const VECTOR3&, const VECTOR3&,
                          const VECTOR3&) override;
  double GetThrusterLevel(OBJHANDLE, THRUSTER_HANDLE) override;
  MESHHANDLE LoadMeshGlobal(const char* name) override;
  UINT AddMesh(OBJHANDLE, MESHHANDLE, const VECTOR3*) override;
  UINT CreateAnimation(OBJHANDLE, double) override;
  ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(
      OBJHANDLE, UINT, double, double, const MGROUP_TRANSFORM*,
      ANIMATIONCOMPONENT_HANDLE) override;
  bool SetAnimation(OBJHANDLE, UINT, double) override;
  double GetAirspeed(OBJHANDLE) override;
  double GetAltitude(OBJHANDLE) override;
  double GetPitch(OBJHANDLE) override;
  double GetBank(OBJHANDLE) override;
  double GetControlSurfaceLevel(OBJHANDLE, AIRCTRL_TYPE) override;
  bool GroundContact(OBJHANDLE) override;
  double GetTimeAcceleration() override;
  void SetTimeAcceleration(double) override;
  int GetFocusHeading(double* heading) override;
  double GetInducedDrag(double, double, double) override;

 private:
  VesselWatch* Find(OBJHANDLE vessel);
  void* NextHandle();

  std::vector<unsigned> bounded_;
  std::array<VesselWatch, kMaxVessels> watches_;
  std::array<char, kMaxVessels> slots_{};  // their addresses are the handles
  std::uintptr_t next_handle_ = 0x1000;
};

}  // namespace validator
