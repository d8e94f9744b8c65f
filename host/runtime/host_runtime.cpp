// The host runtime: definitions of the host interface that forward every
// call to the installed back end. It keeps no state of its own beyond the
// back-end pointer and each VESSEL's handle.
#include "orbiter/host_backend.h"

namespace orbiter_host {
namespace {

// An object of the base class itself; its default members answer every call while no other back
// end is installed.
HostBackend inert_backend;
// Starts at the inert back end, so a host call made before any install still has a target and
// never dereferences null.
HostBackend* installed = &inert_backend;

}  // namespace

void InstallHostBackend(HostBackend* backend) {
  // Passing null restores the inert back end. The runtime does not own what it is given, so the
  // caller must keep that back end alive while it is installed. To have calls recorded, install
  // the TracingBackend, not the back end it wraps, or the calls bypass the tracer.
  installed = backend != nullptr ? backend : &inert_backend;
}

// Every call fetches the back end afresh, so an install takes effect on the next call, even for a
// VESSEL constructed earlier.
HostBackend& InstalledHostBackend() { return *installed; }

}  // namespace orbiter_host

using orbiter_host::InstalledHostBackend;

// ---- Library and free functions ----

void InitLib(HINSTANCE module) { InstalledHostBackend().InitLib(module); }
// These free functions carry no vessel, so back ends see them as calls not made on a vessel.
int Date2Int(const char* date) { return InstalledHostBackend().Date2Int(date); }

double oapiGetTimeAcceleration() {
  return InstalledHostBackend().GetTimeAcceleration();
}
void oapiSetTimeAcceleration(double acceleration) {
  InstalledHostBackend().SetTimeAcceleration(acceleration);
}
int oapiGetFocusHeading(double* heading) {
  return InstalledHostBackend().GetFocusHeading(heading);
}
double oapiGetInducedDrag(double cl, double aspect_ratio, double efficiency) {
  return InstalledHostBackend().GetInducedDrag(cl, aspect_ratio, efficiency);
}
MESHHANDLE oapiLoadMeshGlobal(const char* name) {
  return InstalledHostBackend().LoadMeshGlobal(name);
}

// ---- VESSEL ----

VESSEL::VESSEL(OBJHANDLE vessel, int flight_model)
    : vessel_(vessel), flight_model_(flight_model) {
  // The handle is stored before the back end is told, and this runs for every VESSEL2 as well,
  // through its base constructor. A tracing back end names the vessel at this point.
  InstalledHostBackend().VesselConstructed(vessel, flight_model);
}

// Answered from the stored handle, without asking the back end.
OBJHANDLE VESSEL::GetHandle() const { return vessel_; }
int VESSEL::GetFlightModel() const {
  // Asks the back end instead of returning `flight_model_`, so the answer can differ from the
  // constructor argument; ScriptedBackend, for one, answers from its own per-vessel value.
  return InstalledHostBackend().GetFlightModel(vessel_);
}

