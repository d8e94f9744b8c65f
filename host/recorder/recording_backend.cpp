/*
 * Implements a recording host back end: each host call is passed to `inner_` when one is set,
 * otherwise answered from scripted per-vessel and simulation-wide values, and then, while
 * `recording_` is on, appended to `calls_` as call text tagged with its vessel, null for library
 * and simulation-wide calls. Handles it hands out or receives get readable names through
 * NameHandle, so texts show "thruster#2" rather than an address. Texts reads the calls back in
 * call order, for all vessels or for one. The helpers at the top give each argument type its text;
 * Call joins them into name(arg, ...) and Returning appends " = result".
 */
#include "host/recorder/recording_backend.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orbiter_host {
namespace {

// The overload is chosen by argument type; handles are not among them, so callers pass
// Name(handle), already a std::string.
std::string Arg(double v) { return FormatNumber(v); }
std::string Arg(const VECTOR3& v) { return FormatVector(v); }
std::string Arg(const std::string& s) { return s; }
std::string Arg(const char* s) { return s; }
std::string Arg(int v) { return std::to_string(v); }
std::string Arg(UINT v) { return std::to_string(v); }
std::string Arg(bool v) { return v ? "true" : "false"; }

// Folds over the arguments with the comma operator: each step appends the current separator, then
// the argument, then sets the separator to ", ", so only the first argument goes without one.
// Call("SetCW", 0.3, 0.67) gives "SetCW(0.3, 0.67)".
template <typename... Args>
std::string Call(const char* name, const Args&... args) {
  std::string text = name;
  text += '(';
  // With no arguments the fold is empty and the separator is never read, hence [[maybe_unused]];
  // the text is then "Name()".
  [[maybe_unused]] const char* separator = "";
  ((text += separator, text += Arg(args), separator = ", "), ...);
  text += ')';
  return text;
}

// For example Returning(Call("GetAltitude"), 1200.0) gives "GetAltitude() = 1200".
template <typename Result>
std::string Returning(std::string call, const Result& result) {
  return call + " = " + Arg(result);
}

// Tries 1 to 9 significant digits and keeps the first that strtof reads back as the same float; 9
// always suffice for a float, so the loop ends with exact text. 0.5f stops at one digit, "0.5".
std::string FormatFloat(float value) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits,
                  static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// Lists t.grp[0] to t.grp[ngrp - 1] as "{0, 3, 4}"; with ngrp 0 the text is "{}".
std::string FormatGroups(const MGROUP_TRANSFORM& t) {
  std::string text = "{";
  for (UINT i = 0; i < t.ngrp; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(t.grp[i]);
  }
  return text + "}";
}

}  // namespace

// Inside [1e-6, 1e16) it tries 0 to 24 fixed decimals and returns the first that strtod reads back
// exactly: 0.3 fails as "0" and returns "0.3". Values outside that range, or needing more than 24
// decimals, fall to %g with 1 to 17 significant digits, and 17 always round-trip a finite double.
// Zero lies below 1e-6 and comes out "0" from %g; infinity reads "inf" at one digit. NaN never
// compares equal, so its loop runs all 17 steps and keeps the last %g text.
std::string FormatNumber(double value) {
  char text[400];
  // Plain decimals where they stay short, the shortest that reads back
  // exactly; exponent form for the rest.
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-6 && magnitude < 1e16) {
    for (int decimals = 0; decimals <= 24; ++decimals) {
      std::snprintf(text, sizeof text, "%.*f", decimals, value);
      if (std::strtod(text, nullptr) == value) return text;
    }
  }
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// Each coordinate in FormatNumber form, for example "(1, 0, -2.5)".
std::string FormatVector(const VECTOR3& v) {
  return "(" + FormatNumber(v.x) + ", " + FormatNumber(v.y) + ", " +
         FormatNumber(v.z) + ")";
}

