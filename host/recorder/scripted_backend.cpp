/*
 * Answers host calls from values a test sets instead of from a simulation: creation calls hand out
 * fresh made-up handles, mesh loads are cached by name, and per-vessel queries read VesselAnswers,
 * while time acceleration and focus heading come from fields of the back end itself. A vessel gets
 * a record through NewVessel or Answers; queries about any other handle read one shared default
 * instead of creating a record. No creation call looks at its arguments.
 */
#include "host/recorder/scripted_backend.h"

namespace orbiter_host {

// Successive calls return addresses 0x10 apart, so handles from one back end differ from each
// other.
void* ScriptedBackend::NewHandle() {
  void* handle = reinterpret_cast<void*>(next_handle_);
  next_handle_ += 0x10;
  return handle;
}

OBJHANDLE ScriptedBackend::NewVessel() {
  auto* vessel = static_cast<OBJHANDLE>(NewHandle());
  // Inserting the empty record now makes the vessel known to Find and GetAirspeed.
  vessels_[vessel];
  return vessel;
}

VesselAnswers& ScriptedBackend::Answers(OBJHANDLE vessel) {
  // operator[] creates the record for an unseen handle, so setting answers also registers the
  // vessel.
  return vessels_[vessel].answers;
}

const VesselAnswers& ScriptedBackend::Find(OBJHANDLE vessel) const {
  // The shared default is const and static, so a query about an unknown vessel neither creates nor
  // changes anything.
  static const VesselAnswers unknown_vessel;
  const auto found = vessels_.find(vessel);
  return found != vessels_.end() ? found->second.answers : unknown_vessel;
}

AIRFOILHANDLE ScriptedBackend::CreateAirfoil(OBJHANDLE, AIRFOIL_ORIENTATION,
                                             const VECTOR3&, AirfoilCoeffFunc,
                                             double, double, double) {
  // The arguments are ignored; only a distinct handle is needed.
  return static_cast<AIRFOILHANDLE>(NewHandle());
}

CTRLSURFHANDLE ScriptedBackend::CreateControlSurface(OBJHANDLE, AIRCTRL_TYPE,
                                                     double, double,
                                                     const VECTOR3&, int,
                                                     UINT) {
  return static_cast<CTRLSURFHANDLE>(NewHandle());
}

PROPELLANT_HANDLE ScriptedBackend::CreatePropellantResource(OBJHANDLE, double,
                                                            double, double) {
  return static_cast<PROPELLANT_HANDLE>(NewHandle());
}

THRUSTER_HANDLE ScriptedBackend::CreateThruster(OBJHANDLE, const VECTOR3&,
                                                const VECTOR3&, double,
                                                PROPELLANT_HANDLE, double,
                                                double, double) {
  return static_cast<THRUSTER_HANDLE>(NewHandle());
}

THGROUP_HANDLE ScriptedBackend::CreateThrusterGroup(OBJHANDLE,
                                                    const THRUSTER_HANDLE*, int,
                                                    THGROUP_TYPE) {
  return static_cast<THGROUP_HANDLE>(NewHandle());
}

// The host keeps one template per name; a null name is the empty one, as
// the flight host has it.
MESHHANDLE ScriptedBackend::LoadMeshGlobal(const char* name) {
  // A null name uses the empty key; the first load of a name makes the handle, and later loads of
  // the same name return it.
  MESHHANDLE& mesh = meshes_[name != nullptr ? name : ""];
  if (mesh == nullptr) mesh = static_cast<MESHHANDLE>(NewHandle());
  return mesh;
}

ANIMATIONCOMPONENT_HANDLE ScriptedBackend::AddAnimationComponent(
    OBJHANDLE, UINT, double, double, const MGROUP_TRANSFORM*,
    ANIMATIONCOMPONENT_HANDLE) {
  return static_cast<ANIMATIONCOMPONENT_HANDLE>(NewHandle());
}

double ScriptedBackend::GetAirspeed(OBJHANDLE v) {
  const auto found = vessels_.find(v);
  // An unknown vessel reads the shared default without being registered; a known one consumes its
  // airspeed_script from the front, one value per call, then falls back to its steady airspeed.
  if (found == vessels_.end()) return Find(v).airspeed;
  std::deque<double>& script = found->second.answers.airspeed_script;
  if (script.empty()) return found->second.answers.airspeed;
  const double next = script.front();
  script.pop_front();
  return next;
}

void ScriptedBackend::SetTimeAcceleration(double acceleration) {
  // While keeps_time_acceleration is set, the requested value is dropped and time_acceleration
  // keeps what the test put there.
  if (!keeps_time_acceleration) time_acceleration = acceleration;
}

int ScriptedBackend::GetFocusHeading(double* heading) {
  // A null out-pointer gets result 0; otherwise the result is 1 whether or not the heading was
  // written, and *heading changes only when writes_focus_heading is set.
  if (heading == nullptr) return 0;
  if (writes_focus_heading) *heading = focus_heading;
  return 1;
}

}  // namespace orbiter_host
