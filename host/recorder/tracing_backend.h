// A host back end that records every host call in order, with its answer,
// and passes it on to another back end, whose answers it returns unchanged.
// For tests, validators and a host's --trace: install it in front of the
// back end that does the work, load a module, drive it, then read back what
// the module asked of the host.
//
// Each call is kept as one line of text in the host's own terms
// (call_text.h), for example
//   SetCW(0.3, 0.3, 0.67, 0.92)
//   GetAirspeed() = 40
//   CreateThruster((0, 0, -3), (0, 0, 1), 300000, propellant#1, ...) =
//   thruster#1
// together with the vessel that made it and any pointer the host was handed
// to keep (coefficient function, drag factor, transform record). Handles
// are named by kind and order of first sight ("vessel#1", "thruster#2",
// mesh "Q58\Zelvar"). Every pointer argument may be null: it reads "null"
// (an absent mesh offset "none") and goes on to the other back end as it
// came.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/recorder/call_text.h"
#include "orbiter/host_backend.h"

namespace orbiter_host {

struct RecordedCall {
  OBJHANDLE vessel;  // null for calls not made on a vessel
  std::string text;
  const void* kept = nullptr;  // what the host keeps from this call, if any
};

class TracingBackend : public HostBackend {
 public:
  // `inner` answers every call; it must outlive this back end.
  explicit TracingBackend(HostBackend& inner) : inner_(inner) {}

  // Off: nothing is recorded (and nothing allocated for it); calls still
  // pass on.
  void set_recording(bool on) { recording_ = on; }
  void Clear() { calls_.clear(); }
  const std::vector<RecordedCall>& calls() const { return calls_; }
  // The texts of all calls, or of one vessel's calls.
  std::vector<std::string> Texts() const;
  std::vector<std::string> Texts(OBJHANDLE vessel) const;

  // The name a handle was given ("thruster#1", "mesh \"Q58\\Zelvar\""),
  // "null" for null, its address for a handle never seen.
  std::string Name(const void* handle) const;

  // ---- HostBackend ----
  void InitLib(HINSTANCE module) override;
  int Date2Int(const char* date) override;
  void VesselConstructed(OBJHANDLE vessel, int flight_model) override;
  int GetFlightModel(OBJHANDLE vessel) override;
  void SetSize(OBJHANDLE, double) override;
  void SetEmptyMass(OBJHANDLE, double) override;
  void SetCW(OBJHANDLE, double, double, double, double) override;
  void SetWingAspect(OBJHANDLE, double) override;
  void SetWingEffectiveness(OBJHANDLE, double) override;
  void SetCrossSections(OBJHANDLE, const VECTOR3&) override;
  void SetRotDrag(OBJHANDLE, const VECTOR3&) override;
  void SetPitchMomentScale(OBJHANDLE, double) override;
  void SetBankMomentScale(OBJHANDLE, double) override;
  void SetPMI(OBJHANDLE, const VECTOR3&) override;
  void SetTrimScale(OBJHANDLE, double) override;
  void SetTouchdownPoints(OBJHANDLE, const VECTOR3&, const VECTOR3&,
                          const VECTOR3&) override;
  void SetCameraOffset(OBJHANDLE, const VECTOR3&) override;
  void SetCameraDefaultDirection(OBJHANDLE, const VECTOR3&) override;
  void SetCameraRotationRange(OBJHANDLE, double, double, double,
                              double) override;
  AIRFOILHANDLE CreateAirfoil(OBJHANDLE, AIRFOIL_ORIENTATION, const VECTOR3&,
                              AirfoilCoeffFunc, double, double,
                              double) override;
  CTRLSURFHANDLE CreateControlSurface(OBJHANDLE, AIRCTRL_TYPE, double, double,
                                      const VECTOR3&, int, UINT) override;
  void CreateVariableDragElement(OBJHANDLE, const double*, double,
                                 const VECTOR3&) override;
  PROPELLANT_HANDLE CreatePropellantResource(OBJHANDLE, double, double,
                                             double) override;
  THRUSTER_HANDLE CreateThruster(OBJHANDLE, const VECTOR3&, const VECTOR3&,
                                 double, PROPELLANT_HANDLE, double, double,
                                 double) override;
  THGROUP_HANDLE CreateThrusterGroup(OBJHANDLE, const THRUSTER_HANDLE*, int,
                                     THGROUP_TYPE) override;
  void SetThrusterMax0(OBJHANDLE, THRUSTER_HANDLE, double) override;
  double GetThrusterLevel(OBJHANDLE, THRUSTER_HANDLE) override;
  void SetFuelMass(OBJHANDLE, double) override;
  void AddForce(OBJHANDLE, const VECTOR3&, const VECTOR3&) override;
  MESHHANDLE LoadMeshGlobal(const char* name) override;
  UINT AddMesh(OBJHANDLE, MESHHANDLE, const VECTOR3*) override;
  UINT InsertMesh(OBJHANDLE, MESHHANDLE, UINT, const VECTOR3*) override;
  void SetMeshVisibilityMode(OBJHANDLE, UINT, WORD) override;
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

 protected:
  // Names `handle` "`kind`#N" unless it has a name already; returns it.
  template <typename Handle>
  Handle Named(Handle handle, const char* kind) {
    NameOnce(handle, kind);
    return handle;
  }

 private:
  // Who made a call, and what of it the host keeps.
  struct Origin {
    OBJHANDLE vessel;
    const void* kept = nullptr;
  };

  // Records `name(args)`; the text is built only while recording, so that
  // a back end with recording off allocates nothing in per-step calls.
  template <typename... Args>
  void Note(Origin origin, const char* name, const Args&... args) {
    if (recording_) Keep(origin, Text().Call(name, args...));
  }
  // Records `name(args) = result` and returns `result`.
  template <typename Result, typename... Args>
  Result Answer(Origin origin, Result result, const char* name,
                const Args&... args) {
    if (recording_) {
      const auto text = Text();
      Keep(origin, text.Call(name, args...) + " = " + text.Arg(result));
    }
    return result;
  }
  call_text::Formatter<TracingBackend> Text() const {
    return call_text::Formatter<TracingBackend>(*this);
  }
  void Keep(Origin origin, std::string text);
  void NameOnce(const void* handle, const std::string& name_or_kind,
                bool numbered = true);

  HostBackend& inner_;
  bool recording_ = true;
  std::vector<RecordedCall> calls_;
  std::map<const void*, std::string> names_;
  std::map<std::string, int> counts_;
};

}  // namespace orbiter_host