// The mesh and group list are common to all three kinds; the tag from Type() decides which derived
// record to static_cast to, so it must name the record's actual class.
std::string FormatTransform(const MGROUP_TRANSFORM& t) {
  const std::string groups =
      "mesh " + std::to_string(t.mesh) + " groups " + FormatGroups(t);
  switch (t.Type()) {
    case MGROUP_TRANSFORM::ROTATE: {
      const auto& r = static_cast<const GroupRotation&>(t);
      // The angle is a float, so it gets FormatFloat: FormatNumber on the widened double would
      // print all the float's binary digits, such as 0.100000001490116 for 0.1f.
      return "rotation " + groups + " ref " + FormatVector(r.ref) + " axis " +
             FormatVector(r.axis) + " angle " + FormatFloat(r.angle);
    }
    case MGROUP_TRANSFORM::TRANSLATE: {
      const auto& s = static_cast<const GroupTranslation&>(t);
      return "translation " + groups + " shift " + FormatVector(s.shift);
    }
    case MGROUP_TRANSFORM::SCALE: {
      const auto& s = static_cast<const GroupScale&>(t);
      return "scale " + groups + " ref " + FormatVector(s.ref) + " factors " +
             FormatVector(s.scale);
    }
  }
  // Any other tag reads "unknown transform N" with its numeric value.
  return "unknown transform " + std::to_string(t.Type());
}

// ---- Bookkeeping ----

OBJHANDLE RecordingBackend::NewVessel() {
  // Inserting the record at once makes the vessel known to AnswersFor and GetAirspeed before any
  // Answers call.
  auto* vessel = static_cast<OBJHANDLE>(NewHandle("vessel"));
  vessels_[vessel];
  return vessel;
}

// RecordFor uses operator[], so asking for the answers of any handle creates its record.
VesselAnswers& RecordingBackend::Answers(OBJHANDLE vessel) {
  return RecordFor(vessel).answers;
}

RecordingBackend::VesselRecord& RecordingBackend::RecordFor(OBJHANDLE vessel) {
  return vessels_[vessel];
}

// For lookups that must not create a record: a vessel never registered gets one shared,
// default-constructed VesselAnswers that nothing can change.
const VesselAnswers& RecordingBackend::AnswersFor(OBJHANDLE vessel) const {
  static const VesselAnswers unknown_vessel;
  const auto found = vessels_.find(vessel);
  return found != vessels_.end() ? found->second.answers : unknown_vessel;
}

// Made-up handles are addresses 0x10 apart, counted up from next_handle_, each named by its kind
// as it is made.
void* RecordingBackend::NewHandle(const std::string& kind) {
  void* handle = reinterpret_cast<void*>(next_handle_);
  next_handle_ += 0x10;
  return NameHandle(handle, kind);
}

// Only the first naming counts: a named handle keeps its name and the kind's counter does not
// advance, and null stays unnamed. Each kind counts on its own, so the first thruster is
// "thruster#1" even after three airfoils.
void* RecordingBackend::NameHandle(void* handle, const std::string& kind) {
  if (handle != nullptr && names_.count(handle) == 0) {
    names_[handle] = kind + "#" + std::to_string(++counts_[kind]);
  }
  return handle;
}

// Unnamed handles print as their address in %p form.
std::string RecordingBackend::Name(const void* handle) const {
  if (handle == nullptr) return "null";
  const auto found = names_.find(handle);
  if (found != names_.end()) return found->second;
  char text[32];
  std::snprintf(text, sizeof text, "%p", handle);
  return text;
}

// `kept` is a pointer the call hands to the host for it to hold, such as a coefficient function,
// drag array or transform record, stored beside the text.
void RecordingBackend::Record(OBJHANDLE vessel, std::string text,
                              const void* kept) {
  calls_.push_back({vessel, std::move(text), kept});
}

std::vector<std::string> RecordingBackend::Texts() const {
  std::vector<std::string> texts;
  for (const RecordedCall& call : calls_) texts.push_back(call.text);
  return texts;
}

// Library and simulation-wide calls carry a null vessel, so Texts(nullptr) returns just those.
std::vector<std::string> RecordingBackend::Texts(OBJHANDLE vessel) const {
  std::vector<std::string> texts;
  for (const RecordedCall& call : calls_) {
    if (call.vessel == vessel) texts.push_back(call.text);
  }
  return texts;
}

