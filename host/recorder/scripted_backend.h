// A host back end that answers every query from values a test sets, hands
// out fresh handles, and remembers nothing else. For tests and demos,
// usually with a TracingBackend in front of it to see what was asked.
//
// Every pointer argument may be null and is never kept: a null date or mesh
// name is answered like any other, a null heading is left unwritten (the
// answer is then 0).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "orbiter/host_backend.h"

namespace orbiter_host {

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

class ScriptedBackend final : public HostBackend {
 public:
  // A new, distinct vessel handle.
  OBJHANDLE NewVessel();
  // The answers for `vessel`, made on first use for any handle.
  VesselAnswers& Answers(OBJHANDLE vessel);

  // Simulation-wide answers.
  double time_acceleration = 1.0;        // oapiSetTimeAcceleration changes it
  bool keeps_time_acceleration = false;  // ignore oapiSetTimeAcceleration
  double focus_heading = 0.0;
  bool writes_focus_heading = true;
  int date_version = 60425;  // what Date2Int answers

  // ---- HostBackend: the answers; everything else is the inert default ----
  int Date2Int(const char*) override { return date_version; }
  int GetFlightModel(OBJHANDLE v) override { return Find(v).flight_model; }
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
  double GetThrusterLevel(OBJHANDLE v, THRUSTER_HANDLE) override {
    return Find(v).thruster_level;
  }
  MESHHANDLE LoadMeshGlobal(const char* name) override;
  UINT AddMesh(OBJHANDLE v, MESHHANDLE, const VECTOR3*) override {
    return vessels_[v].meshes++;
  }
  UINT CreateAnimation(OBJHANDLE v, double) override {
    return vessels_[v].animations++;
  }
  ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(
      OBJHANDLE, UINT, double, double, const MGROUP_TRANSFORM*,
      ANIMATIONCOMPONENT_HANDLE) override;
  bool SetAnimation(OBJHANDLE, UINT, double) override { return true; }
  double GetAirspeed(OBJHANDLE v) override;
  double GetAltitude(OBJHANDLE v) override { return Find(v).altitude; }
  double GetPitch(OBJHANDLE v) override { return Find(v).pitch; }
  double GetBank(OBJHANDLE v) override { return Find(v).bank; }
  double GetControlSurfaceLevel(OBJHANDLE v, AIRCTRL_TYPE type) override {
    return type == AIRCTRL_RUDDER ? Find(v).rudder_level : 0.0;
  }
  bool GroundContact(OBJHANDLE v) override { return Find(v).ground_contact; }
  double GetTimeAcceleration() override { return time_acceleration; }
  void SetTimeAcceleration(double acceleration) override;
  int GetFocusHeading(double* heading) override;
  double GetInducedDrag(double cl, double aspect, double eff) override {
    return InducedDragCoefficient(cl, aspect, eff);
  }

 private:
  struct VesselRecord {
    VesselAnswers answers;
    UINT meshes = 0;
    UINT animations = 0;
  };

  // The answers for `vessel`; defaults for a vessel never set up.
  const VesselAnswers& Find(OBJHANDLE vessel) const;
  void* NewHandle();

  std::map<OBJHANDLE, VesselRecord> vessels_;
  std::map<std::string, MESHHANDLE> meshes_;
  std::uintptr_t next_handle_ = 0x1000;
};

}  // namespace orbiter_host