// Every vessel member below passes `vessel_` as the first argument and otherwise forwards its
// arguments unchanged.
void VESSEL::SetSize(double radius_m) const {
  InstalledHostBackend().SetSize(vessel_, radius_m);
}
void VESSEL::SetEmptyMass(double mass_kg) const {
  InstalledHostBackend().SetEmptyMass(vessel_, mass_kg);
}
void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x,
                   double cw_y) const {
  InstalledHostBackend().SetCW(vessel_, cw_z_pos, cw_z_neg, cw_x, cw_y);
}
void VESSEL::SetWingAspect(double aspect_ratio) const {
  InstalledHostBackend().SetWingAspect(vessel_, aspect_ratio);
}
void VESSEL::SetWingEffectiveness(double effectiveness) const {
  InstalledHostBackend().SetWingEffectiveness(vessel_, effectiveness);
}
void VESSEL::SetCrossSections(const VECTOR3& cross_sections_m2) const {
  InstalledHostBackend().SetCrossSections(vessel_, cross_sections_m2);
}
void VESSEL::SetRotDrag(const VECTOR3& rotation_drag) const {
  InstalledHostBackend().SetRotDrag(vessel_, rotation_drag);
}
void VESSEL::SetPitchMomentScale(double scale) const {
  InstalledHostBackend().SetPitchMomentScale(vessel_, scale);
}
void VESSEL::SetBankMomentScale(double scale) const {
  InstalledHostBackend().SetBankMomentScale(vessel_, scale);
}
void VESSEL::SetPMI(const VECTOR3& principal_moments_m2) const {
  InstalledHostBackend().SetPMI(vessel_, principal_moments_m2);
}
void VESSEL::SetTrimScale(double scale) const {
  InstalledHostBackend().SetTrimScale(vessel_, scale);
}
void VESSEL::SetTouchdownPoints(const VECTOR3& p1, const VECTOR3& p2,
                                const VECTOR3& p3) const {
  InstalledHostBackend().SetTouchdownPoints(vessel_, p1, p2, p3);
}
void VESSEL::SetCameraOffset(const VECTOR3& offset_m) const {
  InstalledHostBackend().SetCameraOffset(vessel_, offset_m);
}
void VESSEL::SetCameraDefaultDirection(const VECTOR3& direction) const {
  InstalledHostBackend().SetCameraDefaultDirection(vessel_, direction);
}
void VESSEL::SetCameraRotationRange(double left, double right, double up,
                                    double down) const {
  InstalledHostBackend().SetCameraRotationRange(vessel_, left, right, up, down);
}

AIRFOILHANDLE VESSEL::CreateAirfoil(AIRFOIL_ORIENTATION orientation,
                                    const VECTOR3& reference_point,
                                    AirfoilCoeffFunc coefficients,
                                    double chord_m, double area_m2,
                                    double aspect_ratio) const {
  // The coefficient function pointer is passed on as given; the runtime neither calls nor checks
  // it.
  return InstalledHostBackend().CreateAirfoil(vessel_, orientation,
                                              reference_point, coefficients,
                                              chord_m, area_m2, aspect_ratio);
}
CTRLSURFHANDLE VESSEL::CreateControlSurface(AIRCTRL_TYPE type, double area_m2,
                                            double dcl,
                                            const VECTOR3& reference_point,
                                            int axis, UINT anim) const {
  return InstalledHostBackend().CreateControlSurface(
      vessel_, type, area_m2, dcl, reference_point, axis, anim);
}
// The drag pointer is passed on as given; the runtime does not read through it.
void VESSEL::CreateVariableDragElement(const double* drag, double factor,
                                       const VECTOR3& reference_point) const {
  InstalledHostBackend().CreateVariableDragElement(vessel_, drag, factor,
                                                   reference_point);
}

PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double max_mass_kg,
                                                   double mass_kg,
                                                   double efficiency) const {
  return InstalledHostBackend().CreatePropellantResource(vessel_, max_mass_kg,
                                                         mass_kg, efficiency);
}
THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3& position,
                                       const VECTOR3& direction,
                                       double max_thrust0,
                                       PROPELLANT_HANDLE propellant,
                                       double isp0, double isp_ref,
                                       double p_ref) const {
  return InstalledHostBackend().CreateThruster(vessel_, position, direction,
                                               max_thrust0, propellant, isp0,
                                               isp_ref, p_ref);
}
THGROUP_HANDLE VESSEL::CreateThrusterGroup(const THRUSTER_HANDLE* thrusters,
                                           int count, THGROUP_TYPE type) const {
  // The array and its count are passed on unchanged; the runtime never reads the array.
  return InstalledHostBackend().CreateThrusterGroup(vessel_, thrusters, count,
                                                    type);
}
void VESSEL::SetThrusterMax0(THRUSTER_HANDLE thruster,
                             double max_thrust0) const {
  InstalledHostBackend().SetThrusterMax0(vessel_, thruster, max_thrust0);
}
double VESSEL::GetThrusterLevel(THRUSTER_HANDLE thruster) const {
  return InstalledHostBackend().GetThrusterLevel(vessel_, thruster);
}
void VESSEL::SetFuelMass(double mass_kg) const {
  InstalledHostBackend().SetFuelMass(vessel_, mass_kg);
}
void VESSEL::AddForce(const VECTOR3& force, const VECTOR3& point) const {
  InstalledHostBackend().AddForce(vessel_, force, point);
}