// Every method below records only while recording is on, and builds its
// text only then, so that a back end with recording off allocates nothing
// in the module's per-step calls.
#define RECORD(vessel, ...) \
  if (recording_) Record(vessel, __VA_ARGS__)

// ---- Library ----

void RecordingBackend::InitLib(HINSTANCE module) {
  // The text is fixed; the module handle goes along only as the kept pointer.
  if (inner_ != nullptr) inner_->InitLib(module);
  RECORD(nullptr, "InitLib(module)", module);
}

int RecordingBackend::Date2Int(const char* date) {
  // Without inner_ the answer is date_version, whatever the date string.
  const int version = inner_ != nullptr ? inner_->Date2Int(date) : date_version;
  RECORD(nullptr,
         Returning(Call("Date2Int", "\"" + std::string(date) + "\""), version));
  return version;
}

void RecordingBackend::VesselConstructed(OBJHANDLE vessel, int flight_model) {
  if (inner_ != nullptr) {
    inner_->VesselConstructed(vessel, flight_model);
    // Vessels from the inner host arrive unnamed and are named here; NameHandle leaves the names
    // NewVessel gave scripted vessels.
    NameHandle(vessel, "vessel");
  }
  RECORD(vessel, Call("VESSEL2", Name(vessel), flight_model));
}

int RecordingBackend::GetFlightModel(OBJHANDLE vessel) {
  // Each query has this shape: the inner host's answer, or else the vessel's scripted one
  // (defaults for an unknown vessel), recorded with " = value" and returned unchanged.
  const int model = inner_ != nullptr ? inner_->GetFlightModel(vessel)
                                      : AnswersFor(vessel).flight_model;
  RECORD(vessel, Returning(Call("GetFlightModel"), model));
  return model;
}

// ---- Physical description ----

void RecordingBackend::SetSize(OBJHANDLE v, double size) {
  // Each setter forwards first, then records; without inner_ the value is only recorded, never
  // stored.
  if (inner_ != nullptr) inner_->SetSize(v, size);
  RECORD(v, Call("SetSize", size));
}
void RecordingBackend::SetEmptyMass(OBJHANDLE v, double mass) {
  if (inner_ != nullptr) inner_->SetEmptyMass(v, mass);
  RECORD(v, Call("SetEmptyMass", mass));
}
void RecordingBackend::SetCW(OBJHANDLE v, double a, double b, double c,
                             double d) {
  if (inner_ != nullptr) inner_->SetCW(v, a, b, c, d);
  RECORD(v, Call("SetCW", a, b, c, d));
}
void RecordingBackend::SetWingAspect(OBJHANDLE v, double aspect) {
  if (inner_ != nullptr) inner_->SetWingAspect(v, aspect);
  RECORD(v, Call("SetWingAspect", aspect));
}
void RecordingBackend::SetWingEffectiveness(OBJHANDLE v, double eff) {
  if (inner_ != nullptr) inner_->SetWingEffectiveness(v, eff);
  RECORD(v, Call("SetWingEffectiveness", eff));
}
void RecordingBackend::SetCrossSections(OBJHANDLE v, const VECTOR3& cs) {
  if (inner_ != nullptr) inner_->SetCrossSections(v, cs);
  RECORD(v, Call("SetCrossSections", cs));
}
void RecordingBackend::SetRotDrag(OBJHANDLE v, const VECTOR3& rd) {
  if (inner_ != nullptr) inner_->SetRotDrag(v, rd);
  RECORD(v, Call("SetRotDrag", rd));
}
void RecordingBackend::SetPitchMomentScale(OBJHANDLE v, double scale) {
  if (inner_ != nullptr) inner_->SetPitchMomentScale(v, scale);
  RECORD(v, Call("SetPitchMomentScale", scale));
}
void RecordingBackend::SetBankMomentScale(OBJHANDLE v, double scale) {
  if (inner_ != nullptr) inner_->SetBankMomentScale(v, scale);
  RECORD(v, Call("SetBankMomentScale", scale));
}
void RecordingBackend::SetPMI(OBJHANDLE v, const VECTOR3& pmi) {
  if (inner_ != nullptr) inner_->SetPMI(v, pmi);
  RECORD(v, Call("SetPMI", pmi));
}
void RecordingBackend::SetTrimScale(OBJHANDLE v, double scale) {
  if (inner_ != nullptr) inner_->SetTrimScale(v, scale);
  RECORD(v, Call("SetTrimScale", scale));
}
void RecordingBackend::SetTouchdownPoints(OBJHANDLE v, const VECTOR3& p1,
                                          const VECTOR3& p2,
                                          const VECTOR3& p3) {
  if (inner_ != nullptr) inner_->SetTouchdownPoints(v, p1, p2, p3);
  RECORD(v, Call("SetTouchdownPoints", p1, p2, p3));
}
void RecordingBackend::SetCameraOffset(OBJHANDLE v, const VECTOR3& offset) {
  if (inner_ != nullptr) inner_->SetCameraOffset(v, offset);
  RECORD(v, Call("SetCameraOffset", offset));
}
void RecordingBackend::SetCameraDefaultDirection(OBJHANDLE v,
                                                 const VECTOR3& dir) {
  if (inner_ != nullptr) inner_->SetCameraDefaultDirection(v, dir);
  RECORD(v, Call("SetCameraDefaultDirection", dir));
}
void RecordingBackend::SetCameraRotationRange(OBJHANDLE v, double left,
                                              double right, double up,
                                              double down) {
  if (inner_ != nullptr)
    inner_->SetCameraRotationRange(v, left, right, up, down);
  RECORD(v, Call("SetCameraRotationRange", left, right, up, down));
}

