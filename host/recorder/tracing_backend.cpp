/*
 * Implements the recording back end: each override passes its call to `inner_` and then records
 * it, through Note when there is no answer or through Answer when the answer is appended after " =
 * ". The caller always gets the inner back end's value unchanged. Handles that come back from
 * creation calls go through Named, which gives a handle a per-kind numbered name the first time it
 * is seen. Records are appended to `calls_` in call order, with the vessel and any pointer the
 * host keeps, and the two Texts methods read them back. `names_` and `counts_` are untouched by
 * Clear, so names and numbering carry on after the record is emptied.
 */
#include "host/recorder/tracing_backend.h"

#include <cstdio>

namespace orbiter_host {

using call_text::AnimationNumber;
using call_text::HandleList;
using call_text::Label;
using call_text::Offset;
using call_text::Quoted;
using call_text::Transform;

// ---- Bookkeeping ----

void TracingBackend::NameOnce(const void* handle,
                              const std::string& name_or_kind, bool numbered) {
  // A null handle is never named, so Name goes on answering "null" for it. A handle that already
  // has a name keeps its first one, so a handle returned twice is neither renamed nor counted
  // again.
  if (handle == nullptr || names_.count(handle) != 0) return;
  // Counters are per kind. The first "thruster" makes `counts_["thruster"]` 1 and is named
  // "thruster#1", and the next distinct one is "thruster#2"; "airfoil#1" can exist beside them. An
  // unnumbered name, such as a mesh name, is stored as given and leaves `counts_` alone.
  names_[handle] =
      numbered ? name_or_kind + "#" + std::to_string(++counts_[name_or_kind])
               : name_or_kind;
}

std::string TracingBackend::Name(const void* handle) const {
  if (handle == nullptr) return "null";
  const auto found = names_.find(handle);
  if (found != names_.end()) return found->second;
  // A handle that was never named is shown as its address. snprintf bounds the write to `text`, so
  // an over-long form would be cut short rather than overrun the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%p", handle);
  return text;
}

// Keep does not check `recording_`; Note and Answer check it before building any text, and only
// then call Keep.
void TracingBackend::Keep(Origin origin, std::string text) {
  calls_.push_back({origin.vessel, std::move(text), origin.kept});
}

// Only the text is copied; the vessel and kept pointer of each call are left behind.
std::vector<std::string> TracingBackend::Texts() const {
  std::vector<std::string> texts;
  for (const RecordedCall& call : calls_) texts.push_back(call.text);
  return texts;
}

// Texts(nullptr) returns the calls not made on a vessel: InitLib, Date2Int, mesh loading and the
// simulation-wide oapi calls.
std::vector<std::string> TracingBackend::Texts(OBJHANDLE vessel) const {
  std::vector<std::string> texts;
  for (const RecordedCall& call : calls_) {
    if (call.vessel == vessel) texts.push_back(call.text);
  }
  return texts;
}

// ---- Library ----

void TracingBackend::InitLib(HINSTANCE module) {
  inner_.InitLib(module);
  // The module handle goes in as the call's kept pointer, with no vessel, and is shown as a label.
  Note({nullptr, module}, "InitLib", Label{module, "module"});
}

int TracingBackend::Date2Int(const char* date) {
  return Answer({nullptr}, inner_.Date2Int(date), "Date2Int", Quoted{date});
}

void TracingBackend::VesselConstructed(OBJHANDLE vessel, int flight_model) {
  inner_.VesselConstructed(vessel, flight_model);
  // The vessel is named here, at construction, so the first vessel constructed becomes "vessel#1".
  // Its constructor call is recorded under the "VESSEL2" label.
  Note({vessel}, "VESSEL2", Named(vessel, "vessel"), flight_model);
}

int TracingBackend::GetFlightModel(OBJHANDLE vessel) {
  return Answer({vessel}, inner_.GetFlightModel(vessel), "GetFlightModel");
}

// ---- Physical description ----

void TracingBackend::SetSize(OBJHANDLE v, double size) {
  // Each setter in this group forwards first and then records only its arguments under the vessel,
  // with no answer appended.
  inner_.SetSize(v, size);
  Note({v}, "SetSize", size);
}
void TracingBackend::SetEmptyMass(OBJHANDLE v, double mass) {
  inner_.SetEmptyMass(v, mass);
  Note({v}, "SetEmptyMass", mass);
}
void TracingBackend::SetCW(OBJHANDLE v, double a, double b, double c,
                           double d) {
  inner_.SetCW(v, a, b, c, d);
  Note({v}, "SetCW", a, b, c, d);
}
void TracingBackend::SetWingAspect(OBJHANDLE v, double aspect) {
  inner_.SetWingAspect(v, aspect);
  Note({v}, "SetWingAspect", aspect);
}
void TracingBackend::SetWingEffectiveness(OBJHANDLE v, double eff) {
  inner_.SetWingEffectiveness(v, eff);
  Note({v}, "SetWingEffectiveness", eff);
}
void TracingBackend::SetCrossSections(OBJHANDLE v, const VECTOR3& cs) {
  inner_.SetCrossSections(v, cs);
  Note({v}, "SetCrossSections", cs);
}
void TracingBackend::SetRotDrag(OBJHANDLE v, const VECTOR3& rd) {
  inner_.SetRotDrag(v, rd);
  Note({v}, "SetRotDrag", rd);
}
void TracingBackend::SetPitchMomentScale(OBJHANDLE v, double scale) {
  inner_.SetPitchMomentScale(v, scale);
  Note({v}, "SetPitchMomentScale", scale);
}
void TracingBackend::SetBankMomentScale(OBJHANDLE v, double scale) {
  inner_.SetBankMomentScale(v, scale);
  Note({v}, "SetBankMomentScale", scale);
}
void TracingBackend::SetPMI(OBJHANDLE v, const VECTOR3& pmi) {
  inner_.SetPMI(v, pmi);
  Note({v}, "SetPMI", pmi);
}
void TracingBackend::SetTrimScale(OBJHANDLE v, double scale) {
  inner_.SetTrimScale(v, scale);
  Note({v}, "SetTrimScale", scale);
}
void TracingBackend::SetTouchdownPoints(OBJHANDLE v, const VECTOR3& p1,
                                        const VECTOR3& p2, const VECTOR3& p3) {
  inner_.SetTouchdownPoints(v, p1, p2, p3);
  Note({v}, "SetTouchdownPoints", p1, p2, p3);
}
void TracingBackend::SetCameraOffset(OBJHANDLE v, const VECTOR3& offset) {
  inner_.SetCameraOffset(v, offset);
  Note({v}, "SetCameraOffset", offset);
}
void TracingBackend::SetCameraDefaultDirection(OBJHANDLE v,
                                               const VECTOR3& dir) {
  inner_.SetCameraDefaultDirection(v, dir);
  Note({v}, "SetCameraDefaultDirection", dir);
}
void TracingBackend::SetCameraRotationRange(OBJHANDLE v, double left,
                                            double right, double up,
                                            double down) {
  inner_.SetCameraRotationRange(v, left, right, up, down);
  Note({v}, "SetCameraRotationRange", left, right, up, down);
}

// ---- Aerodynamics ----

AIRFOILHANDLE TracingBackend::CreateAirfoil(
    OBJHANDLE v, AIRFOIL_ORIENTATION orientation, const VECTOR3& ref,
    AirfoilCoeffFunc coefficients, double chord, double area, double aspect) {
  // The host keeps the coefficient function, so its address is stored as the call's kept pointer
  // and is shown as a label, not as an address.
  const auto* function = reinterpret_cast<const void*>(coefficients);
  // Named runs while the arguments of Answer are evaluated, so the new airfoil already has its
  // "airfoil#N" name when the result is formatted.
  return Answer({v, function},
                Named(inner_.CreateAirfoil(v, orientation, ref, coefficients,
                                           chord, area, aspect),
                      "airfoil"),
                "CreateAirfoil", static_cast<int>(orientation), ref,
                Label{function, "coefficients"}, chord, area, aspect);
}

CTRLSURFHANDLE TracingBackend::CreateControlSurface(OBJHANDLE v,
                                                    AIRCTRL_TYPE type,
                                                    double area, double dcl,
                                                    const VECTOR3& ref,
                                                    int axis, UINT anim) {
  // The control surface is named "surface#N". The animation index is wrapped in AnimationNumber so
  // it prints as an animation, not as a plain number.
  return Answer(
      {v},
      Named(inner_.CreateControlSurface(v, type, area, dcl, ref, axis, anim),
            "surface"),
      "CreateControlSurface", static_cast<int>(type), area, dcl, ref, axis,
      AnimationNumber{anim});
}

void TracingBackend::CreateVariableDragElement(OBJHANDLE v, const double* drag,
                                               double factor,
                                               const VECTOR3& ref) {
  inner_.CreateVariableDragElement(v, drag, factor, ref);
  // The drag pointer is kept by the host, so it is recorded as the kept pointer. The call returns
  // nothing, which is why it goes through Note.
  Note({v, drag}, "CreateVariableDragElement", Label{drag, "drag"}, factor,
       ref);
}

// ---- Propulsion ----

PROPELLANT_HANDLE TracingBackend::CreatePropellantResource(OBJHANDLE v,
                                                           double max_mass,
                                                           double mass,
                                                           double eff) {
  return Answer({v},
                Named(inner_.CreatePropellantResource(v, max_mass, mass, eff),
                      "propellant"),
                "CreatePropellantResource", max_mass, mass, eff);
}

THRUSTER_HANDLE TracingBackend::CreateThruster(
    OBJHANDLE v, const VECTOR3& pos, const VECTOR3& dir, double max_thrust,
    PROPELLANT_HANDLE tank, double isp0, double isp_ref, double p_ref) {
  // The tank is passed on as a handle, so a propellant created earlier through this back end
  // appears by name, for example "propellant#1".
  return Answer({v},
                Named(inner_.CreateThruster(v, pos, dir, max_thrust, tank, isp0,
                                            isp_ref, p_ref),
                      "thruster"),
                "CreateThruster", pos, dir, max_thrust, tank, isp0, isp_ref,
                p_ref);
}

THGROUP_HANDLE TracingBackend::CreateThrusterGroup(
    OBJHANDLE v, const THRUSTER_HANDLE* thrusters, int count,
    THGROUP_TYPE type) {
  // The thruster array is reread as an array of untyped pointers so HandleList can print each
  // element, `count` of them. `count` is also printed on its own.
  return Answer(
      {v},
      Named(inner_.CreateThrusterGroup(v, thrusters, count, type), "thgroup"),
      "CreateThrusterGroup",
      HandleList{reinterpret_cast<const void* const*>(thrusters), count}, count,
      static_cast<int>(type));
}

void TracingBackend::SetThrusterMax0(OBJHANDLE v, THRUSTER_HANDLE th,
                                     double max_thrust) {
  inner_.SetThrusterMax0(v, th, max_thrust);
  // The thruster handle is printed by name if it was created through this back end.
  Note({v}, "SetThrusterMax0", th, max_thrust);
}

double TracingBackend::GetThrusterLevel(OBJHANDLE v, THRUSTER_HANDLE th) {
  return Answer({v}, inner_.GetThrusterLevel(v, th), "GetThrusterLevel", th);
}

void TracingBackend::SetFuelMass(OBJHANDLE v, double mass) {
  inner_.SetFuelMass(v, mass);
  Note({v}, "SetFuelMass", mass);
}

void TracingBackend::AddForce(OBJHANDLE v, const VECTOR3& force,
                              const VECTOR3& point) {
  inner_.AddForce(v, force, point);
  Note({v}, "AddForce", force, point);
}

// ---- Meshes ----

MESHHANDLE TracingBackend::LoadMeshGlobal(const char* name) {
  MESHHANDLE mesh = inner_.LoadMeshGlobal(name);
  // A mesh is named by its quoted file name, without a number, and it is named before Answer so
  // the result shows that name. If the inner back end returns the same handle for a second load,
  // the first name stays.
  NameOnce(mesh, "mesh " + Text().Arg(Quoted{name}), false);
  // Meshes are loaded globally, so the call is recorded with no vessel.
  return Answer({nullptr}, mesh, "oapiLoadMeshGlobal", Quoted{name});
}

UINT TracingBackend::AddMesh(OBJHANDLE v, MESHHANDLE mesh,
                             const VECTOR3* offset) {
  // The result is the mesh index the inner back end assigned, and it is recorded as the answer.
  return Answer({v}, inner_.AddMesh(v, mesh, offset), "AddMesh", mesh,
                Offset{offset});
}

UINT TracingBackend::InsertMesh(OBJHANDLE v, MESHHANDLE mesh, UINT index,
                                const VECTOR3* offset) {
  return Answer({v}, inner_.InsertMesh(v, mesh, index, offset), "InsertMesh",
                mesh, index, Offset{offset});
}

void TracingBackend::SetMeshVisibilityMode(OBJHANDLE v, UINT index, WORD mode) {
  inner_.SetMeshVisibilityMode(v, index, mode);
  // WORD is cast to int so the mode prints as a number.
  Note({v}, "SetMeshVisibilityMode", index, static_cast<int>(mode));
}

// ---- Animations ----

UINT TracingBackend::CreateAnimation(OBJHANDLE v, double initial_state) {
  return Answer({v}, inner_.CreateAnimation(v, initial_state),
                "CreateAnimation", initial_state);
}

ANIMATIONCOMPONENT_HANDLE TracingBackend::AddAnimationComponent(
    OBJHANDLE v, UINT anim, double state0, double state1,
    const MGROUP_TRANSFORM* transform, ANIMATIONCOMPONENT_HANDLE parent) {
  // The transform record is kept by the host and becomes the kept pointer. The parent is an
  // earlier component, so it prints as "component#N" when it was created through this back end.
  return Answer({v, transform},
                Named(inner_.AddAnimationComponent(v, anim, state0, state1,
                                                   transform, parent),
                      "component"),
                "AddAnimationComponent", anim, state0, state1,
                Transform{transform}, parent);
}

bool TracingBackend::SetAnimation(OBJHANDLE v, UINT anim, double state) {
  // The inner call runs first so its result can be returned after the call is recorded.
  const bool set = inner_.SetAnimation(v, anim, state);
  // Recorded with Note, so the bool result is not in the text, though the caller still receives
  // it.
  Note({v}, "SetAnimation", anim, state);
  return set;
}

// ---- Flight state ----

double TracingBackend::GetAirspeed(OBJHANDLE v) {
  return Answer({v}, inner_.GetAirspeed(v), "GetAirspeed");
}
double TracingBackend::GetAltitude(OBJHANDLE v) {
  return Answer({v}, inner_.GetAltitude(v), "GetAltitude");
}
double TracingBackend::GetPitch(OBJHANDLE v) {
  return Answer({v}, inner_.GetPitch(v), "GetPitch");
}
double TracingBackend::GetBank(OBJHANDLE v) {
  return Answer({v}, inner_.GetBank(v), "GetBank");
}
double TracingBackend::GetControlSurfaceLevel(OBJHANDLE v, AIRCTRL_TYPE type) {
  // The surface type prints as its integer value.
  return Answer({v}, inner_.GetControlSurfaceLevel(v, type),
                "GetControlSurfaceLevel", static_cast<int>(type));
}
bool TracingBackend::GroundContact(OBJHANDLE v) {
  return Answer({v}, inner_.GroundContact(v), "GroundContact");
}

// ---- Simulation-wide ----

double TracingBackend::GetTimeAcceleration() {
  // Simulation-wide calls are recorded under their oapi names with no vessel.
  return Answer({nullptr}, inner_.GetTimeAcceleration(),
                "oapiGetTimeAcceleration");
}

void TracingBackend::SetTimeAcceleration(double acceleration) {
  inner_.SetTimeAcceleration(acceleration);
  Note({nullptr}, "oapiSetTimeAcceleration", acceleration);
}

// The answer that matters is the heading written, so that is what the text
// shows; without a place to write it, the result.
int TracingBackend::GetFocusHeading(double* heading) {
  // The inner back end writes the heading before it is read, so the text shows what it wrote. If
  // it leaves the heading unwritten, the text shows whatever the caller had stored there.
  const int result = inner_.GetFocusHeading(heading);
  if (heading != nullptr) {
    Answer({nullptr}, *heading, "oapiGetFocusHeading");
  } else {
    // The literal "null" stands in for the missing pointer argument, and the integer result
    // becomes the answer.
    Answer({nullptr}, result, "oapiGetFocusHeading", "null");
  }
  return result;
}

double TracingBackend::GetInducedDrag(double cl, double aspect, double eff) {
  // The coefficient comes from the inner back end, not from this one.
  return Answer({nullptr}, inner_.GetInducedDrag(cl, aspect, eff),
                "oapiGetInducedDrag", cl, aspect, eff);
}

}  // namespace orbiter_host
