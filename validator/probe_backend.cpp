/*
 * Gives each vessel slot a handle that is the address of one byte in slots_, and maps any handle
 * back to that slot's VesselWatch by its offset. Queries answer from the watch's Answers, or with
 * 0 and false for a handle outside the slots. Creation calls take fresh numbers from one shared
 * counter. The watch records what the module sets: coefficient functions, animation states,
 * out-of-range positions, mesh and animation counts, and non-finite touchdown points.
 */
#include "validator/probe_backend.h"

#include <algorithm>
#include <cmath>

#include "common/date_int.h"

namespace validator {

ProbeBackend::ProbeBackend(std::vector<unsigned> bounded_animations)
    : bounded_(std::move(bounded_animations)) {}

OBJHANDLE ProbeBackend::Handle(int slot) const {
  // Slot i gives slots_.data() + i, which Find turns back into watches_[i]; slot must be
  // 0..kMaxVessels-1.
  return reinterpret_cast<OBJHANDLE>(const_cast<char*>(&slots_[slot]));
}

void ProbeBackend::Reset(int slot) {
  // The slot's answers are left as they were; a check sets them through Watch.
  VesselWatch& w = watches_[slot];
  w.coefficients[0] = w.coefficients[1] = nullptr;
  w.animations.clear();
  w.animations_created = 0;
  w.meshes = 0;
  w.bounded_violations = 0;
  w.first_violation_animation = 0;
  w.first_violation_position = 0.0;
  w.non_finite_touchdown = 0;
}

VesselWatch* ProbeBackend::Find(OBJHANDLE vessel) {
  const char* p = reinterpret_cast<const char*>(vessel);
  // Handles from NextHandle and any foreign pointer fall outside the array and give nullptr, so
  // every query below treats them as an unknown vessel.
  if (p < slots_.data() || p >= slots_.data() + slots_.size()) return nullptr;
  return &watches_[p - slots_.data()];
}

void* ProbeBackend::NextHandle() {
  // The counter is advanced before use, so the first handle is 0x1010, then 0x1020; handles are
  // never reused and share one sequence across all vessels and kinds.
  next_handle_ += 0x10;
  return reinterpret_cast<void*>(next_handle_);
}

// The version a module reports is the one a flight host shows for it.
int ProbeBackend::Date2Int(const char* date) { return DateInt(date); }

AIRFOILHANDLE ProbeBackend::CreateAirfoil(OBJHANDLE v, AIRFOIL_ORIENTATION o,
                                          const VECTOR3&, AirfoilCoeffFunc f,
                                          double, double, double) {
  // LIFT_VERTICAL goes to entry 0 and every other orientation to entry 1; a second airfoil of the
  // same orientation replaces the first. A handle is returned even for an unknown vessel.
  if (VesselWatch* w = Find(v)) w->coefficients[o == LIFT_VERTICAL ? 0 : 1] = f;
  return static_cast<AIRFOILHANDLE>(NextHandle());
}
CTRLSURFHANDLE ProbeBackend::CreateControlSurface(OBJHANDLE, AIRCTRL_TYPE,
                                                  double, double,
                                                  const VECTOR3&, int, UINT) {
  return static_cast<CTRLSURFHANDLE>(NextHandle());
}
PROPELLANT_HANDLE ProbeBackend::CreatePropellantResource(OBJHANDLE, double,
                                                         double, double) {
  return static_cast<PROPELLANT_HANDLE>(NextHandle());
}
THRUSTER_HANDLE ProbeBackend::CreateThruster(OBJHANDLE, const VECTOR3&,
                                             const VECTOR3&, double,
                                             PROPELLANT_HANDLE, double, double,
                                             double) {
  return static_cast<THRUSTER_HANDLE>(NextHandle());
}
THGROUP_HANDLE ProbeBackend::CreateThrusterGroup(OBJHANDLE,
                                                 const THRUSTER_HANDLE*, int,
                                                 THGROUP_TYPE) {
  return static_cast<THGROUP_HANDLE>(NextHandle());
}

void ProbeBackend::SetTouchdownPoints(OBJHANDLE v, const VECTOR3& a,
                                      const VECTOR3& b, const VECTOR3& c) {
  VesselWatch* w = Find(v);
  if (w == nullptr) return;
  // One count per point with any non-finite coordinate, so one call adds at most three.
  for (const VECTOR3* p : {&a, &b, &c}) {
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) {
      ++w->non_finite_touchdown;
    }
  }
}