// ---- Aerodynamics ----

AIRFOILHANDLE RecordingBackend::CreateAirfoil(
    OBJHANDLE v, AIRFOIL_ORIENTATION orientation, const VECTOR3& ref,
    AirfoilCoeffFunc coefficients, double chord, double area, double aspect) {
  // Handles from the inner host are named as they come back, so later calls that pass them in read
  // by name; without inner_ a fresh named handle is returned instead.
  auto* airfoil = static_cast<AIRFOILHANDLE>(
      inner_ != nullptr
          ? NameHandle(inner_->CreateAirfoil(v, orientation, ref, coefficients,
                                             chord, area, aspect),
                       "airfoil")
          : NewHandle("airfoil"));
  // The orientation enum prints as its integer, and the coefficient function as the word
  // "coefficients", its pointer kept beside the record.
  RECORD(v,
         Returning(Call("CreateAirfoil", static_cast<int>(orientation), ref,
                        "coefficients", chord, area, aspect),
                   Name(airfoil)),
         reinterpret_cast<const void*>(coefficients));
  return airfoil;
}

CTRLSURFHANDLE RecordingBackend::CreateControlSurface(OBJHANDLE v,
                                                      AIRCTRL_TYPE type,
                                                      double area, double dcl,
                                                      const VECTOR3& ref,
                                                      int axis, UINT anim) {
  auto* surface = static_cast<CTRLSURFHANDLE>(
      inner_ != nullptr ? NameHandle(inner_->CreateControlSurface(
                                         v, type, area, dcl, ref, axis, anim),
                                     "surface")
                        : NewHandle("surface"));
  // The animation number reads "anim N" to set it apart from the plain integers beside it.
  RECORD(v, Returning(Call("CreateControlSurface", static_cast<int>(type), area,
                           dcl, ref, axis, "anim " + std::to_string(anim)),
                      Name(surface)));
  return surface;
}

void RecordingBackend::CreateVariableDragElement(OBJHANDLE v,
                                                 const double* drag,
                                                 double factor,
                                                 const VECTOR3& ref) {
  if (inner_ != nullptr)
    inner_->CreateVariableDragElement(v, drag, factor, ref);
  // The drag array is not read here: the text says "drag" and the pointer is kept.
  RECORD(v, Call("CreateVariableDragElement", "drag", factor, ref), drag);
}

// ---- Propulsion ----

