// A host back end that records every host call in order and answers the
// queries from values a test sets. For tests, demos and validators: install
// it, load a module, drive the module through its exports and its VESSEL2
// callbacks, then read back what the module asked of the host.
//
// Each call is kept as one line of text in the host's own terms, numbers in
// their shortest exact form and handles by name, for example
//   SetCW(0.3, 0.3, 0.67, 0.92)
//   GetAirspeed() = 40
//   InsertMesh(mesh "Q58\Zelvar-Prop", 2, (-0.01903685, 0.1247745, -2.85)) = 2
// together with the vessel that made it and any pointer the host was handed
// to keep (coefficient function, drag factor, transform record).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "orbiter/host_backend.h"

namespace orbiter_host {

struct RecordedCall {
  OBJHANDLE vessel;  // null for calls not made on a vessel
  std::string text;
  const void* kept = nullptr;  // what the host keeps from this call, if any
};

// The host's answers to one vessel's queries.
struct VesselAnswers {
  double airspeed = 0.0;
  // Answers for the next GetAirspeed calls, one each, before `airspeed`.
  std::deque<double> airspeed_script;
  double altitude = 0.0;
  double pitch = 0.0;
  double bank = 0.0;
  bool ground_contact = false;
  double rudder_level = 0.0;  // the other control surfaces answer 0
  double thruster_level = 0.0;
  int flight_model = 1;
};

class RecordingBackend final : public HostBackend {
 public:
  RecordingBackend() = default;
  // Records in front of another back end: every call is passed on to
  // `answers_from` and recorded with its answer, and the handles it hands
  // out are named as this back end names its own. The per-vessel answers
  // below are then unused.
  explicit RecordingBackend(HostBackend* answers_from) : inner_(answers_from) {}

  // A new, distinct vessel handle ("vessel#1", "vessel#2", ...).
  OBJHANDLE NewVessel();
  VesselAnswers& Answers(OBJHANDLE vessel);

  // Simulation-wide answers.
  double time_acceleration = 1.0;        // oapiSetTimeAcceleration changes it
  bool keeps_time_acceleration = false;  // ignore oapiSetTimeAcceleration
  double focus_heading = 0.0;
  bool writes_focus_heading = true;
  int date_version = 60425;  // what Date2Int answers

  // Off: nothing is recorded (and nothing allocated for it); queries are
  // still answered.
  void set_recording(bool on) { recording_ = on; }
  void Clear() { calls_.clear(); }
  const std::vector<RecordedCall>& calls() const { return calls_; }
  // The texts of all calls, or of one vessel's calls.
  std::vector<std::string> Texts() const;
  std::vector<std::string> Texts(OBJHANDLE vessel) const;

  // The name a handle was given ("thruster#1", "mesh \"Q58\\Zelvar\"").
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

 private:
  struct VesselRecord {
    VesselAnswers answers;
    UINT meshes = 0;
    UINT animations = 0;
  };

  void Record(OBJHANDLE vessel, std::string text, const void* kept = nullptr);
  // Hands out a new handle named `kind`#N.
  void* NewHandle(const std::string& kind);
  // Names `handle` `kind`#N unless it has a name already.
  void* NameHandle(void* handle, const std::string& kind);
  VesselRecord& RecordFor(OBJHANDLE vessel);
  const VesselAnswers& AnswersFor(OBJHANDLE vessel) const;

  HostBackend* inner_ = nullptr;
  bool recording_ = true;
  std::vector<RecordedCall> calls_;
  std::map<const void*, std::string> names_;
  std::map<std::string, int> counts_;
  std::map<std::string, MESHHANDLE> meshes_;
  std::map<OBJHANDLE, VesselRecord> vessels_;
  std::uintptr_t next_handle_ = 0x1000;
};

// Text forms used in the call texts, for building expected calls.
std::string FormatNumber(double value);
std::string FormatVector(const VECTOR3& v);
std::string FormatTransform(const MGROUP_TRANSFORM& transform);

}  // namespace orbiter_host