double ProbeBackend::GetThrusterLevel(OBJHANDLE v, THRUSTER_HANDLE) {
  VesselWatch* w = Find(v);
  return w != nullptr ? w->answers.thruster_level : 0.0;
}

MESHHANDLE ProbeBackend::LoadMeshGlobal(const char*) {
  return static_cast<MESHHANDLE>(NextHandle());
}
UINT ProbeBackend::AddMesh(OBJHANDLE v, MESHHANDLE, const VECTOR3*) {
  VesselWatch* w = Find(v);
  // Meshes are numbered 0, 1, 2 in the order added; an unknown vessel also gets 0, without
  // counting.
  return w != nullptr ? static_cast<UINT>(w->meshes++) : 0;
}

UINT ProbeBackend::CreateAnimation(OBJHANDLE v, double state) {
  VesselWatch* w = Find(v);
  if (w == nullptr) return 0;
  // Room for every animation is made here, before the first step.
  w->animations.push_back(state);
  // Numbers follow creation order from 0 and so match the index into animations.
  return static_cast<UINT>(w->animations_created++);
}
ANIMATIONCOMPONENT_HANDLE ProbeBackend::AddAnimationComponent(
    OBJHANDLE, UINT, double, double, const MGROUP_TRANSFORM*,
    ANIMATIONCOMPONENT_HANDLE) {
  return static_cast<ANIMATIONCOMPONENT_HANDLE>(NextHandle());
}

bool ProbeBackend::SetAnimation(OBJHANDLE v, UINT anim, double state) {
  VesselWatch* w = Find(v);
  // Only numbers already created are accepted; the false return is the only trace of a bad number.
  if (w == nullptr || anim >= w->animations.size()) return false;
  w->animations[anim] = state;
  // The negated test counts NaN as out of range too. For animation 16 set to 1.2 then -0.3,
  // bounded_violations becomes 2 and the first violation stays 16 at 1.2.
  if (std::find(bounded_.begin(), bounded_.end(), anim) != bounded_.end() &&
      !(state >= 0.0 && state <= 1.0)) {
    if (w->bounded_violations++ == 0) {
      w->first_violation_animation = anim;
      w->first_violation_position = state;
    }
  }
  return true;
}

double ProbeBackend::GetAirspeed(OBJHANDLE v) {
  VesselWatch* w = Find(v);
  return w != nullptr ? w->answers.airspeed : 0.0;
}
double ProbeBackend::GetAltitude(OBJHANDLE v) {
  VesselWatch* w = Find(v);
  return w != nullptr ? w->answers.altitude : 0.0;
}
double ProbeBackend::GetPitch(OBJHANDLE v) {
  VesselWatch* w = Find(v);
  return w != nullptr ? w->answers.pitch : 0.0;
}
double ProbeBackend::GetBank(OBJHANDLE v) {
  VesselWatch* w = Find(v);
  return w != nullptr ? w->answers.bank : 0.0;
}
double ProbeBackend::GetControlSurfaceLevel(OBJHANDLE v, AIRCTRL_TYPE) {
  VesselWatch* w = Find(v);
  return w != nullptr ? w->answers.control_level : 0.0;
}
bool ProbeBackend::GroundContact(OBJHANDLE v) {
  VesselWatch* w = Find(v);
  return w != nullptr && w->answers.ground_contact;
}

double ProbeBackend::GetTimeAcceleration() { return time_acceleration; }
void ProbeBackend::SetTimeAcceleration(double acceleration) {
  // When not honoured, the check's value stays and the module keeps reading it.
  if (honour_time_acceleration) time_acceleration = acceleration;
}
int ProbeBackend::GetFocusHeading(double* heading) {
  if (heading != nullptr) *heading = focus_heading;
  // Always reports success; a null pointer is simply not written.
  return 1;
}
double ProbeBackend::GetInducedDrag(double cl, double aspect, double eff) {
  return orbiter_host::InducedDragCoefficient(cl, aspect, eff);
}

}  // namespace validator