PROPELLANT_HANDLE RecordingBackend::CreatePropellantResource(OBJHANDLE v,
                                                             double max_mass,
                                                             double mass,
                                                             double eff) {
  auto* tank = static_cast<PROPELLANT_HANDLE>(
      inner_ != nullptr
          ? NameHandle(inner_->CreatePropellantResource(v, max_mass, mass, eff),
                       "propellant")
          : NewHandle("propellant"));
  RECORD(v, Returning(Call("CreatePropellantResource", max_mass, mass, eff),
                      Name(tank)));
  return tank;
}

THRUSTER_HANDLE RecordingBackend::CreateThruster(
    OBJHANDLE v, const VECTOR3& pos, const VECTOR3& dir, double max_thrust,
    PROPELLANT_HANDLE tank, double isp0, double isp_ref, double p_ref) {
  auto* thruster = static_cast<THRUSTER_HANDLE>(
      inner_ != nullptr
          ? NameHandle(inner_->CreateThruster(v, pos, dir, max_thrust, tank,
                                              isp0, isp_ref, p_ref),
                       "thruster")
          : NewHandle("thruster"));
  // The tank appears by name, so the record shows which propellant resource feeds the thruster.
  RECORD(v, Returning(Call("CreateThruster", pos, dir, max_thrust, Name(tank),
                           isp0, isp_ref, p_ref),
                      Name(thruster)));
  return thruster;
}

THGROUP_HANDLE RecordingBackend::CreateThrusterGroup(
    OBJHANDLE v, const THRUSTER_HANDLE* thrusters, int count,
    THGROUP_TYPE type) {
  auto* group = static_cast<THGROUP_HANDLE>(
      inner_ != nullptr
          ? NameHandle(inner_->CreateThrusterGroup(v, thrusters, count, type),
                       "thgroup")
          : NewHandle("thgroup"));
  // Building the list takes several statements, so this tests recording_ itself instead of using
  // RECORD; thrusters[0] to thrusters[count - 1] are read only then. The count is recorded besides
  // the list.
  if (recording_) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
      list += (i > 0 ? ", " : "") + Name(thrusters[i]);
    }
    Record(v, Returning(Call("CreateThrusterGroup", list + "]", count,
                             static_cast<int>(type)),
                        Name(group)));
  }
  return group;
}

void RecordingBackend::SetThrusterMax0(OBJHANDLE v, THRUSTER_HANDLE th,
                                       double max_thrust) {
  if (inner_ != nullptr) inner_->SetThrusterMax0(v, th, max_thrust);
  RECORD(v, Call("SetThrusterMax0", Name(th), max_thrust));
}

double RecordingBackend::GetThrusterLevel(OBJHANDLE v, THRUSTER_HANDLE th) {
  // The scripted level is one value per vessel, the same for every thruster.
  const double level = inner_ != nullptr ? inner_->GetThrusterLevel(v, th)
                                         : AnswersFor(v).thruster_level;
  RECORD(v, Returning(Call("GetThrusterLevel", Name(th)), level));
  return level;
}

void RecordingBackend::SetFuelMass(OBJHANDLE v, double mass) {
  if (inner_ != nullptr) inner_->SetFuelMass(v, mass);
  RECORD(v, Call("SetFuelMass", mass));
}

void RecordingBackend::AddForce(OBJHANDLE v, const VECTOR3& force,
                                const VECTOR3& point) {
  if (inner_ != nullptr) inner_->AddForce(v, force, point);
  RECORD(v, Call("AddForce", force, point));
}

// ---- Meshes ----

MESHHANDLE RecordingBackend::LoadMeshGlobal(const char* name) {
  // The host keeps one template per name.
  MESHHANDLE& mesh = meshes_[name];
  // Only the first load of a name reaches the inner host or makes a handle; later loads return the
  // cached one. The name is set directly, not through NameHandle, so the mesh reads `mesh "name"`
  // rather than "mesh#N", replacing any earlier name of that handle.
  if (mesh == nullptr) {
    mesh = static_cast<MESHHANDLE>(
        inner_ != nullptr ? inner_->LoadMeshGlobal(name) : NewHandle("mesh"));
    names_[mesh] = "mesh \"" + std::string(name) + "\"";
  }
  // Every load is recorded, repeats included, with a null vessel.
  RECORD(nullptr,
         Returning(Call("oapiLoadMeshGlobal", "\"" + std::string(name) + "\""),
                   Name(mesh)));
  return mesh;
}