// The offset may be null and is passed on as it came. The returned mesh index is whatever the back
// end assigns.
UINT VESSEL::AddMesh(MESHHANDLE mesh, const VECTOR3* offset) const {
  return InstalledHostBackend().AddMesh(vessel_, mesh, offset);
}
UINT VESSEL::InsertMesh(MESHHANDLE mesh, UINT index,
                        const VECTOR3* offset) const {
  return InstalledHostBackend().InsertMesh(vessel_, mesh, index, offset);
}
void VESSEL::SetMeshVisibilityMode(UINT index, WORD mode) const {
  InstalledHostBackend().SetMeshVisibilityMode(vessel_, index, mode);
}

UINT VESSEL::CreateAnimation(double initial_state) const {
  return InstalledHostBackend().CreateAnimation(vessel_, initial_state);
}
// The parent handle is passed on as given; the runtime does not look it up.
ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(
    UINT anim, double state0, double state1, const MGROUP_TRANSFORM* transform,
    ANIMATIONCOMPONENT_HANDLE parent) const {
  return InstalledHostBackend().AddAnimationComponent(
      vessel_, anim, state0, state1, transform, parent);
}
bool VESSEL::SetAnimation(UINT anim, double state) const {
  // The result is the back end's, passed back unchanged.
  return InstalledHostBackend().SetAnimation(vessel_, anim, state);
}

// Flight state is asked of the back end on every call; VESSEL caches none of it.
double VESSEL::GetAirspeed() const {
  return InstalledHostBackend().GetAirspeed(vessel_);
}
double VESSEL::GetAltitude() const {
  return InstalledHostBackend().GetAltitude(vessel_);
}
double VESSEL::GetPitch() const {
  return InstalledHostBackend().GetPitch(vessel_);
}
double VESSEL::GetBank() const {
  return InstalledHostBackend().GetBank(vessel_);
}
double VESSEL::GetControlSurfaceLevel(AIRCTRL_TYPE type) const {
  return InstalledHostBackend().GetControlSurfaceLevel(vessel_, type);
}
bool VESSEL::GroundContact() const {
  return InstalledHostBackend().GroundContact(vessel_);
}

// ---- VESSEL2: the host defaults ----

VESSEL2::VESSEL2(OBJHANDLE vessel, int flight_model)
    : VESSEL(vessel, flight_model) {}

// The VESSEL2 defaults call no back end, so a class that does not override them leaves no trace in
// a recording.
void VESSEL2::clbkSetClassCaps(FILEHANDLE /*config*/) {}
void VESSEL2::clbkSaveState(FILEHANDLE /*scenario*/) {}
void VESSEL2::clbkLoadStateEx(FILEHANDLE /*scenario*/, void* /*status*/) {}
void VESSEL2::clbkPostCreation() {}
void VESSEL2::clbkPreStep(double /*simt*/, double /*simdt*/, double /*mjd*/) {}
void VESSEL2::clbkPostStep(double /*simt*/, double /*simdt*/, double /*mjd*/) {}
// Returns 0 for every key, whether pressed or released.
int VESSEL2::clbkConsumeBufferedKey(DWORD /*key*/, bool /*down*/,
                                    char* /*kstate*/) {
  return 0;
}
// Each cockpit, panel and virtual-cockpit default returns false for any id or event.
bool VESSEL2::clbkLoadGenericCockpit() { return false; }
bool VESSEL2::clbkLoadPanel(int /*id*/) { return false; }
bool VESSEL2::clbkLoadVC(int /*id*/) { return false; }
bool VESSEL2::clbkVCMouseEvent(int /*id*/, int /*event*/, VECTOR3& /*p*/) {
  return false;
}
bool VESSEL2::clbkVCRedrawEvent(int /*id*/, int /*event*/, void* /*surface*/) {
  return false;
}