UINT RecordingBackend::AddMesh(OBJHANDLE v, MESHHANDLE mesh,
                               const VECTOR3* offset) {
  // Without inner_ the index is the vessel's mesh counter, which then advances, so successive
  // AddMesh calls on one vessel return consecutive indices.
  const UINT index = inner_ != nullptr ? inner_->AddMesh(v, mesh, offset)
                                       : RecordFor(v).meshes++;
  // A null offset reads "none".
  RECORD(v, Returning(Call("AddMesh", Name(mesh),
                           offset != nullptr ? FormatVector(*offset) : "none"),
                      index));
  return index;
}

UINT RecordingBackend::InsertMesh(OBJHANDLE v, MESHHANDLE mesh, UINT index,
                                  const VECTOR3* offset) {
  // The scripted answer echoes the requested index and leaves the AddMesh counter as it was.
  const UINT inserted =
      inner_ != nullptr ? inner_->InsertMesh(v, mesh, index, offset) : index;
  RECORD(v, Returning(Call("InsertMesh", Name(mesh), index,
                           offset != nullptr ? FormatVector(*offset) : "none"),
                      inserted));
  return inserted;
}

void RecordingBackend::SetMeshVisibilityMode(OBJHANDLE v, UINT index,
                                             WORD mode) {
  if (inner_ != nullptr) inner_->SetMeshVisibilityMode(v, index, mode);
  // The WORD mode is widened to int so it prints as a number.
  RECORD(v, Call("SetMeshVisibilityMode", index, static_cast<int>(mode)));
}

// ---- Animations ----

UINT RecordingBackend::CreateAnimation(OBJHANDLE v, double initial_state) {
  // Scripted animation numbers come from a per-vessel counter that advances once per call, as mesh
  // indices do.
  const UINT anim = inner_ != nullptr
                        ? inner_->CreateAnimation(v, initial_state)
                        : RecordFor(v).animations++;
  RECORD(v, Returning(Call("CreateAnimation", initial_state), anim));
  return anim;
}

ANIMATIONCOMPONENT_HANDLE RecordingBackend::AddAnimationComponent(
    OBJHANDLE v, UINT anim, double state0, double state1,
    const MGROUP_TRANSFORM* transform, ANIMATIONCOMPONENT_HANDLE parent) {
  auto* component = static_cast<ANIMATIONCOMPONENT_HANDLE>(
      inner_ != nullptr
          ? NameHandle(inner_->AddAnimationComponent(v, anim, state0, state1,
                                                     transform, parent),
                       "component")
          : NewHandle("component"));
  // The transform is written out in full and its pointer kept; a null transform reads "null", as
  // does a null parent through Name.
  RECORD(v,
         Returning(
             Call("AddAnimationComponent", anim, state0, state1,
                  transform != nullptr ? FormatTransform(*transform) : "null",
                  Name(parent)),
             Name(component)),
         transform);
  return component;
}

bool RecordingBackend::SetAnimation(OBJHANDLE v, UINT anim, double state) {
  // Without inner_ SetAnimation always reports success.
  const bool set =
      inner_ != nullptr ? inner_->SetAnimation(v, anim, state) : true;
  RECORD(v, Call("SetAnimation", anim, state));
  return set;
}

// ---- Flight state ----

double RecordingBackend::GetAirspeed(OBJHANDLE v) {
  // Without inner_, a known vessel's airspeed_script is consumed one value per call before the
  // steady airspeed applies: script {10, 20} with airspeed 5 answers 10, 20, 5, 5. An unknown
  // vessel gets the default answers and no record. The lookup runs even when inner_ answers, and
  // its result then goes unused.
  double airspeed = 0.0;
  const auto found = vessels_.find(v);
  if (inner_ != nullptr) {
    airspeed = inner_->GetAirspeed(v);
  } else if (found == vessels_.end()) {
    airspeed = AnswersFor(v).airspeed;
  } else {
    VesselAnswers& answers = found->second.answers;
    airspeed = answers.airspeed;
    if (!answers.airspeed_script.empty()) {
      airspeed = answers.airspeed_script.front();
      answers.airspeed_script.pop_front();
    }
  }
  RECORD(v, Returning(Call("GetAirspeed"), airspeed));
  return airspeed;
}

double RecordingBackend::GetAltitude(OBJHANDLE v) {
  const double altitude =
      inner_ != nullptr ? inner_->GetAltitude(v) : AnswersFor(v).altitude;
  RECORD(v, Returning(Call("GetAltitude"), altitude));
  return altitude;
}

double RecordingBackend::GetPitch(OBJHANDLE v) {
  const double pitch =
      inner_ != nullptr ? inner_->GetPitch(v) : AnswersFor(v).pitch;
  RECORD(v, Returning(Call("GetPitch"), pitch));
  return pitch;
}

double RecordingBackend::GetBank(OBJHANDLE v) {
  const double bank =
      inner_ != nullptr ? inner_->GetBank(v) : AnswersFor(v).bank;
  RECORD(v, Returning(Call("GetBank"), bank));
  return bank;
}

double RecordingBackend::GetControlSurfaceLevel(OBJHANDLE v,
                                                AIRCTRL_TYPE type) {
  // Only the rudder level is scripted; any other surface type answers 0 without inner_.
  const double level = inner_ != nullptr
                           ? inner_->GetControlSurfaceLevel(v, type)
                       : type == AIRCTRL_RUDDER ? AnswersFor(v).rudder_level
                                                : 0.0;
  RECORD(v, Returning(Call("GetControlSurfaceLevel", static_cast<int>(type)),
                      level));
  return level;
}

bool RecordingBackend::GroundContact(OBJHANDLE v) {
  const bool contact = inner_ != nullptr ? inner_->GroundContact(v)
                                         : AnswersFor(v).ground_contact;
  RECORD(v, Returning(Call("GroundContact"), contact));
  return contact;
}

// ---- Simulation-wide ----

double RecordingBackend::GetTimeAcceleration() {
  // Without inner_ this reads time_acceleration, which SetTimeAcceleration updates.
  const double warp =
      inner_ != nullptr ? inner_->GetTimeAcceleration() : time_acceleration;
  RECORD(nullptr, Returning(Call("oapiGetTimeAcceleration"), warp));
  return warp;
}

void RecordingBackend::SetTimeAcceleration(double warp) {
  if (inner_ != nullptr) inner_->SetTimeAcceleration(warp);
  RECORD(nullptr, Call("oapiSetTimeAcceleration", warp));
  // Unless keeps_time_acceleration holds the value fixed, the last warp set becomes the scripted
  // answer, and this happens even when inner_ is set.
  if (!keeps_time_acceleration) time_acceleration = warp;
}

int RecordingBackend::GetFocusHeading(double* heading) {
  if (inner_ != nullptr) {
    // The recorded text shows whatever the inner host left in *heading.
    const int result = inner_->GetFocusHeading(heading);
    RECORD(nullptr,
           Returning(Call("oapiGetFocusHeading"), FormatNumber(*heading)));
    return result;
  }
  // Without inner_ the call always returns 1 and writes *heading only when writes_focus_heading is
  // set; otherwise the record says "unwritten" and the caller's value stays.
  if (writes_focus_heading) *heading = focus_heading;
  RECORD(nullptr, Returning(Call("oapiGetFocusHeading"),
                            writes_focus_heading ? FormatNumber(focus_heading)
                                                 : "unwritten"));
  return 1;
}

double RecordingBackend::GetInducedDrag(double cl, double aspect, double eff) {
  // Without inner_ the value is computed by InducedDragCoefficient rather than taken from a set
  // answer.
  const double drag = inner_ != nullptr
                          ? inner_->GetInducedDrag(cl, aspect, eff)
                          : InducedDragCoefficient(cl, aspect, eff);
  RECORD(nullptr, Returning(Call("oapiGetInducedDrag", cl, aspect, eff), drag));
  return drag;
}

#undef RECORD

}  // namespace orbiter_host
